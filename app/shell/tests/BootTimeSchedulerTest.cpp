#include <gtest/gtest.h>
#include <sys/timerfd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/shell/platform/BootTimeScheduler.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

using std::chrono::milliseconds;

TEST(BootTimeSchedulerTest, CallsRunOnceNoEarlierThanTheirDelayUnlessCancelledOrDropped) {
  BootTimeScheduler scheduler;
  std::vector<std::string> ran;
  const auto start = scheduler.now();
  Scheduler::TimePoint ranAt{};
  ScheduledCall kept = scheduler.after(milliseconds(30), [&] {
    ran.push_back("kept");
    ranAt = scheduler.now();
  });
  ScheduledCall cancelled = scheduler.after(milliseconds(10), [&] { ran.push_back("cancelled"); });
  // A call may schedule the next one from inside itself.
  ScheduledCall chained;
  ScheduledCall first = scheduler.after(milliseconds(0), [&] {
    ran.push_back("first");
    chained = scheduler.after(milliseconds(5), [&] { ran.push_back("chained"); });
  });
  {
    ScheduledCall dropped = scheduler.after(milliseconds(10), [&] { ran.push_back("dropped"); });
  }
  cancelled.cancel();
  EXPECT_TRUE(ran.empty());  // never inside after()
  EXPECT_TRUE(kept.pending());
  EXPECT_FALSE(cancelled.pending());

  ASSERT_TRUE(testing::waitUntil([&] { return ran.size() == 3; }));
  testing::spin(milliseconds(50));
  // A busy machine may hand the loop several expired timers at once, in any order: only what
  // follows from the calls themselves is fixed ("chained" exists only once "first" ran).
  std::vector<std::string> sorted = ran;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"chained", "first", "kept"}));
  EXPECT_LT(std::find(ran.begin(), ran.end(), "first"),
            std::find(ran.begin(), ran.end(), "chained"));
  EXPECT_FALSE(kept.pending());
  EXPECT_GE(ranAt - start, milliseconds(30));
}

TEST(BootTimeSchedulerTest, AHandleMayOutliveItsScheduler) {
  ScheduledCall call;
  {
    BootTimeScheduler scheduler;
    call = scheduler.after(milliseconds(10), [] { ADD_FAILURE() << "ran after its scheduler"; });
  }
  EXPECT_FALSE(call.pending());
  testing::spin(milliseconds(30));
}

// Out of descriptors for one wait: that wait still ends, on the monotonic clock, and the next one
// asks for a boot-time timer again and gets it.
TEST(BootTimeSchedulerTest, AWaitWithoutATimerDescriptorStillRunsAndTheNextTriesAgain) {
  int asked = 0;
  bool exhausted = true;
  BootTimeScheduler scheduler([&] {
    ++asked;
    if (exhausted) return base::UniqueFd();
    return base::UniqueFd(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK));
  });
  std::vector<std::string> ran;
  const auto start = scheduler.now();
  Scheduler::TimePoint ranAt{};
  ScheduledCall withoutTimer = scheduler.after(milliseconds(30), [&] {
    ran.push_back("without timer");
    ranAt = scheduler.now();
  });
  {
    ScheduledCall dropped = scheduler.after(milliseconds(5), [&] { ran.push_back("dropped"); });
  }
  EXPECT_TRUE(withoutTimer.pending());
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(testing::waitUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, std::vector<std::string>{"without timer"});
  EXPECT_GE(ranAt - start, milliseconds(30));
  EXPECT_FALSE(withoutTimer.pending());

  exhausted = false;
  ScheduledCall withTimer = scheduler.after(milliseconds(5), [&] { ran.push_back("with timer"); });
  EXPECT_EQ(asked, 3);
  ASSERT_TRUE(testing::waitUntil([&] { return ran.size() == 2; }));
  EXPECT_EQ(ran.back(), "with timer");
  testing::spin(milliseconds(30));
  EXPECT_EQ(ran.size(), 2u);
}

}  // namespace
}  // namespace zorvan::shell
