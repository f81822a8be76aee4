#include "app/panel/OverviewTileButton.h"

#include <QPainter>
#include <cmath>

#include "app/panel/PlainToolTipWidget.h"
#include "app/panel/logic/GlassSurface.h"
#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {
namespace {

constexpr qreal kRadius = 8;
constexpr qreal kLabelSize = 10.5;

QFont numberFont() { return UITheme::systemFont(18, QFont::Bold); }
QFont labelFont() { return UITheme::systemFont(kLabelSize, QFont::Medium); }

}  // namespace

OverviewTileButton::OverviewTileButton(const MetricTile& tile, QWidget* parent)
    : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(static_cast<int>(std::ceil(7 + QFontMetricsF(numberFont()).height() + 3 +
                                            QFontMetricsF(labelFont()).height() + 7)));
  setTile(tile);
}

void OverviewTileButton::setTile(const MetricTile& tile) {
  m_tile = tile;
  setObjectName(tile.objectName);
  setAccessibleName(tile.label + u' ' + tile.number);
  setPlainToolTip(*this, tile.toolTip);
  update();
}

void OverviewTileButton::setHovered(bool hovered) {
  if (m_hovered == hovered) return;
  m_hovered = hovered;
  update();
}

void OverviewTileButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  if (onHover) onHover(true);
}

void OverviewTileButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  if (onHover) onHover(false);
}

void OverviewTileButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  paintSurface(painter, card, LiquidGlassCardModifier{kRadius, m_hovered, true}.style(palette()));
  const QRectF inner = card.adjusted(8, 7, -8, -7);
  painter.setFont(numberFont());
  painter.setPen(overviewColor(m_tile.tone, palette()));
  const QFontMetricsF numbers(numberFont());
  painter.drawText(QRectF(inner.left(), inner.top(), inner.width(), numbers.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, m_tile.number);
  QFont label = labelFont();
  for (qreal size = kLabelSize; size > kLabelSize * 0.7 && QFontMetricsF(label).horizontalAdvance(
                                                               m_tile.label) > inner.width();
       size -= 0.5) {
    label = UITheme::systemFont(size - 0.5, QFont::Medium);
  }
  painter.setFont(label);
  painter.setPen(UITheme::foreground(palette(), UITheme::Foreground::secondary));
  const QFontMetricsF labels(label);
  painter.drawText(
      QRectF(inner.left(), inner.top() + numbers.height() + 3, inner.width(), labels.height()),
      Qt::AlignLeft | Qt::AlignVCenter,
      labels.elidedText(m_tile.label, Qt::ElideRight, inner.width()));
}

}  // namespace zorvan::panel
