#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "auditcore/CatalogFetcher.h"
#include "auditcore/RuleRefresh.h"
#include "auditcore/tests/CatalogTestSupport.h"
#include "auditcore/tests/TestCertificates.h"
#include "auditcore/tests/TlsTestServer.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {
namespace {

using namespace std::chrono_literals;
using testing::CannedResponse;
using testing::certificatePem;
using testing::httpResponse;
using testing::Issued;
using testing::TempFolder;
using testing::TlsTestServer;
using testing::writeFile;
using Failure = SignedRuleCatalog::Failure;

constexpr const char* kPath = "/rules/current.json";

contracts::WebAddress address(const std::string& text) {
  auto parsed = contracts::WebAddress::parse(text);
  if (!parsed) throw std::invalid_argument(text);
  return *parsed;
}

std::string describe(const FetchResult& result) {
  if (result.ok()) return "ok, " + std::to_string(result->size()) + " bytes";
  const auto& e = result.error();
  switch (e.kind) {
    case FetchError::Kind::catalog:
      return "catalog failure " + std::to_string(e.code());
    case FetchError::Kind::network:
      return "network error " + std::to_string(e.networkCode);
    case FetchError::Kind::cancelled:
      return "cancelled";
  }
  return "?";
}

// A certificate authority and a server certificate for 127.0.0.1 made for each test, the server
// on loopback, and a fetcher that trusts only that authority.
class CatalogFetcherTest : public ::testing::Test {
 protected:
  TempFolder temp;
  Issued ca = testing::authority("Zorvan Test CA");
  Issued serverCert = testing::issue("127.0.0.1", &ca, false, "IP:127.0.0.1,DNS:localhost");
  TlsTestServer server{serverCert.key.get(), serverCert.certificate.get()};
  std::filesystem::path caFile = temp.path() / "ca.pem";

  void SetUp() override { writeFile(caFile, certificatePem(ca.certificate.get())); }

  CurlCatalogFetcher::Options options() const {
    return {address(server.origin()), caFile, 10'000ms, 10'000ms, 15'000ms};
  }
  FetchResult fetch(CurlCatalogFetcher::Options o, std::stop_token stop = {}) {
    return CurlCatalogFetcher(std::move(o)).fetch(stop);
  }
  FetchResult fetch() { return fetch(options()); }
};

TEST_F(CatalogFetcherTest, CatalogAddressIsOnTheWebsite) {
  EXPECT_EQ(CurlCatalogFetcher::catalogAddress(contracts::Product::website()).text(),
            "https://zorvan.example/rules/current.json");
  EXPECT_EQ(CurlCatalogFetcher::catalogAddress(address("https://h.example/base/")).text(),
            "https://h.example/base/rules/current.json");
}

TEST_F(CatalogFetcherTest, DownloadsTheCatalogWithAPlainGet) {
  const std::string body = R"({"payload":"e30=","signature":"AA=="})";
  server.respond(kPath, {httpResponse(200, body)});
  const FetchResult result = fetch();
  ASSERT_TRUE(result.ok()) << describe(result);
  EXPECT_EQ(*result, body);
  EXPECT_EQ(server.lastRequestLine().substr(0, 28), "GET /rules/current.json HTTP");
}

TEST_F(CatalogFetcherTest, RefreshStagesASignedCatalogServedOverTls) {
  const testing::Signer signer;
  const std::string envelope = testing::signedEnvelope(signer, testing::payloadJson("1.7.0"));
  server.respond(kPath, {httpResponse(200, envelope, false)});
  testing::EventLog log;
  RuleStore store(temp.path() / "data", log.logger(), signer.publicKey(), "1.0.0",
                  std::string(testing::kProduct));
  CurlCatalogFetcher fetcher(options());
  RuleRefresh refresh;
  EXPECT_TRUE(refresh.run(false, store, fetcher, {}));
  ASSERT_TRUE(store.pending().has_value());
  EXPECT_EQ(store.pending()->envelope(), envelope);
  EXPECT_EQ(log.names(), std::vector<std::string>{"rules.staged"});
}

TEST_F(CatalogFetcherTest, RefusedConnectionLogsTheNegatedNetworkCode) {
  // A loopback port with nobody listening: bound, then closed again.
  const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof local;
  ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  ASSERT_EQ(getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length), 0);
  close(probe);
  auto o = options();
  o.website = address("https://127.0.0.1:" + std::to_string(ntohs(local.sin_port)));

  testing::EventLog log;
  RuleStore store(temp.path() / "data", log.logger(), testing::Signer().publicKey(), "1.0.0",
                  std::string(testing::kProduct));
  CurlCatalogFetcher fetcher(o);
  RuleRefresh refresh;
  EXPECT_FALSE(refresh.run(true, store, fetcher, {}));
  const auto logged = log.events();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].name, "rules.failed");
  EXPECT_EQ(logged[0].metrics, nlohmann::json({{"code", -CURLE_COULDNT_CONNECT}}));
}

