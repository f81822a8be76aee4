#include "app/settings/SidebarSymbolButton.h"

#include <QPainter>
#include <QPainterPath>

#include "app/settings/logic/PainterScale.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::settings {
namespace {

constexpr qreal kFocusRingWidth = 2;
constexpr qreal kFocusRingRadius = 4;
// A pressed symbol dims, as the plain style does.
constexpr qreal kPressedOpacity = 0.6;

}  // namespace

SidebarSymbolButton::SidebarSymbolButton(QString symbol, QSize frame, qreal symbolSize, Tint tint,
                                         QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(std::move(symbol)),
      m_frame(frame),
      m_symbolSize(symbolSize),
      m_tint(std::move(tint)) {
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(frame);
}

void SidebarSymbolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (hasFocus()) {
    QPainterPath ring;
    const qreal half = kFocusRingWidth / 2;
    ring.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kFocusRingRadius,
                        kFocusRingRadius);
    QColor color = palette().color(QPalette::Highlight);
    color.setAlphaF(0.6f);
    painter.strokePath(ring, QPen(color, kFocusRingWidth));
  }
  if (isDown()) painter.setOpacity(kPressedOpacity);
  const QImage image =
      shell::symbolImage(m_symbol, m_symbolSize, tintColor(), shell::SymbolWeight::regular,
                         painterDeviceScale(painter));
  if (image.isNull()) return;
  const QRectF target((width() - m_symbolSize) / 2, (height() - m_symbolSize) / 2, m_symbolSize,
                      m_symbolSize);
  painter.drawImage(target, image);
}

}  // namespace zorvan::settings
