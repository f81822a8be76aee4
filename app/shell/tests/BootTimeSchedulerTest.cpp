#include <gtest/gtest.h>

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
  EXPECT_EQ(ran.size(), 3u);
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

}  // namespace
}  // namespace zorvan::shell
