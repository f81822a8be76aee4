/*
 * Scales each style relative to the base font's pixel size and converts between pixels and points
 * through the primary screen's logical resolution. textStyleSpec indexes kTable by the enumeration
 * value, so the rows must stay in enumeration order.
 */
#include "app/shell/text/TextStyles.h"

#include <QGuiApplication>
#include <QScreen>
#include <array>
#include <cmath>

namespace zorvan::shell {
namespace {

// macOS's text styles at the default (large) size, where the body is 13 points.
constexpr std::array<TextStyleSpec, 11> kTable{{
    {TextStyle::largeTitle, 26, QFont::Normal},
    {TextStyle::title, 22, QFont::Normal},
    {TextStyle::title2, 17, QFont::Normal},
    {TextStyle::title3, 15, QFont::Normal},
    {TextStyle::headline, 13, QFont::DemiBold},
    {TextStyle::body, 13, QFont::Normal},
    {TextStyle::callout, 12, QFont::Normal},
    {TextStyle::subheadline, 11, QFont::Normal},
    {TextStyle::footnote, 10, QFont::Normal},
    {TextStyle::caption, 10, QFont::Normal},
    {TextStyle::caption2, 10, QFont::Normal},
}};

qreal logicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

std::span<const TextStyleSpec> textStyleTable() { return kTable; }

const TextStyleSpec& textStyleSpec(TextStyle style) {
  return kTable[static_cast<std::size_t>(style)];
}

QFont textStyleFont(TextStyle style, const QFont& base) {
  const TextStyleSpec& spec = textStyleSpec(style);
  QFont font = base;
  font.setWeight(spec.weight);
  // A 14-pixel base with title (22) gives 14 × 22 / 13 ≈ 23.69 pixels, which is fractional, so it
  // is set as about 17.77 points at 96 dots per inch.
  return withPixelSize(font, pixelSizeOf(base) * spec.size / kBodyReferenceSize);
}

QFont textStyleFont(TextStyle style) { return textStyleFont(style, QGuiApplication::font()); }

QFont withPixelSize(QFont font, qreal pixelSize) {
  const qreal whole = std::round(pixelSize);
  // Sizes within 1e-6 of a whole number are set in pixels; fractional sizes, and sizes below one
  // pixel, go through points.
  if (std::abs(pixelSize - whole) < 1e-6 && whole >= 1) {
    font.setPixelSize(static_cast<int>(whole));
  } else {
    font.setPointSizeF(pixelSize * 72.0 / logicalDpi());
  }
  return font;
}

qreal pixelSizeOf(const QFont& font) {
  // pixelSize() is -1 for a font sized in points, so the point size is converted instead.
  if (font.pixelSize() > 0) return font.pixelSize();
  return font.pointSizeF() * logicalDpi() / 72.0;
}

}  // namespace zorvan::shell
