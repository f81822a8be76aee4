#pragma once

// The panel's shared look: sizes, spacings, radii, fonts and colours. The two glass surfaces
// (cards and input boxes) are in GlassSurface.h.
//
// A length is one device-independent pixel. Font sizes are pixel sizes, fractional where the look
// asks for it (10.5, 11.5): a fractional size is set as the equivalent point size at the primary
// screen's logical resolution, since QFont takes whole pixel sizes only. "System" fonts are the
// application's general font, "monospaced" the system's fixed font, each at the given size and
// weight. Fonts are cheap shared values: each call builds one from the current application font,
// so a font set on the application (the tests' CJK font) is followed.
//
// Colours come from a palette, so they follow the light or dark appearance: the accent is
// QPalette::Highlight, the control background QPalette::Base, and the secondary and tertiary
// foreground styles are the window text at 0.5 and 0.26 opacity.
//
// Functions that build fonts need a QGuiApplication; everything else is pure.

#include <QColor>
#include <QFont>
#include <QPalette>

#include "app/shell/text/TextStyles.h"

namespace zorvan::panel::UITheme {

inline constexpr int kPanelWidth = 360;
inline constexpr int kPanelStandardHeight = 530;
inline constexpr qreal kCardCornerRadius = 10;
inline constexpr int kRowMinHeight = 38;
inline constexpr int kSpace4 = 4;
inline constexpr int kSpace8 = 8;
inline constexpr int kSpace12 = 12;
inline constexpr int kSpace16 = 16;
inline constexpr qreal kGlassCornerRadius = 12;

enum class FontRole { body, bodyBold, sub, subBold, fingerprint };

struct FontSpec {
  qreal pixelSize = 0;
  QFont::Weight weight = QFont::Normal;
  bool monospaced = false;

  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

FontSpec fontSpec(FontRole role);
QFont font(FontRole role);
inline QFont bodyFont() { return font(FontRole::body); }
inline QFont bodyBoldFont() { return font(FontRole::bodyBold); }
inline QFont subFont() { return font(FontRole::sub); }
inline QFont subBoldFont() { return font(FontRole::subBold); }
inline QFont fingerprintFont() { return font(FontRole::fingerprint); }

QFont systemFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// `font` at a pixel size, and the pixel size of a font (see above for fractional sizes).
using shell::pixelSizeOf;
using shell::withPixelSize;

enum class Foreground { primary, secondary, tertiary };
QColor foreground(const QPalette& palette, Foreground style);
QColor accent(const QPalette& palette);
QColor controlBackground(const QPalette& palette);
// The system's green and orange, a little brighter on a dark palette.
QColor green(const QPalette& palette);
QColor orange(const QPalette& palette);
// `color` at `opacity` times its own alpha.
QColor withOpacity(QColor color, qreal opacity);

}  // namespace zorvan::panel::UITheme
