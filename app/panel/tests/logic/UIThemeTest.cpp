#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <vector>

#include "app/panel/logic/UITheme.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::panel {
namespace {

using UITheme::FontRole;

struct FontCase {
  FontRole role;
  qreal pixels;
  QFont::Weight weight;
  bool fixedPitch;
};

TEST(UITheme, FiveFonts) {
  const std::vector<FontCase> cases = {
      {FontRole::body, 13, QFont::Normal, false},
      {FontRole::bodyBold, 13, QFont::DemiBold, false},
      {FontRole::sub, 11, QFont::Normal, false},
      {FontRole::subBold, 11, QFont::Medium, false},
      {FontRole::fingerprint, 11, QFont::Normal, true},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.role));
    const QFont font = UITheme::font(c.role);
    EXPECT_EQ(font.pixelSize(), static_cast<int>(c.pixels));  // pixels, never points
    EXPECT_EQ(font.weight(), c.weight);
    EXPECT_EQ(QFontInfo(font).fixedPitch(), c.fixedPitch);
    EXPECT_EQ(UITheme::fontSpec(c.role).pixelSize, c.pixels);
  }
  EXPECT_EQ(UITheme::bodyFont().family(), QGuiApplication::font().family());
}

TEST(UITheme, FractionalPixelSizesLieBetweenTheirNeighbours) {
  const QFont half = UITheme::systemFont(10.5, QFont::Medium);
  EXPECT_NEAR(UITheme::pixelSizeOf(half), 10.5, 0.01);
  const qreal height = QFontMetricsF(half).height();
  EXPECT_GT(height, QFontMetricsF(UITheme::systemFont(10, QFont::Medium)).height() - 0.01);
  EXPECT_LT(height, QFontMetricsF(UITheme::systemFont(11, QFont::Medium)).height() + 0.01);
  EXPECT_EQ(UITheme::systemFont(11).pixelSize(), 11);
}

TEST(UITheme, ForegroundStylesAreTheTextAtFixedOpacities) {
  for (const QPalette& palette : {shell::lightPalette(), shell::darkPalette()}) {
    const QColor text = palette.color(QPalette::WindowText);
    EXPECT_EQ(UITheme::foreground(palette, UITheme::Foreground::primary), text);
    const QColor secondary = UITheme::foreground(palette, UITheme::Foreground::secondary);
    const QColor tertiary = UITheme::foreground(palette, UITheme::Foreground::tertiary);
    EXPECT_EQ(secondary.rgb(), text.rgb());
    EXPECT_NEAR(secondary.alphaF(), 0.5, 0.005);
    EXPECT_NEAR(tertiary.alphaF(), 0.26, 0.005);
    EXPECT_EQ(UITheme::accent(palette), palette.color(QPalette::Highlight));
    EXPECT_EQ(UITheme::controlBackground(palette), palette.color(QPalette::Base));
  }
}

}  // namespace
}  // namespace zorvan::panel
