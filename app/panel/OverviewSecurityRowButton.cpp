#include "app/panel/OverviewSecurityRowButton.h"

#include <QPainter>

#include "app/panel/logic/UITheme.h"
#include "app/shell/icons/Symbols.h"

namespace zorvan::panel {
namespace {

constexpr qreal kFontSize = 12;

}  // namespace

OverviewSecurityRowButton::OverviewSecurityRowButton(const SecurityRow& row, QWidget* parent)
    : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setFixedHeight(19);
  setRow(row);
}

void OverviewSecurityRowButton::setRow(const SecurityRow& row) {
  m_row = row;
  setObjectName(row.objectName);
  setAccessibleName(row.label + u' ' + row.value);
  update();
}

void OverviewSecurityRowButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor secondary = UITheme::foreground(palette(), UITheme::Foreground::secondary);
  painter.drawImage(QPointF(0, (height() - 12) / 2.0),
                    shell::symbolImage(m_row.icon, 12, secondary, shell::SymbolWeight::regular,
                                       devicePixelRatioF()));
  const QFont valueFont = UITheme::subBoldFont();
  const qreal valueWidth = QFontMetricsF(valueFont).horizontalAdvance(m_row.value);
  qreal right = width() - valueWidth;
  painter.setFont(valueFont);
  painter.setPen(overviewColor(m_row.tone, palette()));
  painter.drawText(QRectF(right, 0, valueWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_row.value);
  if (m_row.dot) {
    right -= 7 + 6;
    painter.setPen(Qt::NoPen);
    painter.setBrush(UITheme::green(palette()));
    painter.drawEllipse(QRectF(right, (height() - 6) / 2.0, 6, 6));
  }
  const QFont labelFont = UITheme::systemFont(kFontSize);
  painter.setFont(labelFont);
  painter.setPen(palette().color(QPalette::WindowText));
  const qreal labelLeft = 15 + 7;
  const qreal labelWidth = std::max<qreal>(0, right - 3 - labelLeft);
  painter.drawText(QRectF(labelLeft, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(labelFont).elidedText(m_row.label, Qt::ElideRight, labelWidth));
}

}  // namespace zorvan::panel