TEST_F(CatalogFetcherTest, AcceptsTheSizeLimitAndRefusesOneByteMoreAnnouncedOrNot) {
  struct Case {
    std::size_t size;
    bool announced;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {98'304, true, true},   {98'304, false, true},     {98'305, true, false},
      {98'305, false, false}, {4'000'000, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.announced ? " announced" : " streamed"));
    server.respond(kPath, {httpResponse(200, std::string(c.size, 'c'), c.announced)});
    const FetchResult result = fetch();
    if (c.accepted) {
      ASSERT_TRUE(result.ok()) << describe(result);
      EXPECT_EQ(result->size(), c.size);
    } else {
      EXPECT_EQ(describe(result),
                describe(FetchResult::failure(FetchError::catalogFailure(Failure::size))));
    }
  }
}

TEST_F(CatalogFetcherTest, AnythingButStatus200FailsWithStatusAndRedirectsAreNotFollowed) {
  server.respond("/moved.json", {httpResponse(200, "{}")});
  struct Case {
    const char* name;
    std::string raw;
  };
  const std::vector<Case> cases = {
      {"302", httpResponse(302, "", true, "Location: " + server.origin() + "/moved.json\r\n")},
      {"301 relative", httpResponse(301, "", true, "Location: /moved.json\r\n")},
      {"404", httpResponse(404, "{}")},
      {"204", httpResponse(204, "", false)},
      {"500 with an oversized body", httpResponse(500, std::string(200'000, 'e'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.respond(kPath, {c.raw});
    const int before = server.requests();
    EXPECT_EQ(describe(fetch()),
              describe(FetchResult::failure(FetchError::catalogFailure(Failure::status))));
    EXPECT_EQ(server.requests(), before + 1);
  }
}

TEST_F(CatalogFetcherTest, UntrustedOrMisnamedServerCertificateIsRefused) {
  server.respond(kPath, {httpResponse(200, "{}")});

  // An authority the server's certificate does not chain to.
  const Issued other = testing::authority("Other CA");
  const auto otherFile = temp.path() / "other.pem";
  writeFile(otherFile, certificatePem(other.certificate.get()));
  auto untrusted = options();
  untrusted.caBundle = otherFile;
  EXPECT_EQ(describe(fetch(untrusted)),
            describe(FetchResult::failure(FetchError::network(CURLE_PEER_FAILED_VERIFICATION))));

  // The right authority, but a certificate for another name.
  const Issued misnamed = testing::issue("other.example", &ca, false, "DNS:other.example");
  TlsTestServer wrongName(misnamed.key.get(), misnamed.certificate.get());
  wrongName.respond(kPath, {httpResponse(200, "{}")});
  auto o = options();
  o.website = address(wrongName.origin());
  EXPECT_EQ(describe(fetch(o)),
            describe(FetchResult::failure(FetchError::network(CURLE_PEER_FAILED_VERIFICATION))));
  EXPECT_EQ(wrongName.requests(), 0);
}

TEST_F(CatalogFetcherTest, OnlyHttpsOnTheWebsiteIsRequested) {
  server.respond(kPath, {httpResponse(200, "{}")});
  auto plain = options();
  plain.website = address("http://127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(describe(fetch(plain)),
            describe(FetchResult::failure(FetchError::network(CURLE_UNSUPPORTED_PROTOCOL))));

  auto withUser = options();
  withUser.website = address("https://user@127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(describe(fetch(withUser)),
            describe(FetchResult::failure(FetchError::catalogFailure(Failure::origin))));
  EXPECT_EQ(server.requests(), 0);
}

TEST_F(CatalogFetcherTest, StalledServerTimesOut) {
  server.respond(kPath, {"", true});
  struct Case {
    const char* name;
    std::chrono::milliseconds idle;
    std::chrono::milliseconds total;
  };
  const std::vector<Case> cases = {
      {"whole transfer limit", 10'000ms, 1'500ms},
      {"idle limit", 1'000ms, 15'000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto o = options();
    o.idleTimeout = c.idle;
    o.totalTimeout = c.total;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(describe(fetch(o)),
              describe(FetchResult::failure(FetchError::network(CURLE_OPERATION_TIMEDOUT))));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
  }
}

TEST_F(CatalogFetcherTest, CancellationEndsAStalledDownload) {
  server.respond(kPath, {"", true});
  std::stop_source stop;
  std::thread canceller([&stop] {
    std::this_thread::sleep_for(300ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const FetchResult result = fetch(options(), stop.get_token());
  canceller.join();
  EXPECT_EQ(describe(result), "cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // Already cancelled: nothing is requested.
  const int before = server.requests();
  EXPECT_EQ(describe(fetch(options(), stop.get_token())), "cancelled");
  EXPECT_EQ(server.requests(), before);
}

}  // namespace
}  // namespace zorvan::auditcore
