#include "app/panel/logic/InspectionCardPainter.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {
namespace {

using UITheme::Foreground;

QString oneLine(QString text) {
  for (QChar& c : text) {
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      c = u' ';
    }
  }
  return text;
}

qreal lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

qreal linesHeight(const CardTextLines& text) {
  return text.lineHeight * static_cast<qreal>(text.lines.size());
}

qreal ratioOf(const QPainter& painter) {
  return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

}  // namespace

void drawTextLines(QPainter& painter, const CardTextLines& text, const QRectF& area,
                   const QColor& color) {
  painter.setFont(text.font);
  painter.setPen(color);
  qreal y = area.top();
  for (const QString& line : text.lines) {
    painter.drawText(QRectF(area.left(), y, area.width(), text.lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
    y += text.lineHeight;
  }
}

CardTextLines fitText(const QString& text, const QFont& font, qreal width, int maxLines,
                      qreal minScale) {
  const qreal height = lineHeight(font);
  if (text.isEmpty() || width <= 0) return {font, {}, height};
  if (maxLines <= 1) {
    const QString line = oneLine(text);
    QFont fitted = font;
    const qreal natural = QFontMetricsF(font).horizontalAdvance(line);
    if (natural > width && minScale < 1) {
      // Shrink just enough, then check, since glyph advances do not scale exactly.
      const qreal size = UITheme::pixelSizeOf(font);
      qreal scale = std::max(minScale, width / natural);
      fitted = UITheme::withPixelSize(font, size * scale);
      while (QFontMetricsF(fitted).horizontalAdvance(line) > width && scale > minScale) {
        scale = std::max(minScale, scale - 0.01);
        fitted = UITheme::withPixelSize(font, size * scale);
      }
    }
    return {fitted, {QFontMetricsF(fitted).elidedText(line, Qt::ElideMiddle, width)}, height};
  }
  QString wrapped = text;
  wrapped.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  wrapped.replace(u'\n', QChar::LineSeparator);
  QTextLayout layout(wrapped, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  QStringList lines;
  qsizetype restStart = -1;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() == maxLines - 1) {
      restStart = line.textStart();
      break;
    }
    lines.append(oneLine(wrapped.mid(line.textStart(), line.textLength())).trimmed());
  }
  layout.endLayout();
  if (restStart >= 0) {
    const QString rest = oneLine(wrapped.mid(restStart)).trimmed();
    lines.append(QFontMetricsF(font).elidedText(rest, Qt::ElideMiddle, width));
  }
  return {font, lines, height};
}

std::optional<QString> InspectionCardPainter::textAt(const InspectionCardContent& content,
                                                     const QRectF& rect, CardVariant variant,
                                                     QPointF point) {
  const InspectionCardLayout parts = layout(content, rect, variant);
  if (parts.title.contains(point)) return content.title;
  if (parts.subtitle.contains(point)) return content.subtitle;
  return std::nullopt;
}

InspectionCardLayout InspectionCardPainter::layout(const InspectionCardContent& content,
                                                   const QRectF& rect, CardVariant variant) {
  const bool detail = variant == CardVariant::detail;
  InspectionCardLayout result;
  result.card = rect;
  result.stateFont = UITheme::systemFont(10.5, QFont::Medium);
  const QRectF inner = rect.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
  const qreal middle = inner.center().y();

  qreal left = inner.left();
  result.icon = QRectF(left, middle - kIconFrame / 2, kIconFrame, kIconFrame);
  left += kIconFrame + kSpacing;

  qreal right = inner.right();
  if (!detail) {
    result.chevron =
        QRectF(right - kChevronSize, middle - kChevronSize / 2, kChevronSize, kChevronSize);
    right -= kChevronSize + kSpacing;
  }
  const QFontMetricsF stateMetrics(result.stateFont);
  const qreal stateWidth = stateMetrics.horizontalAdvance(content.stateLabel);
  result.state = QRectF(right - stateWidth, middle - stateMetrics.height() / 2, stateWidth,
                        stateMetrics.height());
  right -= stateWidth + kTextSpacing;
  result.dot = QRectF(right - kDotSize, middle - kDotSize / 2, kDotSize, kDotSize);
  // The flexible space between the texts and the state keeps the spacing on both of its sides.
  right -= kDotSize + 2 * kSpacing;

  const qreal textWidth = std::max<qreal>(0, right - left);
  const int lines = detail ? kDetailLines : 1;
  result.titleLines = fitText(content.title, UITheme::bodyBoldFont(), textWidth, lines,
                              detail ? 1.0 : kTitleMinScale);
  result.subtitleLines = fitText(content.subtitle, UITheme::subFont(), textWidth, lines, 1.0);
  const qreal titleHeight = linesHeight(result.titleLines);
  const qreal subtitleHeight = linesHeight(result.subtitleLines);
  const qreal textHeight = titleHeight + (subtitleHeight > 0 ? kTextSpacing + subtitleHeight : 0);
  const qreal top = middle - textHeight / 2;
  if (titleHeight > 0) result.title = QRectF(left, top, textWidth, titleHeight);
  if (subtitleHeight > 0) {
    result.subtitle = QRectF(left, top + titleHeight + kTextSpacing, textWidth, subtitleHeight);
  }
  return result;
}

qreal InspectionCardPainter::heightForWidth(const InspectionCardContent& content, qreal width,
                                            CardVariant variant) {
  const InspectionCardLayout parts = layout(content, QRectF(0, 0, width, kMinHeight), variant);
  const qreal textHeight = parts.title.height() +
                           (parts.subtitle.isEmpty() ? 0 : kTextSpacing + parts.subtitle.height());
  const qreal stateHeight = std::max({parts.state.height(), kIconFrame, kDotSize});
  return std::max(kMinHeight, std::ceil(std::max(textHeight, stateHeight) + 2 * kPaddingY));
}

SurfaceStyle InspectionCardPainter::surfaceStyle(CardVariant variant, bool hovered,
                                                 const QPalette& palette) {
  return LiquidGlassCardModifier{kCornerRadius, hovered && variant == CardVariant::list, true}
      .style(palette);
}

void InspectionCardPainter::paintFocus(QPainter& painter, const QRectF& rect,
                                       const QPalette& palette) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette.color(QPalette::Highlight), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(
      continuousRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), kCornerRadius - 0.75));
  painter.restore();
}

