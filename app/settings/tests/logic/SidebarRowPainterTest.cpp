#include <gtest/gtest.h>

#include <QGuiApplication>

#include "app/settings/logic/SidebarRowPainter.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::settings {
namespace {

SettingsSidebarProviderRow check(bool enabled, int count, bool scanning) {
  SettingsSidebarProviderRow row;
  row.provider = {"disk", "Disk and device", "lock"};
  row.isEnabled = enabled;
  row.findingCount = count;
  row.isDetected = count > 0;
  row.isScanning = scanning;
  if (count > 0) row.countText = QString::number(count);
  return row;
}

TEST(SidebarRowPainter, CheckRowShowsCountOrIndicatorAndTheDotOnlyWhenDetected) {
  const QRectF rect(0, 0, 240, kSidebarRowHeight);
  const QFont font = QGuiApplication::font();
  struct Case {
    int count;
    bool scanning;
    bool trailing;
    bool dot;
  };
  for (const Case& c : std::vector<Case>{{0, false, false, false},
                                         {12, false, true, true},
                                         {0, true, true, false},
                                         {12, true, true, true}}) {
    const ProviderRowLayout layout =
        providerRowLayout(rect, check(true, c.count, c.scanning), font);
    SCOPED_TRACE(std::to_string(c.count) + (c.scanning ? " scanning" : ""));
    EXPECT_EQ(!layout.trailing.isEmpty(), c.trailing);
    EXPECT_EQ(layout.dot.has_value(), c.dot);
    if (c.scanning) {
      EXPECT_EQ(layout.trailing.size(), QSizeF(kSpinnerSize, kSpinnerSize));
    }
    if (layout.dot) {
      EXPECT_EQ(layout.dot->size(), QSizeF(kDetectedDotSize, kDetectedDotSize));
      EXPECT_DOUBLE_EQ(layout.dot->right(), rect.right() - kSidebarRowPadding);
    }
    // The name always leaves the flexible space before what trails it.
    const qreal trailingLeft =
        c.trailing ? layout.trailing.left() : (layout.dot ? layout.dot->left() : rect.right());
    EXPECT_LE(layout.name.right() + kMinimumFlexibleSpace, trailingLeft + 1e-9);
    EXPECT_EQ(layout.symbol.size(), QSizeF(kProviderSymbolSize, kProviderSymbolSize));
  }
}

TEST(SidebarRowPainter, DetectedDotIsGreenWhenShownAndFadedWhenHidden) {
  const QRectF rect(0, 0, 240, kSidebarRowHeight);
  SidebarRowPaintState state;
  state.palette = shell::lightPalette();
  state.font = QGuiApplication::font();
  for (const bool enabled : {true, false}) {
    const SettingsSidebarProviderRow row = check(enabled, 3, false);
    QImage image(rect.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintSidebarRow(painter, rect, row, state);
    painter.end();
    const QRectF dot = *providerRowLayout(rect, row, state.font).dot;
    const QColor center = image.pixelColor(dot.center().toPoint());
    if (enabled) {
      EXPECT_GT(center.green(), center.red() + 60) << "a green dot";
    } else {
      EXPECT_LT(std::abs(center.green() - center.red()), 10) << "a grey dot";
      EXPECT_GT(center.lightness(), 150) << "faded twice: secondary at 0.6, row at 0.62";
    }
  }
}

TEST(SidebarRowPainter, NoticeGrowsWhenItWrapsAndTheHeaderHasItsTopSpace) {
  const QFont font = QGuiApplication::font();
  const SettingsSidebarRow notice = SettingsSidebarNoticeRow{"No matching settings or checks"};
  EXPECT_GT(sidebarRowHeight(notice, font, 60), sidebarRowHeight(notice, font, 400));
  EXPECT_EQ(sidebarRowHeight(SettingsSidebarChecksHeader{"Checks", "8 on"}, font, 240),
            kSidebarRowHeight + kSidebarHeaderTopSpace);
  EXPECT_EQ(sidebarRowHeight(SettingsSidebarAboutRow{"About"}, font, 240), kSidebarRowHeight);
}

}  // namespace
}  // namespace zorvan::settings
