#include "app/panel/SwitchButton.h"

#include <QPainter>
#include <QTimerEvent>
#include <cmath>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {

SwitchButton::SwitchButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setLabel(text);
}

void SwitchButton::setLabel(const QString& text) {
  setText(text);
  setAccessibleName(text);
  updateGeometry();
}

QSize SwitchButton::sizeHint() const {
  const QFontMetrics metrics(font());
  return {kTrackWidth + kSpacing + metrics.horizontalAdvance(text()) + 2,
          std::max(kTrackHeight + 4, metrics.height())};
}

QSize SwitchButton::minimumSizeHint() const {
  return {kTrackWidth + kSpacing, sizeHint().height()};
}

void SwitchButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colors = palette();
  const QRectF track(0.5, (height() - kTrackHeight) / 2.0, kTrackWidth - 1, kTrackHeight);
  const qreal radius = track.height() / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(isChecked() ? UITheme::accent(colors)
                               : UITheme::withOpacity(colors.color(QPalette::WindowText), 0.18));
  painter.drawRoundedRect(track, radius, radius);
  const qreal knob = track.height() - 3;
  const qreal x = isChecked() ? track.right() - knob - 1.5 : track.left() + 1.5;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(UITheme::withOpacity(UITheme::accent(colors), 0.6), 1.5));
    painter.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
  }
  painter.setPen(colors.color(QPalette::WindowText));
  const QRect label(kTrackWidth + kSpacing, 0, width() - kTrackWidth - kSpacing, height());
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
}

MiniSpinner::MiniSpinner(QWidget* parent) : QWidget(parent) { setFixedSize(kSize, kSize); }

void MiniSpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = palette().color(QPalette::WindowText);
  constexpr int kSpokes = 8;
  painter.translate(kSize / 2.0, kSize / 2.0);
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    const int age = (spoke - m_step + kSpokes) % kSpokes;
    painter.setPen(
        QPen(UITheme::withOpacity(color, 0.85 - 0.09 * age), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -3.2), QPointF(0, -6.2));
    painter.rotate(360.0 / kSpokes);
  }
}

void MiniSpinner::showEvent(QShowEvent*) {
  if (m_timer == 0) m_timer = startTimer(100);
}

void MiniSpinner::hideEvent(QHideEvent*) {
  if (m_timer != 0) killTimer(m_timer);
  m_timer = 0;
}

void MiniSpinner::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_timer) return;
  m_step = (m_step + 1) % 8;
  update();
}

}  // namespace zorvan::panel
