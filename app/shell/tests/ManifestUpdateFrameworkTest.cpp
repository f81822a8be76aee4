#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/shell/platform/ManifestUpdateFramework.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/MonitorTestSupport.h"
#include "auditcore/tests/TestCertificates.h"
#include "auditcore/tests/TlsTestServer.h"

namespace zorvan::shell {
namespace {

using namespace std::chrono_literals;
using auditcore::testing::httpResponse;
using auditcore::testing::TlsTestServer;

constexpr const char* kManifestPath = "/releases/latest.json";
constexpr const char* kDigest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);

contracts::WebAddress address(const std::string& text) {
  auto parsed = contracts::WebAddress::parse(text);
  if (!parsed) throw std::invalid_argument(text);
  return *parsed;
}

// Writes down every callback as a line, in order.
class RecordingDelegate final : public UpdaterDelegate {
 public:
  std::vector<std::string> calls;
  bool finished() const { return !calls.empty() && calls.back().starts_with("finish"); }

  void updaterDidFindValidUpdate(const QString& version) override {
    calls.push_back("found " + version.toStdString());
  }
  void updaterDidNotFindUpdate() override { calls.push_back("none"); }
  void userDidCancelDownload() override { calls.push_back("cancelled"); }
  void updaterDidAbort(const UpdateError& error) override {
    calls.push_back("abort " + error.domain.toStdString() + " " + std::to_string(error.code));
  }
  void updaterDidFinishUpdateCycle(const std::optional<UpdateError>& error) override {
    calls.push_back(error ? "finish " + std::to_string(error->code) : "finish");
  }
  void updaterWillRelaunchApplication() override { calls.push_back("relaunch"); }
};

// A certificate authority and a loopback server for 127.0.0.1 per test; the product's website is
// that server, its version 1.0.0.
class ManifestUpdateFrameworkTest : public ::testing::Test {
 protected:
  zorvan::testing::TempFolder temp;
  auditcore::testing::Issued ca = auditcore::testing::authority("Zorvan Test CA");
  auditcore::testing::Issued serverCert =
      auditcore::testing::issue("127.0.0.1", &ca, false, "IP:127.0.0.1,DNS:localhost");
  TlsTestServer server{serverCert.key.get(), serverCert.certificate.get()};
  RecordingDelegate delegate;
  MemoryPreferences preferences;
  FakeScheduler scheduler;
  std::vector<QUrl> opened;

  void SetUp() override {
    testing::writeFile(temp.path() / "ca.pem",
                       auditcore::testing::certificatePem(ca.certificate.get()));
  }

  ManifestUpdateFramework::Options options() const {
    contracts::ProductConfiguration product = contracts::Product::configuration();
    product.id = "Zorvan";
    product.version = "1.0.0";
    product.architecture = "arm64";
    // Releases must lie on the website without a port; the manifest comes from the test server.
    product.website = address("https://127.0.0.1");
    ManifestUpdateFramework::Options o(product, address(server.origin() + kManifestPath));
    o.site = address(server.origin());
    o.caBundle = temp.path() / "ca.pem";
    o.idleTimeout = 1'000ms;
    return o;
  }

  std::unique_ptr<ManifestUpdateFramework> make(ManifestUpdateFramework::Options o) {
    return std::make_unique<ManifestUpdateFramework>(
        std::move(o), ManifestUpdateFramework::Dependencies{
                          .delegate = delegate,
                          .preferences = preferences,
                          .scheduler = scheduler,
                          .open = [this](const QUrl& url) { opened.push_back(url); },
                          .now = [] { return kNow; },
                      });
  }
  std::unique_ptr<ManifestUpdateFramework> make() { return make(options()); }

  std::string release(const std::string& version, const std::string& downloadURL,
                      const std::string& digest = kDigest) const {
    return R"({"version":")" + version + R"(","downloadURL":")" + downloadURL + R"(","sha256":")" +
           digest + R"("})";
  }
  std::string download(const std::string& version) const {
    return "https://127.0.0.1/releases/" + version + "/Zorvan-macOS-arm64.pkg";
  }

  // One user check; the callbacks it produced.
  std::vector<std::string> userCheck(ManifestUpdateFramework& framework) {
    delegate.calls.clear();
    EXPECT_TRUE(framework.canCheckForUpdates());
    framework.checkForUpdates();
    EXPECT_FALSE(framework.canCheckForUpdates());
    EXPECT_TRUE(delegate.calls.empty());  // never inside the call
    EXPECT_TRUE(testing::waitUntil([&] { return delegate.finished(); }));
    EXPECT_TRUE(framework.canCheckForUpdates());
    return delegate.calls;
  }
};

