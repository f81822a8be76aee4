#include "app/panel/PlainToolTipWidget.h"

#include <QWidget>

#include "app/panel/logic/PlainToolTip.h"

namespace zorvan::panel {

void setPlainToolTip(QWidget& widget, const QString& text) {
  widget.setToolTip(plainToolTip(text));
  widget.setAccessibleDescription(text);
}

}  // namespace zorvan::panel
