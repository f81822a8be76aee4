#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "auditcore/RuleStore.h"
#include "auditcore/tests/CatalogTestSupport.h"

namespace zorvan::auditcore {
namespace {

using testing::EventLog;
using testing::kProduct;
using testing::payloadJson;
using testing::readFile;
using testing::signedEnvelope;
using testing::Signer;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

constexpr const char* kBuiltIn = "1.0.0";

class RuleStoreTest : public ::testing::Test {
 public:  // the case tables reach into the fixture
  TempFolder temp;
  fs::path data = temp.path() / "data";
  EventLog log;
  Signer signer;

  RuleStore makeStore() {
    return RuleStore(data, log.logger(), signer.publicKey(), kBuiltIn, std::string(kProduct));
  }

  std::string envelope(const char* version) { return signedEnvelope(signer, payloadJson(version)); }

  SignedRuleCatalog catalog(const char* version) {
    auto verified = SignedRuleCatalog::verify(envelope(version), signer.publicKey(), kProduct);
    if (!verified) throw std::logic_error("test catalog does not verify");
    return *verified;
  }

  fs::path cacheFile() const { return data / "classification-v1.json"; }
};

TEST_F(RuleStoreTest, LoadsTheCacheOnlyFromASafeNewerVerifiedFile) {
  struct Case {
    const char* name;
    std::function<void(RuleStoreTest&)> prepare;
    bool installed;
    std::vector<std::string> events;
    std::optional<std::int64_t> code;  // of "rules.cache_failed"
  };
  const std::vector<Case> cases = {
      {"absent", [](RuleStoreTest&) {}, false, {}, {}},
      {"newer",
       [](RuleStoreTest& t) { writeFile(t.cacheFile(), t.envelope("1.2.0")); },
       true,
       {"rules.cached"},
       {}},
      {"same as built-in",
       [](RuleStoreTest& t) { writeFile(t.cacheFile(), t.envelope(kBuiltIn)); },
       false,
       {},
       {}},
      {"empty",
       [](RuleStoreTest& t) { writeFile(t.cacheFile(), ""); },
       false,
       {"rules.cache_failed"},
       {}},
      {"signed by another key",
       [](RuleStoreTest& t) {
         writeFile(t.cacheFile(), signedEnvelope(Signer(), payloadJson("1.2.0")));
       },
       false,
       {"rules.cache_failed"},
       {}},
      {"too large",
       [](RuleStoreTest& t) {
         writeFile(t.cacheFile(), testing::sizedEnvelope(t.signer, "1.2.0", 98'305));
       },
       false,
       {"rules.cache_failed"},
       {}},
      {"symbolic link to a good catalog",
       [](RuleStoreTest& t) {
         writeFile(t.temp.path() / "elsewhere.json", t.envelope("1.2.0"));
         fs::create_directories(t.data);
         fs::create_symlink(t.temp.path() / "elsewhere.json", t.cacheFile());
       },
       false,
       {"rules.cache_failed"},
       ELOOP},
      {"a folder",
       [](RuleStoreTest& t) { fs::create_directories(t.cacheFile()); },
       false,
       {"rules.cache_failed"},
       {}},
      {"a pipe",
       [](RuleStoreTest& t) {
         fs::create_directories(t.data);
         ASSERT_EQ(mkfifo(t.cacheFile().c_str(), 0600), 0);
       },
       false,
       {"rules.cache_failed"},
       {}},
      {"another user's file",
       [](RuleStoreTest& t) {
         writeFile(t.cacheFile(), t.envelope("1.2.0"));
         ASSERT_EQ(chown(t.cacheFile().c_str(), geteuid() + 1, getegid()), 0);
       },
       false,
       {"rules.cache_failed"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RuleStoreTest& self = *this;
    std::error_code ignored;
    fs::remove_all(data, ignored);
    c.prepare(self);
    EventLog events;
    const RuleStore store(data, events.logger(), signer.publicKey(), kBuiltIn,
                          std::string(kProduct));
    EXPECT_EQ(store.installed().has_value(), c.installed);
    EXPECT_FALSE(store.pending().has_value());
    const auto logged = events.events();
    std::vector<std::string> names;
    for (const auto& e : logged) names.push_back(e.name);
    EXPECT_EQ(names, c.events);
    if (!logged.empty() && logged[0].name == "rules.cache_failed") {
      if (c.code) {
        EXPECT_EQ(logged[0].metrics, nlohmann::json({{"code", *c.code}}));
      } else {
        EXPECT_TRUE(logged[0].metrics.empty()) << logged[0].metrics;
      }
    }
  }
}

TEST_F(RuleStoreTest, StagedCatalogIsInstalledAndCachedOnceTheWorkerAppliesIt) {
  RuleStore store = makeStore();
  EXPECT_EQ(store.sent(), nullptr);
  EXPECT_EQ(store.accept(std::nullopt), std::nullopt);  // nothing sent, nothing to check

  ASSERT_TRUE(store.stage(catalog("1.3.0")));
  ASSERT_NE(store.sent(), nullptr);
  EXPECT_EQ(store.sent()->version(), "1.3.0");
  EXPECT_EQ(store.ruleVersion(), kBuiltIn);  // a staged catalog does not count yet

  EXPECT_EQ(store.accept(std::nullopt), SignedRuleCatalog::Failure::worker);
  EXPECT_EQ(store.accept("1.2.0"), SignedRuleCatalog::Failure::worker);
  EXPECT_TRUE(store.pending().has_value());
  EXPECT_FALSE(fs::exists(cacheFile()));

  EXPECT_EQ(store.accept("1.3.0"), std::nullopt);
  ASSERT_TRUE(store.installed().has_value());
  EXPECT_EQ(store.installed()->version(), "1.3.0");
  EXPECT_FALSE(store.pending().has_value());
  EXPECT_EQ(store.ruleVersion(), "1.3.0");
  EXPECT_EQ(readFile(cacheFile()), store.installed()->envelope());
  struct stat info {};
  ASSERT_EQ(stat(data.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Sent again as the installed catalog: nothing changes, nothing is written or logged.
  EXPECT_EQ(store.accept("1.3.0"), std::nullopt);
  const auto logged = log.events();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].name, "rules.installed");
  EXPECT_EQ(logged[0].metrics, nlohmann::json({{"bytes", store.installed()->envelope().size()}}));

  // The next start loads what was cached; no temporary file was left behind.
  EXPECT_EQ(makeStore().installed(), store.installed());
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
}

TEST_F(RuleStoreTest, StagesOnlyNewerThanThePendingElseInstalledElseBuiltInVersion) {
  RuleStore store = makeStore();
  EXPECT_FALSE(store.stage(catalog(kBuiltIn)));
  ASSERT_TRUE(store.stage(catalog("1.2.0")));
  EXPECT_FALSE(store.stage(catalog("1.2.0")));
  EXPECT_FALSE(store.stage(catalog("1.1.0")));
  EXPECT_EQ(store.pending()->version(), "1.2.0");
  ASSERT_TRUE(store.stage(catalog("1.4.0")));
  EXPECT_EQ(store.pending()->version(), "1.4.0");
  ASSERT_EQ(store.accept("1.4.0"), std::nullopt);
  EXPECT_FALSE(store.stage(catalog("1.3.0")));
}

TEST_F(RuleStoreTest, RejectedCatalogIsDroppedFromMemoryButStaysCached) {
  writeFile(cacheFile(), envelope("1.2.0"));
  RuleStore store = makeStore();
  ASSERT_TRUE(store.stage(catalog("1.3.0")));

  ASSERT_TRUE(store.dropRejected());
  EXPECT_FALSE(store.pending().has_value());
  ASSERT_TRUE(store.installed().has_value());
  EXPECT_EQ(store.sent()->version(), "1.2.0");

  ASSERT_TRUE(store.dropRejected());
  EXPECT_EQ(store.sent(), nullptr);
  EXPECT_EQ(store.ruleVersion(), kBuiltIn);
  EXPECT_FALSE(store.dropRejected());

  EXPECT_TRUE(fs::exists(cacheFile()));
  EXPECT_EQ(makeStore().installed()->version(), "1.2.0");
}

TEST_F(RuleStoreTest, CacheWriteFailuresKeepTheCatalogInstalledInMemory) {
  struct Case {
    const char* name;
    const char* folder;  // the data folder, under a fresh temporary folder
    std::function<void(const fs::path& root)> prepare;
    std::int64_t code;
  };
  const std::vector<Case> cases = {
      {"parent is a file", "blocker/data",
       [](const fs::path& root) { writeFile(root / "blocker", "x"); }, ENOTDIR},
      {"folder is a link to a folder", "data",
       [](const fs::path& root) {
         fs::create_directories(root / "real");
         fs::create_symlink(root / "real", root / "data");
       },
       5},
      {"folder is a file", "data", [](const fs::path& root) { writeFile(root / "data", "x"); }, 5},
      {"folder of another user", "data",
       [](const fs::path& root) {
         fs::create_directories(root / "data");
         ASSERT_EQ(chown((root / "data").c_str(), geteuid() + 1, getegid()), 0);
       },
       5},
      {"cache path is a folder", "data",
       [](const fs::path& root) {
         fs::create_directories(root / "data" / "classification-v1.json" / "inside");
       },
       EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder root;
    c.prepare(root.path());
    EventLog events;
    RuleStore store(root.path() / c.folder, events.logger(), signer.publicKey(), kBuiltIn,
                    std::string(kProduct));
    ASSERT_TRUE(store.stage(catalog("1.5.0")));
    EXPECT_EQ(store.accept("1.5.0"), std::nullopt);
    ASSERT_TRUE(store.installed().has_value());
    EXPECT_EQ(store.installed()->version(), "1.5.0");
    const auto logged = events.events();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().name, "rules.cache_failed");
    EXPECT_EQ(logged.back().metrics, nlohmann::json({{"code", c.code}}));
  }
}

}  // namespace
}  // namespace zorvan::auditcore
