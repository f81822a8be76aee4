/*
 * Tests the sidebar resize handle on its own in an 800×400 window, bound to a SidebarWidthSetting
 * over in-memory preferences. Each test configures the direction, binding and bounds, then drags
 * through offsets measured from one press point and reads back the stored width after every move.
 * The tests cover clamping, mirroring for right-to-left layouts, a handle that was never
 * configured, the cursor, a window that stays put, and a stored NaN width.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>
#include <limits>

#include "app/settings/SidebarResizeHandleView.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::settings {
namespace {

const QString kKey = QString::fromLatin1(kSidebarWidthKey);

// A window with the handle 12 wide at x = 300, bound to the stored sidebar width.
class SidebarResizeHandleViewTest : public ::testing::Test {
 protected:
  // Stores 260 by default; the NaN subclass passes its own value instead.
  explicit SidebarResizeHandleViewTest(QVariant stored = 260.0)
      : preferences({{kKey, stored}}), width(preferences) {
    window.resize(800, 400);
    handle = new SidebarResizeHandleView(&window);
    handle->setGeometry(300, 0, kSidebarResizeHandleWidth, 400);
    window.show();
  }

  void configure(Qt::LayoutDirection direction) {
    // Until this runs the handle has no width functions, which the unconfigured test relies on.
    handle->configure({direction, width.binding(), kSidebarMinWidth, kSidebarMaxWidth});
  }

  // Presses at local x 6, then moves by each offset in turn with the button held, collecting the
  // stored width after every move.
  std::vector<double> drag(const std::vector<int>& offsets) {
    std::vector<double> widths;
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(6, 100));
    for (int offset : offsets) {
      QTest::mouseMove(handle, QPoint(6 + offset, 100));
      // Reads the width right after each move, because the handle writes it during the move.
      widths.push_back(width.width());
    }
    // Releases at the last offset, so offsets must not be empty.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(6 + offsets.back(), 100));
    return widths;
  }

  shell::MemoryPreferences preferences;
  SidebarWidthSetting width;
  QWidget window;
  SidebarResizeHandleView* handle = nullptr;
};

TEST_F(SidebarResizeHandleViewTest, DragsFromTheWidthAtThePressWithinTheBounds) {
  configure(Qt::LeftToRight);
  struct Case {
    std::vector<int> offsets;
    std::vector<double> widths;
  };
  // Each offset is taken from the press at 260. For example 200 gives 460, clamped to 380, and
  // -100 gives 160, clamped to 200. In the last case 150, 90, -120, -30 and 40 give 380, 350, 200,
  // 230 and 300.
  for (const Case& c : std::vector<Case>{
           {{50}, {310}},
           {{200}, {380}},
           {{-100}, {200}},
           // Back and forth past both bounds ends at the final position's width.
           {{150, 90, -120, -30, 40}, {380, 350, 200, 230, 300}},
       }) {
    // Resetting to 260 makes every case start from the same width.
    preferences.setNumber(kKey, 260);
    EXPECT_EQ(drag(c.offsets), c.widths);
    // The start width is the one read at the press, not the width after the moves.
    EXPECT_EQ(handle->drag().startWidth(), 260);
  }
}

TEST_F(SidebarResizeHandleViewTest, RightToLeftMirrorsTheDrag) {
  configure(Qt::RightToLeft);
  // In right-to-left layout, moving left by 50 widens the sidebar: 260 + 50 = 310.
  EXPECT_EQ(drag({-50}), std::vector<double>{310});
}

TEST_F(SidebarResizeHandleViewTest, WithoutWidthFunctionsRecordsZeroAndWritesNothing) {
  // Unconfigured, a drag leaves the stored 260 alone, records a start width of 0 and writes
  // nothing.
  EXPECT_EQ(drag({50, 80}), (std::vector<double>{260, 260}));
  EXPECT_EQ(handle->drag().startWidth(), 0);
  EXPECT_EQ(preferences.writeCount(), 0);
}

TEST_F(SidebarResizeHandleViewTest, ShowsTheResizeCursorAndNeverMovesTheWindow) {
  configure(Qt::LeftToRight);
  EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
  // Changing the handle's height does not change its cursor.
  handle->resize(kSidebarResizeHandleWidth, 700);
  EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
  const QPoint position = window.pos();
  drag({40});
  // Dragging the handle resizes the sidebar but never moves the window.
  EXPECT_EQ(window.pos(), position);
}

class StoredNaNWidthTest : public SidebarResizeHandleViewTest {
 protected:
  StoredNaNWidthTest()
      : SidebarResizeHandleViewTest(QVariant(std::numeric_limits<double>::quiet_NaN())) {}
};

TEST_F(StoredNaNWidthTest, StoredNaNReadsAsTheDefault) {
  configure(Qt::LeftToRight);
  // NaN is read as the 260 default, so +50 gives 310.
  EXPECT_EQ(drag({50}), std::vector<double>{310});
  EXPECT_EQ(handle->drag().startWidth(), 260);
}

}  // namespace
}  // namespace zorvan::settings
