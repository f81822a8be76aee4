/*
 * Lays out and paints one change card. layout() stacks the title, the optional name, the values
 * and the time as wrapped text blocks to the right of a dot. Both heightForWidth() and paint()
 * call layout(), so measuring and painting agree on every position. paint() draws the shadows and
 * the card surface first, then the dot and the texts inside a saved painter state.
 */
#include "app/panel/logic/ChangeRowPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <limits>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {
namespace {

using UITheme::Foreground;

// Texts other than the name wrap onto as many lines as they need.
constexpr int kUnlimited = std::numeric_limits<int>::max();

// Height of a wrapped block is its uniform line height times its line count; a block with no lines
// has height zero.
qreal heightOf(const CardTextLines& lines) {
  return lines.lineHeight * static_cast<qreal>(lines.lines.size());
}

}  // namespace

ChangeRowLayout ChangeRowPainter::layout(const ChangeRowContent& content, const QRectF& rect) {
  ChangeRowLayout result;
  // The text column starts after the padding, the dot and the gap between them.
  const qreal left = rect.left() + kPadding + kDotSize + kSpacing;
  // The width is clamped to zero, so a card narrower than its padding never gets a negative text
  // width.
  const qreal width = std::max<qreal>(0, rect.right() - kPadding - left);
  result.titleLines = fitText(content.texts.title, UITheme::bodyBoldFont(), width, kUnlimited, 1);
  if (content.texts.name) {
    // Only the name is capped, at kNameLines lines.
    result.nameLines = fitText(*content.texts.name, UITheme::subFont(), width, kNameLines, 1);
  }
  result.valuesLines = fitText(content.texts.values, UITheme::subFont(), width, kUnlimited, 1);
  result.timeLines = fitText(content.time, UITheme::systemFont(kTimeSize), width, kUnlimited, 1);

  qreal y = rect.top() + kPadding;
  // Each non-empty block goes below the previous one. kLineSpacing is added only once y has moved
  // past the top padding, so the first block sits flush. An empty block gets an empty rect and
  // leaves y unchanged.
  const auto place = [&](const CardTextLines& lines) {
    if (lines.lines.isEmpty()) return QRectF();
    if (y > rect.top() + kPadding) y += kLineSpacing;
    const QRectF area(left, y, width, heightOf(lines));
    y = area.bottom();
    return area;
  };
  result.title = place(result.titleLines);
  result.name = place(result.nameLines);
  result.values = place(result.valuesLines);
  result.time = place(result.timeLines);
  // Measured from rect.top(), so the height does not depend on the card's vertical position.
  result.height = y + kPadding - rect.top();

  // A shape has no baseline: its bottom sits on the title's first baseline.
  const QFontMetricsF title(result.titleLines.font);
  // Centers the font height in the title's line height, then adds the ascent. Example: line height
  // 20, font height 16 and ascent 13 give top + padding + 2 + 13.
  const qreal baseline =
      rect.top() + kPadding + (result.titleLines.lineHeight - title.height()) / 2 + title.ascent();
  result.dot = QRectF(rect.left() + kPadding, baseline - kDotSize, kDotSize, kDotSize);
  return result;
}

qreal ChangeRowPainter::heightForWidth(const ChangeRowContent& content, qreal width) {
  // A zero-height rect at the origin is enough, because layout() reads only the rect's left, right
  // and top.
  return layout(content, QRectF(0, 0, width, 0)).height;
}

QColor ChangeRowPainter::dotColor(DotTone tone, const QPalette& palette) {
  // Any tone value that no case matches also falls through to green.
  switch (tone) {
    case DotTone::gray:
      return UITheme::foreground(palette, Foreground::secondary);
    case DotTone::orange:
      return UITheme::orange(palette);
    case DotTone::green:
      break;
  }
  return UITheme::green(palette);
}

SurfaceStyle ChangeRowPainter::surfaceStyle(const QPalette& palette) {
  return LiquidGlassCardModifier{UITheme::kCardCornerRadius, false, false}.style(palette);
}

void ChangeRowPainter::paint(QPainter& painter, const QRectF& rect, const ChangeRowContent& content,
                             const QPalette& palette) {
  const SurfaceStyle style = surfaceStyle(palette);
  // The surface is painted after the shadows and so covers them where they overlap.
  m_shadows.paint(painter, rect, style);
  paintSurface(painter, rect, style);

  const ChangeRowLayout parts = layout(content, rect);
  // Saves the state, so the antialiasing, pen and brush set below end at restore().
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(dotColor(content.texts.dot, palette));
  painter.drawEllipse(parts.dot);

  const QColor primary = UITheme::foreground(palette, Foreground::primary);
  const QColor secondary = UITheme::foreground(palette, Foreground::secondary);
  // Title and name use the primary color; values and time use the secondary color.
  drawTextLines(painter, parts.titleLines, parts.title, primary);
  drawTextLines(painter, parts.nameLines, parts.name, primary);
  drawTextLines(painter, parts.valuesLines, parts.values, secondary);
  drawTextLines(painter, parts.timeLines, parts.time, secondary);
  painter.restore();
}

}  // namespace zorvan::panel
