// The memory the process keeps over many openings of the popover around the real main panel.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <cstdio>

#include "app/desktop/tests/widgets/RealPanelTray.h"

namespace zorvan::desktop::testing {
namespace {

// Resident set size in bytes (Linux).
long residentBytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLong() * 4096 : 0;
}

class PopoverMemoryTest : public RealPanelTrayTest {};

TEST_F(PopoverMemoryTest, ResidentSizeAfterFiftyOpeningsStaysNearTheFirst) {
  started(shell::testing::result({shell::testing::enrollmentProbe("yes")}));
  MenuBarController& tray = realPanelController();
  cycle(tray);
  const long first = residentBytes();
  for (int opening = 2; opening <= 50; ++opening) cycle(tray);
  const long fiftieth = residentBytes();
  ASSERT_GT(first, 0);
  const double ratio = static_cast<double>(fiftieth) / static_cast<double>(first);
  std::printf("popover memory: resident %ld KiB after 1 opening, %ld KiB after 50, ratio %.3f\n",
              first / 1024, fiftieth / 1024, ratio);
  RecordProperty("popover_memory_ratio", QString::number(ratio, 'f', 3).toStdString());
  EXPECT_LE(ratio, 1.1);
}

}  // namespace
}  // namespace zorvan::desktop::testing