void InspectionCardPainter::paint(QPainter& painter, const QRectF& rect,
                                  const InspectionCardContent& content, CardVariant variant,
                                  bool hovered, const QPalette& palette, bool withShadow) {
  const SurfaceStyle style = surfaceStyle(variant, hovered, palette);
  if (withShadow) m_shadows.paint(painter, rect, style);
  paintSurface(painter, rect, style);

  const InspectionCardLayout parts = layout(content, rect, variant);
  const qreal ratio = ratioOf(painter);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);

  const QImage icon = m_symbols.image(content.symbol, kIconSize,
                                      UITheme::foreground(palette, Foreground::secondary),
                                      shell::SymbolWeight::regular, ratio);
  if (!icon.isNull()) {
    painter.drawImage(QRectF(parts.icon.center() - QPointF(kIconSize / 2, kIconSize / 2),
                             QSizeF(kIconSize, kIconSize)),
                      icon);
  }

  drawTextLines(painter, parts.titleLines, parts.title,
                UITheme::foreground(palette, Foreground::primary));
  drawTextLines(painter, parts.subtitleLines, parts.subtitle,
                UITheme::foreground(palette, Foreground::secondary));

  painter.setPen(Qt::NoPen);
  painter.setBrush(toneColor(content.tone, palette));
  painter.drawEllipse(parts.dot);
  painter.setFont(parts.stateFont);
  painter.setPen(UITheme::foreground(palette, Foreground::primary));
  painter.drawText(parts.state, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   content.stateLabel);

  if (!parts.chevron.isEmpty()) {
    const QImage chevron = m_symbols.image(u"chevron.right", kChevronSize,
                                           UITheme::foreground(palette, Foreground::tertiary),
                                           shell::SymbolWeight::medium, ratio);
    painter.drawImage(parts.chevron, chevron);
  }
  painter.restore();
}

}  // namespace zorvan::panel
