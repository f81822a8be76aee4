#pragma once

// The named text styles (large title … caption 2) as fonts, shared by the panel and the settings
// window.
//
// One table holds each style's size at macOS's default 13-point body and its weight. A style's
// font is the base font (normally the application font) at base pixel size × table size / 13, so
// the styles keep their proportions when the application font is larger or smaller; at a 13-pixel
// base they are the table's sizes in pixels.
//
// A length is one device-independent pixel. QFont takes whole pixel sizes only, so a fractional
// pixel size is set as the equivalent point size at the primary screen's logical resolution
// (96 dots per inch without a screen).
//
// Functions that read the screen or the application font need a QGuiApplication; the table itself
// is constant.

#include <QFont>
#include <span>

namespace zorvan::shell {

enum class TextStyle {
  largeTitle,
  title,
  title2,
  title3,
  headline,
  body,
  callout,
  subheadline,
  footnote,
  caption,
  caption2,
};

struct TextStyleSpec {
  TextStyle style;
  qreal size;  // at a 13 body
  QFont::Weight weight;
};

inline constexpr qreal kBodyReferenceSize = 13;

// Every style, in enumeration order.
std::span<const TextStyleSpec> textStyleTable();
const TextStyleSpec& textStyleSpec(TextStyle style);

// `style` relative to `base`.
QFont textStyleFont(TextStyle style, const QFont& base);
// `style` relative to the application font.
QFont textStyleFont(TextStyle style);

// `font` at `pixelSize` (see above for fractional sizes).
QFont withPixelSize(QFont font, qreal pixelSize);
// The pixel size of `font`, whether it was set in pixels or in points.
qreal pixelSizeOf(const QFont& font);

}  // namespace zorvan::shell
