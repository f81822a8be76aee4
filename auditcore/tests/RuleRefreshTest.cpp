#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "auditcore/RuleRefresh.h"
#include "auditcore/tests/CatalogTestSupport.h"

namespace zorvan::auditcore {
namespace {

using namespace std::chrono_literals;
using testing::EventLog;
using testing::kProduct;
using testing::payloadJson;
using testing::signedEnvelope;
using testing::Signer;
using testing::TempFolder;

// Hands out the queued answers in order and counts the downloads.
class ScriptedFetcher final : public CatalogFetcher {
 public:
  std::deque<FetchResult> answers;
  int fetches = 0;
  bool throws = false;

  FetchResult fetch(std::stop_token) override {
    ++fetches;
    if (throws) throw std::runtime_error("broken fetcher");
    if (answers.empty()) return FetchResult::failure(FetchError::network(7));
    FetchResult next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
};

class RuleRefreshTest : public ::testing::Test {
 protected:
  TempFolder temp;
  EventLog log;
  Signer signer;
  RuleStore store{temp.path(), log.logger(), signer.publicKey(), "1.0.0", std::string(kProduct)};
  ScriptedFetcher fetcher;
  RuleRefresh refresh;
  BootClock::time_point now{1000h};

  std::string envelope(const char* version) { return signedEnvelope(signer, payloadJson(version)); }
  bool run(bool manual, std::stop_token stop = {}) {
    return refresh.run(manual, store, fetcher, stop, [this] { return now; });
  }
};

TEST_F(RuleRefreshTest, StagesANewerCatalogAndKeepsItWhenTheSameIsServedAgain) {
  const std::string served = envelope("1.1.0");
  fetcher.answers = {served, served};
  EXPECT_TRUE(run(false));  // the first automatic refresh downloads
  ASSERT_TRUE(store.pending().has_value());
  EXPECT_EQ(store.pending()->version(), "1.1.0");
  EXPECT_FALSE(refresh.checking());
  EXPECT_EQ(refresh.lastCheck(), now);

  EXPECT_FALSE(run(true));
  EXPECT_EQ(store.pending()->version(), "1.1.0");
  const auto logged = log.events();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].name, "rules.staged");
  EXPECT_EQ(logged[1].name, "rules.current");
  for (const auto& event : logged) {
    EXPECT_EQ(event.metrics, nlohmann::json({{"bytes", served.size()}}));
  }
}

TEST_F(RuleRefreshTest, AutomaticRefreshWaitsADayAfterSuccessAndAnHourAfterFailure) {
  fetcher.answers = {envelope("1.0.0")};
  EXPECT_FALSE(run(false));
  ASSERT_EQ(fetcher.fetches, 1);

  now += 23h + 59min;
  EXPECT_FALSE(run(false));
  EXPECT_EQ(fetcher.fetches, 1);
  EXPECT_FALSE(run(true));  // the user's refresh ignores the clock; this one fails
  EXPECT_EQ(fetcher.fetches, 2);
  EXPECT_EQ(refresh.lastCheck(), now - 23h);

  now += 59min;
  EXPECT_FALSE(run(false));
  EXPECT_EQ(fetcher.fetches, 2);
  now += 1min;
  EXPECT_FALSE(run(false));
  EXPECT_EQ(fetcher.fetches, 3);
}

TEST_F(RuleRefreshTest, FailuresLogTheirCode) {
  struct Case {
    const char* name;
    FetchResult download;
    std::int64_t code;
  };
  std::vector<Case> cases;
  cases.push_back(
      {"redirect",
       FetchResult::failure(FetchError::catalogFailure(SignedRuleCatalog::Failure::status)), 4});
  cases.push_back(
      {"too large",
       FetchResult::failure(FetchError::catalogFailure(SignedRuleCatalog::Failure::size)), 0});
  cases.push_back({"time-out", FetchResult::failure(FetchError::network(28)), -28});
  cases.push_back({"another key", signedEnvelope(Signer(), payloadJson("1.2.0")), 1});
  cases.push_back({"not JSON", std::string("<html>"), DecodeError::kSyntax});
  cases.push_back({"another product", signedEnvelope(signer, payloadJson("1.2.0", "other")), 2});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EventLog events;
    RuleStore fresh(temp.path(), events.logger(), signer.publicKey(), "1.0.0",
                    std::string(kProduct));
    RuleRefresh attempt;
    ASSERT_TRUE(attempt.begin(true, now));
    EXPECT_FALSE(attempt.finish(fresh, c.download, false, now));
    EXPECT_FALSE(attempt.checking());
    EXPECT_FALSE(fresh.pending().has_value());
    const auto logged = events.events();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].name, "rules.failed");
    EXPECT_EQ(logged[0].metrics, nlohmann::json({{"code", c.code}}));
  }
}

TEST_F(RuleRefreshTest, CancelledRefreshChangesNothingAndClearsTheMark) {
  fetcher.answers = {FetchResult::failure(FetchError::cancellation())};
  EXPECT_FALSE(run(true));
  EXPECT_FALSE(refresh.checking());
  EXPECT_FALSE(refresh.lastCheck().has_value());

  // Cancelled after a good download: nothing is staged.
  std::stop_source stop;
  stop.request_stop();
  fetcher.answers = {envelope("1.4.0")};
  EXPECT_FALSE(run(true, stop.get_token()));
  EXPECT_FALSE(store.pending().has_value());
  EXPECT_FALSE(refresh.checking());
  EXPECT_FALSE(refresh.lastCheck().has_value());
  EXPECT_TRUE(log.events().empty());
}

TEST_F(RuleRefreshTest, SecondRefreshIsRefusedWhileOneRuns) {
  ASSERT_TRUE(refresh.begin(true, now));
  EXPECT_FALSE(refresh.begin(true, now));
  EXPECT_FALSE(run(true));
  EXPECT_EQ(fetcher.fetches, 0);
  EXPECT_TRUE(refresh.finish(store, FetchResult(envelope("1.0.5")), false, now));
  EXPECT_TRUE(refresh.begin(true, now));
}

TEST_F(RuleRefreshTest, MarkIsClearedWhenTheDownloadThrows) {
  fetcher.throws = true;
  EXPECT_THROW(run(true), std::runtime_error);
  EXPECT_FALSE(refresh.checking());
  fetcher.throws = false;
  fetcher.answers = {envelope("1.0.2")};
  EXPECT_TRUE(run(true));
}

}  // namespace
}  // namespace zorvan::auditcore