TEST_F(ManifestUpdateFrameworkTest, ANewerReleaseIsFoundAndOpenedAfterAUserCheck) {
  server.respond(kManifestPath, {httpResponse(200, release("2.0.0", download("2.0.0")))});
  auto framework = make();
  EXPECT_FALSE(framework->lastUpdateCheckDate().has_value());
  EXPECT_EQ(userCheck(*framework), (std::vector<std::string>{"found 2.0.0", "finish"}));
  EXPECT_EQ(server.requests(), 1);
  EXPECT_EQ(server.lastRequestLine().substr(0, 30), "GET /releases/latest.json HTTP");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString().toStdString(), download("2.0.0"));
  EXPECT_EQ(framework->lastUpdateCheckDate(), kNow);
}

TEST_F(ManifestUpdateFrameworkTest, TheSameVersionIsCurrent) {
  server.respond(kManifestPath, {httpResponse(200, release("1.0.0", download("1.0.0")))});
  auto framework = make();
  EXPECT_EQ(userCheck(*framework), (std::vector<std::string>{"none", "finish"}));
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(framework->lastUpdateCheckDate(), kNow);
}

TEST_F(ManifestUpdateFrameworkTest, EveryBadAnswerAbortsWithItsCode) {
  const std::string domain = kUpdaterErrorDomain;
  const auto code = [](ManifestCheckError e) { return std::to_string(static_cast<int>(e)); };
  const std::string invalid = code(ManifestCheckError::invalid);
  const std::string origin = server.origin();
  struct Case {
    const char* name;
    std::string raw;
    std::string abort;  // "<domain> <code>"
  };
  const std::vector<Case> cases = {
      {"http download",
       httpResponse(200,
                    release("2.0.0", "http://127.0.0.1/releases/2.0.0/Zorvan-macOS-arm64.pkg")),
       domain + " " + invalid},
      {"other host",
       httpResponse(200, release("2.0.0",
                                 "https://other.example/releases/2.0.0/"
                                 "Zorvan-macOS-arm64.pkg")),
       domain + " " + invalid},
      {"another port",
       httpResponse(200, release("2.0.0", origin + "/releases/2.0.0/Zorvan-macOS-arm64.pkg")),
       domain + " " + invalid},
      {"query", httpResponse(200, release("2.0.0", download("2.0.0") + "?x=1")),
       domain + " " + invalid},
      {"wrong path", httpResponse(200, release("2.0.0", download("1.9.0"))),
       domain + " " + invalid},
      {"upper-case digest",
       httpResponse(200,
                    release("2.0.0", download("2.0.0"),
                            "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef")),
       domain + " " + invalid},
      {"two-part version", httpResponse(200, release("2.0", download("2.0"))),
       domain + " " + invalid},
      {"not JSON", httpResponse(200, "<html>"),
       domain + " " + code(ManifestCheckError::unreadable)},
      {"404", httpResponse(404, "{}"), domain + " " + code(ManifestCheckError::status)},
      {"302", httpResponse(302, "", true, "Location: " + origin + "/moved.json\r\n"),
       domain + " " + code(ManifestCheckError::status)},
      {"65 KiB", httpResponse(200, std::string(65 * 1024, ' '), false),
       domain + " " + code(ManifestCheckError::size)},
  };
  auto framework = make();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.respond(kManifestPath, {c.raw});
    const int before = server.requests();
    const std::string finish = "finish " + c.abort.substr(c.abort.rfind(' ') + 1);
    EXPECT_EQ(userCheck(*framework), (std::vector<std::string>{"abort " + c.abort, finish}));
    EXPECT_EQ(server.requests(), before + 1);
  }
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(framework->lastUpdateCheckDate().has_value());
}

