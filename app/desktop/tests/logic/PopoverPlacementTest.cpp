/*
 * Checks popoverPosition for a 360 by 530 popover on a 1920 by 1080 screen. The popover goes below
 * an icon under a top panel or above an icon on a bottom panel. Without icon geometry it goes at
 * the pointer. In every case it is pushed inside the available area.
 */
#include <gtest/gtest.h>

#include "app/desktop/PopoverPlacement.h"

namespace zorvan::desktop {
namespace {

TEST(PopoverPlacementTest, BelowOrAboveTheIconAtThePointerWithoutOneAlwaysInside) {
  const QSize size(360, 530);
  const QRect screen(0, 0, 1920, 1080);
  const QRect underTopPanel(0, 28, 1920, 1052);
  const QRect overBottomPanel(0, 0, 1920, 1040);
  const QRect none;
  struct Case {
    const char* name;
    QRect icon;
    QPoint pointer;
    QRect available;
    QPoint expected;
  };
  // Worked numbers: the icon's centre 1012 less half the width 180 gives 832. At the right edge,
  // 1920 less 360 gives 1560. Above the bottom panel, 1040 less 530 gives 510. At the pointer
  // (1900, 1070) the popover flips to 1900−360=1540 and 1070−530=540.
  const Case cases[] = {
      {"top panel: centred under the icon",
       QRect(1000, 2, 24, 24),
       {},
       underTopPanel,
       QPoint(832, 28)},
      {"top panel, icon at the right edge: kept inside",
       QRect(1890, 2, 24, 24),
       {},
       underTopPanel,
       QPoint(1560, 28)},
      {"top panel, icon at the left edge: kept inside",
       QRect(0, 2, 24, 24),
       {},
       underTopPanel,
       QPoint(0, 28)},
      {"bottom panel: above the panel",
       QRect(1800, 1050, 24, 24),
       {},
       overBottomPanel,
       QPoint(1560, 510)},
      {"bottom panel without a strut: just above the icon",
       QRect(1000, 1050, 24, 24),
       {},
       screen,
       QPoint(832, 520)},
      {"no geometry: at the pointer", none, QPoint(400, 300), screen, QPoint(400, 300)},
      {"no geometry, pointer at the bottom right: flipped", none, QPoint(1900, 1070), screen,
       QPoint(1540, 540)},
      {"no geometry, pointer off the area: moved inside", none, QPoint(-50, -50), underTopPanel,
       QPoint(0, 28)},
      {"area smaller than the popover: top-left inside",
       QRect(100, 0, 20, 20),
       {},
       QRect(0, 20, 300, 400),
       QPoint(0, 20)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(popoverPosition(c.icon, c.pointer, c.available, size), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace zorvan::desktop
