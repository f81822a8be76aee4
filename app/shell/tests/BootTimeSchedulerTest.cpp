#include <gtest/gtest.h>
#include <sys/timerfd.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <map>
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
  std::map<std::string, Scheduler::TimePoint> ranAt;
  const auto record = [&](const std::string& name) {
    ran.push_back(name);
    ranAt[name] = scheduler.now();
  };
  const auto start = scheduler.now();
  ScheduledCall kept = scheduler.after(milliseconds(30), [&] { record("kept"); });
  ScheduledCall cancelled = scheduler.after(milliseconds(10), [&] { record("cancelled"); });
  // A call may schedule the next one from inside itself.
  ScheduledCall chained;
  ScheduledCall first = scheduler.after(milliseconds(0), [&] {
    record("first");
    chained = scheduler.after(milliseconds(5), [&] { record("chained"); });
  });
  {
    ScheduledCall dropped = scheduler.after(milliseconds(10), [&] { record("dropped"); });
  }
  cancelled.cancel();
  EXPECT_TRUE(ran.empty());  // never inside after()
  EXPECT_TRUE(kept.pending());
  EXPECT_FALSE(cancelled.pending());

  ASSERT_TRUE(testing::waitUntil([&] { return ran.size() == 3; }));
  testing::spin(milliseconds(50));
  // The order of calls that are all overdue when the event loop comes round (a loaded machine)
  // is not the order of their delays; what holds is that each ran once, none before its delay.
  std::vector<std::string> sorted = ran;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"chained", "first", "kept"}));
  ASSERT_EQ(ranAt.size(), 3u);
  ASSERT_EQ(ranAt.count("first") + ranAt.count("chained") + ranAt.count("kept"), 3u);
  EXPECT_GE(ranAt["kept"] - start, milliseconds(30));
  EXPECT_GE(ranAt["chained"] - ranAt["first"], milliseconds(5));
  EXPECT_FALSE(kept.pending());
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
