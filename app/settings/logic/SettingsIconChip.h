#pragma once

// The coloured symbol chip in front of a settings sidebar row, painted by the row that shows it
// (it is no element of its own, so assistive technology never reaches it).
//
// A kIconChipSize square: a rounded rectangle (radius kIconChipRadius) filled with a vertical
// gradient from the colour at kIconChipTopOpacity at the top edge to the full colour at the bottom
// edge, and over it the symbol in white at semibold weight, centred, sized as a symbol beside
// text of kIconChipSymbolPointSize.
//
// Needs a QGuiApplication (symbol rendering); main thread, like every painter.

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QRectF>
#include <QStringView>

namespace zorvan::settings {

inline constexpr qreal kIconChipSize = 20;
inline constexpr qreal kIconChipRadius = 5;
inline constexpr qreal kIconChipSymbolPointSize = 11;
inline constexpr qreal kIconChipTopOpacity = 0.85;

// The chip's background gradient over `rect`.
QLinearGradient iconChipGradient(const QRectF& rect, const QColor& color);

// Paints the chip into the kIconChipSize square at `topLeft`. An unknown symbol paints the
// background alone.
void paintSettingsIconChip(QPainter& painter, const QPointF& topLeft, QStringView systemImage,
                           const QColor& color);

}  // namespace zorvan::settings
