#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/settings/logic/SidebarResizeDrag.h"
#include "app/settings/logic/SidebarWidth.h"
#include "app/settings/tests/SettingsTestSupport.h"
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::settings {
namespace {

const QString kKey = QString::fromLatin1(kSidebarWidthKey);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(SidebarWidth, ClampRaisesAtOrBelowTheMinimumThenLowersAboveTheMaximum) {
  struct Case {
    double width;
    double minWidth;
    double maxWidth;
    double clamped;
  };
  for (const Case& c : std::vector<Case>{
           {150, 200, 380, 200},
           {200, 200, 380, 200},
           {199.5, 200, 380, 200},
           {260, 200, 380, 260},
           {380, 200, 380, 380},
           {380.5, 200, 380, 380},
           {500, 200, 380, 380},
           {-kInfinity, 200, 380, 200},
           {kInfinity, 200, 380, 380},
           // Crossed bounds: the maximum wins.
           {250, 300, 280, 280},
           {100, 300, 280, 280},
       }) {
    EXPECT_EQ(clampSidebarWidth(c.width, c.minWidth, c.maxWidth), c.clamped) << c.width;
  }
}

TEST(SidebarWidth, StoredValueThatIsNoFiniteNumberReadsAsTheDefault) {
  struct Case {
    QVariant stored;
    double width;
    double layoutWidth;
  };
  for (const Case& c : std::vector<Case>{
           {QVariant(), 260, 260},
           {QVariant(kNaN), 260, 260},
           {QVariant(kInfinity), 260, 260},
           {QVariant(QString("300")), 260, 260},
           {QVariant(300.5), 300.5, 300.5},
           {QVariant(150.0), 150, 200},
           {QVariant(500.0), 500, 380},
       }) {
    QMap<QString, QVariant> values;
    if (c.stored.isValid()) values.insert(kKey, c.stored);
    shell::MemoryPreferences preferences(values);
    const SidebarWidthSetting setting(preferences);
    EXPECT_EQ(setting.width(), c.width) << c.stored.toString().toStdString();
    EXPECT_EQ(setting.layoutWidth(), c.layoutWidth) << c.stored.toString().toStdString();
  }
}

TEST(SidebarWidth, StoresFiniteChangesOnly) {
  shell::MemoryPreferences preferences;
  SidebarWidthSetting setting(preferences);
  std::vector<double> announced;
  QObject::connect(&setting, &SidebarWidthSetting::widthChanged,
                   [&](double width) { announced.push_back(width); });
  const Binding<double> binding = setting.binding();
  binding.set(310);
  binding.set(310);
  binding.set(kNaN);
  binding.set(kInfinity);
  EXPECT_EQ(binding.get(), 310);
  EXPECT_EQ(preferences.values().value(kKey), QVariant(310.0));
  EXPECT_EQ(preferences.writeCount(), 1);
  EXPECT_EQ(announced, std::vector<double>{310});
}

TEST(SidebarResizeHandle, WritesOnlyClampedNumbersThroughTheBinding) {
  std::vector<double> written;
  double stored = kNaN;
  SidebarResizeHandle handle{
      Qt::LeftToRight,
      {[&] { return stored; }, [&](const double& w) { written.push_back(w); }},
      200,
      380};
  const auto setWidth = handle.setWidth();
  for (double value : {150.0, 310.0, 900.0, kNaN, kInfinity}) setWidth(value);
  EXPECT_EQ(written, (std::vector<double>{200, 310, 380, 380}));
  EXPECT_TRUE(std::isnan(handle.getWidth()()));

  const SidebarResizeHandle unbound{};
  EXPECT_FALSE(unbound.getWidth());
  EXPECT_FALSE(unbound.setWidth());
}

TEST(SidebarResizeDrag, MeasuresEveryEventFromTheMouseDown) {
  SidebarResizeDrag drag;
  drag.begin(500, [] { return 260.0; });
  EXPECT_EQ(drag.widthAt(550, Qt::LeftToRight), 310);
  EXPECT_EQ(drag.widthAt(450, Qt::LeftToRight), 210);
  EXPECT_EQ(drag.widthAt(450, Qt::RightToLeft), 310);
  EXPECT_EQ(drag.widthAt(500, Qt::RightToLeft), 260);

  drag.begin(40, {});
  EXPECT_EQ(drag.startWidth(), 0);
  EXPECT_EQ(drag.widthAt(70, Qt::LeftToRight), 30);
}

}  // namespace
}  // namespace zorvan::settings
