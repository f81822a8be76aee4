/*
 * Copies the text one code unit at a time, swapping each "%@" or "%d" for the next value while any
 * remain; "%d of %@" with {"3"} gives "3 of %@".
 */
#include "app/shell/text/Placeholders.h"

namespace zorvan::shell {

QString fillPlaceholders(QStringView text, const QStringList& values) {
  QString out;
  out.reserve(text.size());
  qsizetype next = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const bool placeholder =
        text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'@' || text[i + 1] == u'd');
    if (placeholder && next < values.size()) {
      out += values[next++];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace zorvan::shell
