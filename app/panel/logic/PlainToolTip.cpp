#include "app/panel/logic/PlainToolTip.h"

#include <QTextDocument>

namespace zorvan::panel {

QString plainToolTip(const QString& text) {
  if (text.isEmpty()) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace zorvan::panel
