#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/shell/monitors/Scheduler.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

using std::chrono::milliseconds;
using testing::waitUntil;

TEST(FakeScheduler, RunsCallsAtTheirDueMomentsInOrder) {
  FakeScheduler scheduler;
  const auto start = scheduler.now();
  std::vector<std::string> ran;
  auto at = [&](const char* name) {
    return [&, name] {
      ran.push_back(std::string(name) + "@" +
                    std::to_string(
                        std::chrono::duration_cast<milliseconds>(scheduler.now() - start).count()));
    };
  };
  ScheduledCall late = scheduler.after(milliseconds(300), at("late"));
  ScheduledCall first = scheduler.after(milliseconds(100), at("first"));
  ScheduledCall tie = scheduler.after(milliseconds(100), at("tie"));
  // A call that schedules another inside the span: that one runs in the same advance.
  ScheduledCall chained;
  ScheduledCall chain = scheduler.after(milliseconds(150), [&] {
    at("chain")();
    chained = scheduler.after(milliseconds(100), at("chained"));
  });
  ScheduledCall cancelled = scheduler.after(milliseconds(200), at("cancelled"));
  cancelled.cancel();
  { ScheduledCall dropped = scheduler.after(milliseconds(200), at("dropped")); }
  EXPECT_EQ(scheduler.pendingDelays(),
            (std::vector<Scheduler::Duration>{milliseconds(100), milliseconds(100),
                                              milliseconds(150), milliseconds(300)}));

  scheduler.advance(milliseconds(260));
  EXPECT_EQ(ran, (std::vector<std::string>{"first@100", "tie@100", "chain@150", "chained@250"}));
  EXPECT_EQ(scheduler.now() - start, milliseconds(260));
  EXPECT_FALSE(first.pending());
  EXPECT_TRUE(late.pending());
  EXPECT_EQ(scheduler.untilNext(), milliseconds(40));
  EXPECT_TRUE(scheduler.runNext());
  EXPECT_EQ(ran.back(), "late@300");
  EXPECT_FALSE(scheduler.runNext());
}

TEST(FakeScheduler, ACallMayReplaceItsOwnHandle) {
  FakeScheduler scheduler;
  int runs = 0;
  ScheduledCall handle;
  std::function<void()> again = [&] {
    if (++runs < 3) handle = scheduler.after(milliseconds(10), again);
  };
  handle = scheduler.after(milliseconds(10), again);
  scheduler.advance(milliseconds(100));
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(handle.pending());
}

TEST(QtScheduler, RunsOnTheEventLoopAfterTheDelayUnlessCancelled) {
  QtScheduler scheduler;
  const auto start = scheduler.now();
  std::vector<std::string> ran;
  std::chrono::steady_clock::duration waited{};
  ScheduledCall kept = scheduler.after(milliseconds(50), [&] {
    ran.push_back("kept");
    waited = scheduler.now() - start;
  });
  ScheduledCall cancelled = scheduler.after(milliseconds(10), [&] { ran.push_back("cancelled"); });
  cancelled.cancel();
  std::optional<ScheduledCall> dropped =
      scheduler.after(milliseconds(10), [&] { ran.push_back("dropped"); });
  dropped.reset();
  // A call that destroys its own handle.
  auto self = std::make_unique<ScheduledCall>();
  *self = scheduler.after(milliseconds(20), [&] {
    ran.push_back("self");
    self.reset();
  });
  EXPECT_TRUE(ran.empty());  // never from inside after()
  ASSERT_TRUE(waitUntil([&] { return ran.size() >= 2; }));
  testing::spin(milliseconds(50));
  // Calls that are both overdue when a busy machine's loop comes round may run in either order.
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, (std::vector<std::string>{"kept", "self"}));
  EXPECT_GE(waited, milliseconds(50));
  EXPECT_FALSE(kept.pending());
}

TEST(QtScheduler, AHandleMayOutliveItsScheduler) {
  ScheduledCall handle;
  {
    QtScheduler scheduler;
    handle = scheduler.after(milliseconds(10), [] { ADD_FAILURE() << "ran after its scheduler"; });
  }
  EXPECT_FALSE(handle.pending());
  handle.cancel();
  testing::spin(milliseconds(30));
}

}  // namespace
}  // namespace zorvan::shell
