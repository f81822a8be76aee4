#pragma once

// Fills the placeholders of a translated text: "%@" (a text) and "%d" (a number), each taking the
// next of `values` in order, whatever its kind. One pass: an inserted value is never scanned
// again, so a name that contains "%@" stays as it is. A placeholder without a value left stays as
// written; any other "%" is plain text. Translations are never handed to a format function.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace zorvan::shell {

QString fillPlaceholders(QStringView text, const QStringList& values);

}  // namespace zorvan::shell