TEST_F(ManifestUpdateFrameworkTest, AManifestOffTheSiteIsNeverRequested) {
  server.respond(kManifestPath, {httpResponse(200, release("2.0.0", download("2.0.0")))});
  auto o = options();
  o.site = address("https://127.0.0.1:1");
  auto framework = make(o);
  const std::string origin = std::to_string(static_cast<int>(ManifestCheckError::origin));
  EXPECT_EQ(userCheck(*framework),
            (std::vector<std::string>{std::string("abort ") + kUpdaterErrorDomain + " " + origin,
                                      "finish " + origin}));
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(ManifestUpdateFrameworkTest, SilencePastTheIdleLimitAbortsWithTheNegatedNetworkCode) {
  server.respond(kManifestPath, {"", true});
  auto framework = make();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(userCheck(*framework),
            (std::vector<std::string>{std::string("abort ") + kUpdaterNetworkErrorDomain + " -28",
                                      "finish -28"}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(ManifestUpdateFrameworkTest, AutomaticChecksRunWhenDueAndOpenNothing) {
  server.respond(kManifestPath, {httpResponse(200, release("2.0.0", download("2.0.0")))});
  struct Case {
    const char* name;
    std::optional<QDateTime> lastCheck;
    bool automatic;
    bool checks;
  };
  const std::vector<Case> cases = {
      {"never checked", std::nullopt, true, true},
      {"a day ago", kNow.addSecs(-24 * 3600), true, true},
      {"an hour ago", kNow.addSecs(-3600), true, false},
      {"in the future", kNow.addSecs(3600), true, true},
      {"switched off", std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate.calls.clear();
    preferences.remove(ManifestUpdateFramework::kLastCheckKey);
    if (c.lastCheck) {
      preferences.setNumber(ManifestUpdateFramework::kLastCheckKey,
                            static_cast<double>(c.lastCheck->toSecsSinceEpoch()));
    }
    const int before = server.requests();
    auto framework = make();
    framework->setAutomaticallyChecksForUpdates(c.automatic);
    framework->startUpdater();
    if (c.checks) {
      ASSERT_TRUE(testing::waitUntil([&] { return delegate.finished(); }));
      EXPECT_EQ(delegate.calls, (std::vector<std::string>{"found 2.0.0", "finish"}));
    } else {
      testing::spin(200ms);
      EXPECT_TRUE(delegate.calls.empty());
    }
    EXPECT_EQ(server.requests(), before + (c.checks ? 1 : 0));
  }
  EXPECT_TRUE(opened.empty());
}

TEST_F(ManifestUpdateFrameworkTest, SwitchingAutomaticChecksOnOrTheHourlyLookStartsADueCheck) {
  server.respond(kManifestPath, {httpResponse(200, release("1.0.0", download("1.0.0")))});
  preferences.setNumber(ManifestUpdateFramework::kLastCheckKey,
                        static_cast<double>(kNow.addSecs(-3600).toSecsSinceEpoch()));
  auto framework = make();
  framework->setAutomaticallyChecksForUpdates(false);
  framework->startUpdater();
  scheduler.advance(ManifestUpdateFramework::kRecheckInterval);
  testing::spin(100ms);
  EXPECT_EQ(server.requests(), 0);

  // Switched on while the last check is recent: nothing yet; once it is old, on the next look.
  framework->setAutomaticallyChecksForUpdates(true);
  testing::spin(100ms);
  EXPECT_EQ(server.requests(), 0);
  preferences.setNumber(ManifestUpdateFramework::kLastCheckKey,
                        static_cast<double>(kNow.addSecs(-25 * 3600).toSecsSinceEpoch()));
  scheduler.advance(ManifestUpdateFramework::kRecheckInterval);
  ASSERT_TRUE(testing::waitUntil([&] { return delegate.finished(); }));
  EXPECT_EQ(server.requests(), 1);

  // Off and on again with a due date: checks at once.
  delegate.calls.clear();
  preferences.remove(ManifestUpdateFramework::kLastCheckKey);
  framework->setAutomaticallyChecksForUpdates(false);
  framework->setAutomaticallyChecksForUpdates(true);
  ASSERT_TRUE(testing::waitUntil([&] { return delegate.finished(); }));
  EXPECT_EQ(server.requests(), 2);
}

TEST_F(ManifestUpdateFrameworkTest, DestroyingTheFrameworkCancelsARunningCheckSilently) {
  server.respond(kManifestPath, {"", true});
  auto o = options();
  o.idleTimeout = 20'000ms;
  auto framework = make(o);
  framework->checkForUpdates();
  ASSERT_TRUE(testing::waitUntil([&] { return server.requests() == 1; }));
  const auto start = std::chrono::steady_clock::now();
  framework.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  testing::spin(200ms);
  EXPECT_TRUE(delegate.calls.empty());
}

}  // namespace
}  // namespace zorvan::shell
