#include "app/panel/PeriodSegmentButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/panel/logic/UITheme.h"

namespace zorvan::panel {

PeriodSegmentButton::PeriodSegmentButton(QWidget* parent) : QPushButton(parent) {
  setCheckable(true);
}

void PeriodSegmentButton::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  if (isChecked()) {
    // Drawn raised in the accent: the style's sunken shade would darken it again.
    option.state &= ~(QStyle::State_On | QStyle::State_Sunken);
    option.palette.setColor(QPalette::Button, UITheme::accent(palette()));
    option.palette.setColor(QPalette::ButtonText, Qt::white);
  }
  painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace zorvan::panel
