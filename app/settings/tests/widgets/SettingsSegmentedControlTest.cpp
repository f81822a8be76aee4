#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "app/settings/SettingsSegmentedControl.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::settings {
namespace {

using BoundIndex = testing::BoundValue<int>;

const QStringList kLabels{"System", "Dark", "Light"};

// How far the pixel at `point` differs from the track just above the separators.
int contrastWithTrack(const QImage& image, QPoint point) {
  const QColor at = image.pixelColor(point);
  const QColor track = image.pixelColor(point.x(), 3);
  return std::abs(at.lightness() - track.lightness());
}

TEST(SettingsSegmentedControl, ChecksOnlyTheSelectedSegmentAndHidesTheSeparatorsBesideIt) {
  struct Case {
    int selected;
    std::vector<bool> checked;
    std::vector<bool> separatorShown;
  };
  for (const Case& c : std::vector<Case>{
           {0, {true, false, false}, {false, true}},
           {1, {false, true, false}, {false, false}},
           {-1, {false, false, false}, {true, true}},  // a value that is none of the options
       }) {
    BoundIndex bound{c.selected, {}};
    SettingsSegmentedControl control(kLabels, bound.binding());
    control.resize(305, 26);
    const QImage image = control.grab().toImage();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(control.segment(i)->isChecked(), c.checked[static_cast<std::size_t>(i)])
          << c.selected << " segment " << i;
    }
    EXPECT_EQ(control.thumbRect().has_value(), c.selected >= 0);
    const std::vector<QPoint> separators{QPoint(101, 13), QPoint(202, 13)};
    for (int i = 0; i < 2; ++i) {
      const bool shown = c.separatorShown[static_cast<std::size_t>(i)];
      EXPECT_EQ(control.separatorOpacity(i) > 0, shown) << c.selected << " separator " << i;
      EXPECT_EQ(contrastWithTrack(image, separators[static_cast<std::size_t>(i)]) > 8, shown)
          << c.selected << " separator " << i;
    }
  }
}

TEST(SettingsSegmentedControl, ClickingTheSelectedSegmentWritesNothing) {
  BoundIndex bound{1, {}};
  SettingsSegmentedControl control(kLabels, bound.binding());
  control.resize(305, 26);
  control.show();
  QSignalSpy toggles(control.segment(1), &QAbstractButton::toggled);
  QTest::mouseClick(control.segment(1), Qt::LeftButton);
  EXPECT_TRUE(bound.writes.empty());
  EXPECT_TRUE(control.segment(1)->isChecked());
  EXPECT_EQ(control.thumbAnimation().state(), QAbstractAnimation::Stopped);

  QTest::mouseClick(control.segment(2), Qt::LeftButton);
  EXPECT_EQ(bound.writes, std::vector<int>{2});
  EXPECT_TRUE(control.segment(2)->isChecked());
  EXPECT_FALSE(control.segment(1)->isChecked());
}

TEST(SettingsSegmentedControl, ThumbSlidesOverOneHundredSixtyMilliseconds) {
  BoundIndex bound{0, {}};
  SettingsSegmentedControl control(kLabels, bound.binding());
  control.resize(305, 26);
  control.show();
  const QRectF start = *control.thumbRect();
  control.segment(2)->toggle();  // as assistive technology does
  EXPECT_EQ(bound.writes, std::vector<int>{2});
  const QVariantAnimation& animation = control.thumbAnimation();
  EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
  EXPECT_EQ(animation.duration(), 160);
  EXPECT_EQ(animation.easingCurve(), segmentedThumbEasing());
  EXPECT_EQ(animation.startValue().toRectF(), start);
  const QRectF target = segmentedLayout(control.size(), 3).segments[2];
  EXPECT_EQ(animation.endValue().toRectF(), target);

  // Halfway through by the animation's own clock, not the wall clock: a loaded machine may run
  // the whole animation before a timed wait returns.
  auto& running = const_cast<QVariantAnimation&>(animation);
  running.pause();
  running.setCurrentTime(80);
  const QRectF midway = *control.thumbRect();
  running.resume();
  EXPECT_GT(midway.left(), start.left());
  EXPECT_LT(midway.left(), target.left());
  EXPECT_TRUE(QTest::qWaitFor([&] { return animation.state() == QAbstractAnimation::Stopped; }));
  EXPECT_EQ(*control.thumbRect(), target);
}

TEST(SettingsSegmentedControl, FollowsAValueChangedElsewhereWithoutAnimation) {
  BoundIndex bound{0, {}};
  SettingsSegmentedControl control(kLabels, bound.binding());
  control.resize(305, 26);
  bound.value = 1;
  control.refresh();
  EXPECT_EQ(control.selectedIndex(), 1);
  EXPECT_EQ(control.thumbAnimation().state(), QAbstractAnimation::Stopped);
  EXPECT_EQ(*control.thumbRect(), segmentedLayout(control.size(), 3).segments[1]);
  EXPECT_TRUE(bound.writes.empty());
}

TEST(SettingsSegmentedControl, SwitchesColoursWithThePalette) {
  BoundIndex bound{0, {}};
  SettingsSegmentedControl control(kLabels, bound.binding());
  control.resize(305, 26);
  control.setPalette(shell::lightPalette());
  EXPECT_FALSE(control.isDark());
  EXPECT_DOUBLE_EQ(control.separatorOpacity(1), 0.14);
  const QColor lightThumb = control.grab().toImage().pixelColor(8, 13);
  control.setPalette(shell::darkPalette());
  EXPECT_TRUE(control.isDark());
  EXPECT_DOUBLE_EQ(control.separatorOpacity(1), 0.18);
  const QColor darkThumb = control.grab().toImage().pixelColor(8, 13);
  EXPECT_GT(lightThumb.lightness(), 240);
  EXPECT_LT(darkThumb.lightness(), 120);
}

}  // namespace
}  // namespace zorvan::settings
