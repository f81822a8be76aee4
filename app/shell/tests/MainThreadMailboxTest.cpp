#include <gtest/gtest.h>

#include <QThread>
#include <thread>
#include <vector>

#include "app/shell/runtime/MainThreadMailbox.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

TEST(MainThreadMailbox, RunsPostedWorkOnTheMainThreadInOrderUntilClosed) {
  auto mailbox = MainThreadMailbox::open();
  std::vector<int> ran;
  bool offMainThread = false;
  QThread* const main = QThread::currentThread();
  std::thread([&, mailbox] {
    for (int i = 0; i < 100; ++i) {
      mailbox->post([&, i] {
        offMainThread = offMainThread || QThread::currentThread() != main;
        ran.push_back(i);
      });
    }
  }).join();
  EXPECT_TRUE(ran.empty()) << "only from the event loop";
  ASSERT_TRUE(testing::waitUntil([&] { return ran.size() == 100; }));
  EXPECT_FALSE(offMainThread);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);

  // Posted before closing but not yet run, or posted after: never run.
  mailbox->post([&] { ran.push_back(-1); });
  mailbox->close();
  std::thread([mailbox, &ran] { mailbox->post([&ran] { ran.push_back(-2); }); }).join();
  EXPECT_FALSE(mailbox->isOpen());
  testing::spin(std::chrono::milliseconds(50));
  EXPECT_EQ(ran.size(), 100u);
}

}  // namespace
}  // namespace zorvan::shell
