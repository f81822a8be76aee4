#include <gtest/gtest.h>

#include "app/settings/logic/SegmentedControlStyle.h"
#include "app/settings/tests/SettingsTestSupport.h"

namespace zorvan::settings {
namespace {

TEST(SegmentedControlStyle, HidesTheSeparatorsThatTouchTheSelectedSegment) {
  struct Case {
    int selected;
    bool dark;
    std::vector<qreal> opacities;  // after segment 0, after segment 1
  };
  for (const Case& c : std::vector<Case>{
           {0, false, {0, 0.14}},
           {1, false, {0, 0}},
           {2, false, {0.14, 0}},
           {-1, false, {0.14, 0.14}},
           {0, true, {0, 0.18}},
           {-1, true, {0.18, 0.18}},
       }) {
    std::vector<qreal> opacities;
    for (int i = 0; i < 2; ++i)
      opacities.push_back(segmentedSeparatorOpacity(i, c.selected, c.dark));
    EXPECT_EQ(opacities, c.opacities) << c.selected << (c.dark ? " dark" : " light");
  }
}

TEST(SegmentedControlStyle, ColoursOfEachScheme) {
  const SegmentedControlColors light = segmentedControlColors(false);
  EXPECT_EQ(light.trackFill, QColor::fromRgbF(0, 0, 0, 0.06f));
  EXPECT_EQ(light.trackBorder, QColor::fromRgbF(0, 0, 0, 0.05f));
  EXPECT_EQ(light.thumbFill, QColor(Qt::white));
  EXPECT_EQ(light.thumbBorder, QColor::fromRgbF(0, 0, 0, 0.08f));
  EXPECT_EQ(light.shadow, QColor::fromRgbF(0, 0, 0, 0.09f));
  const SegmentedControlColors dark = segmentedControlColors(true);
  EXPECT_EQ(dark.trackFill, QColor::fromRgbF(1, 1, 1, 0.08f));
  EXPECT_EQ(dark.trackBorder, QColor::fromRgbF(1, 1, 1, 0.06f));
  EXPECT_EQ(dark.thumbFill, QColor::fromRgbF(1, 1, 1, 0.2f));
  EXPECT_EQ(dark.thumbBorder, QColor::fromRgbF(1, 1, 1, 0.14f));
  EXPECT_EQ(dark.shadow, QColor::fromRgbF(0, 0, 0, 0.28f));
}

TEST(SegmentedControlStyle, SegmentsShareTheWidthInsideTheInset) {
  const SegmentedLayout layout = segmentedLayout(QSizeF(305, kSegmentedHeight), 3);
  ASSERT_EQ(layout.segments.size(), 3u);
  ASSERT_EQ(layout.separators.size(), 2u);
  // 305 - 2 * 1.5 inset - 2 separators = 300, 100 each.
  EXPECT_EQ(layout.segments[0], QRectF(1.5, 1.5, 100, 23));
  EXPECT_EQ(layout.separators[0], QRectF(101.5, 7, 1, 12));
  EXPECT_EQ(layout.segments[1], QRectF(102.5, 1.5, 100, 23));
  EXPECT_EQ(layout.segments[2], QRectF(203.5, 1.5, 100, 23));
  EXPECT_EQ(layout.segments[2].right(), 305 - kSegmentedInset);

  EXPECT_TRUE(segmentedLayout(QSizeF(100, 26), 0).segments.empty());
  EXPECT_EQ(segmentedLayout(QSizeF(0, 0), 2).segments[0].width(), 0);
}

TEST(SegmentedControlStyle, ThumbMovesEaseInOut) {
  const QEasingCurve curve = segmentedThumbEasing();
  EXPECT_NEAR(curve.valueForProgress(0.5), 0.5, 1e-3);
  EXPECT_LT(curve.valueForProgress(0.2), 0.2);  // slow start
  EXPECT_GT(curve.valueForProgress(0.8), 0.8);  // slow end
  EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-9);
}

}  // namespace
}  // namespace zorvan::settings
