#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/UITheme.h"
#include "app/shell/managers/AppearancePalettes.h"

namespace zorvan::panel {
namespace {

const QPalette kPalette = shell::darkPalette();

QColor accentAt(qreal opacity) { return UITheme::withOpacity(UITheme::accent(kPalette), opacity); }
QColor blackAt(qreal opacity) { return UITheme::withOpacity(Qt::black, opacity); }

struct StateCase {
  const char* name;
  SurfaceStyle style;
  qreal borderWidth;
  QColor shadowColor;
  qreal shadowRadius;
  qreal shadowOffsetY;
};

TEST(GlassSurface, TheFiveStates) {
  const std::vector<StateCase> cases = {
      {"card, resting", LiquidGlassCardModifier{10, false, false}.style(kPalette), 0.85,
       blackAt(0.04), 6, 2},
      {"card, hovered", LiquidGlassCardModifier{10, true, false}.style(kPalette), 0.85,
       blackAt(0.08), 10, 4},
      {"card, hovered with accent", LiquidGlassCardModifier{10, true, true}.style(kPalette), 0.95,
       accentAt(0.16), 10, 4},
      {"input, resting", LiquidGlassInputModifier{false, 8}.style(kPalette), 0.8, blackAt(0.02), 2,
       1},
      {"input, focused", LiquidGlassInputModifier{true, 8}.style(kPalette), 1.2, accentAt(0.15), 4,
       1},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.style.borderWidth, c.borderWidth);
    EXPECT_EQ(c.style.shadow.color, c.shadowColor);
    EXPECT_EQ(c.style.shadow.radius, c.shadowRadius);
    EXPECT_EQ(c.style.shadow.offset, QPointF(0, c.shadowOffsetY));
  }
  const SurfaceStyle accented = LiquidGlassCardModifier{10, true, true}.style(kPalette);
  ASSERT_EQ(accented.fills.size(), 2);
  EXPECT_EQ(accented.fills[1], (Gradient{accentAt(0.14), accentAt(0.06)}));
  EXPECT_EQ((LiquidGlassCardModifier{10, true, false}.style(kPalette).fills.size()), 1);
}

TEST(GlassSurface, InputKeepsItsBackgroundWhenFocused) {
  const SurfaceStyle resting = LiquidGlassInputModifier{false, 8}.style(kPalette);
  const SurfaceStyle focused = LiquidGlassInputModifier{true, 8}.style(kPalette);
  EXPECT_EQ(resting.fills, focused.fills);
  EXPECT_EQ(resting.fills,
            QList<Gradient>{{UITheme::withOpacity(kPalette.color(QPalette::Base), 0.45)}});
  EXPECT_NE(resting.border, focused.border);
}

QImage paintedSurface(const QSize& image, const QRectF& rect, const SurfaceStyle& style,
                      bool withShadow = false) {
  QImage canvas(image, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  ShadowCache shadows;
  if (withShadow) shadows.paint(painter, rect, style);
  paintSurface(painter, rect, style);
  painter.end();
  return canvas;
}

TEST(GlassSurface, AccentWithoutHoverLooksExactlyResting) {
  const SurfaceStyle resting = LiquidGlassCardModifier{11, false, false}.style(kPalette);
  const SurfaceStyle accentOnly = LiquidGlassCardModifier{11, false, true}.style(kPalette);
  EXPECT_EQ(resting, accentOnly);
  EXPECT_EQ(paintedSurface({120, 80}, {10, 10, 100, 50}, resting, true),
            paintedSurface({120, 80}, {10, 10, 100, 50}, accentOnly, true));
}

// The border is inside the outline: flush with the image it shows whole on every edge, and
// placed inside a larger image it leaves every pixel outside its rectangle untouched.
TEST(GlassSurface, BorderLiesInsideTheRectangle) {
  SurfaceStyle style = LiquidGlassCardModifier{10, false, false}.style(kPalette);
  style.fills.clear();
  style.border = {Qt::white};
  for (const qreal width : {0.85, 0.95, 1.2}) {
    SCOPED_TRACE(width);
    style.borderWidth = width;
    const QImage flush = paintedSurface({100, 40}, {0, 0, 100, 40}, style);
    for (const QPoint edge : {QPoint(50, 0), QPoint(50, 39), QPoint(0, 20), QPoint(99, 20)}) {
      EXPECT_GE(qAlpha(flush.pixel(edge)), 180) << edge.x() << "," << edge.y();
    }
    EXPECT_EQ(qAlpha(flush.pixel(50, 20)), 0);
    const QImage inside = paintedSurface({120, 60}, {10, 10, 100, 40}, style);
    for (int y = 0; y < inside.height(); ++y) {
      for (int x = 0; x < inside.width(); ++x) {
        if (x >= 10 && x < 110 && y >= 10 && y < 50) continue;
        EXPECT_EQ(qAlpha(inside.pixel(x, y)), 0) << x << "," << y;
      }
    }
  }
}

TEST(GlassSurface, ContinuousCornersStayInsideTheRectangle) {
  const QRectF rect(0, 0, 200, 60);
  const QPainterPath path = continuousRoundedRect(rect, 11);
  EXPECT_TRUE(rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(path.boundingRect()));
  EXPECT_TRUE(path.contains(rect.center()));
  // The edge stays straight until 1.6 radii from the corner, where the easing begins.
  EXPECT_TRUE(path.contains(QPointF(18, 0.2)));
  EXPECT_FALSE(path.contains(QPointF(1, 1)));
  // Halfway round, the curve is the corner's circle.
  const qreal diagonal = 11 * (1 - 1 / std::sqrt(2.0));
  EXPECT_TRUE(path.contains(QPointF(diagonal + 0.3, diagonal + 0.3)));
  EXPECT_FALSE(path.contains(QPointF(diagonal - 0.3, diagonal - 0.3)));
  // Too small for the easing: plain circular corners, the radius capped at half the height.
  const QPainterPath pill = continuousRoundedRect(QRectF(0, 0, 100, 10), 11);
  EXPECT_TRUE(pill.contains(QPointF(5, 5)));
  EXPECT_FALSE(pill.contains(QPointF(0.5, 0.5)));
  EXPECT_TRUE(continuousRoundedRect(QRectF(), 4).isEmpty());
}

TEST(GlassSurface, ShadowFallsOutsideTheShapeAndBelowIt) {
  SurfaceStyle style = LiquidGlassCardModifier{10, true, false}.style(kPalette);
  style.fills.clear();
  style.borderWidth = 0;
  style.shadow.color = Qt::black;
  const QImage image = paintedSurface({140, 100}, {20, 20, 100, 50}, style, true);
  EXPECT_EQ(qAlpha(image.pixel(70, 45)), 0);   // under the surface: nothing
  EXPECT_GT(qAlpha(image.pixel(70, 72)), 60);  // just below it: dark
  EXPECT_GT(qAlpha(image.pixel(70, 72)), qAlpha(image.pixel(70, 17)));  // falls down
  EXPECT_EQ(qAlpha(image.pixel(70, 90)), 0);                            // past its reach: nothing
  const QMarginsF reach = shadowReach(style.shadow);
  EXPECT_EQ(reach, QMarginsF(10, 6, 10, 14));
  EXPECT_EQ(shadowReach(SurfaceShadow{Qt::transparent, 10, {0, 4}}), QMarginsF());
}

TEST(ShadowCache, OneImagePerSizeAndStyle) {
  const SurfaceStyle style = LiquidGlassCardModifier{11, false, false}.style(kPalette);
  QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&canvas);
  ShadowCache cache(2);
  cache.paint(painter, {10, 10, 100, 47}, style);
  cache.paint(painter, {10, 70, 100, 47}, style);
  EXPECT_EQ(cache.size(), 1);
  cache.paint(painter, {10, 10, 100, 60}, style);
  EXPECT_EQ(cache.size(), 2);
  cache.paint(painter, {10, 10, 90, 60}, style);
  EXPECT_EQ(cache.size(), 1);
}

}  // namespace
}  // namespace zorvan::panel
