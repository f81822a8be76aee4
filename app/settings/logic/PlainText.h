#pragma once

// Texts handed to Qt widgets that would otherwise read markup or mnemonics into them: an "&" in a
// button or menu text is doubled so it shows as itself, and a tooltip is converted into escaped
// rich text so a "<" or "&" never turns into markup.

#include <QString>
#include <QTextDocument>

namespace zorvan::settings {

inline QString withoutMnemonic(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

inline QString plainToolTip(const QString& text) {
  return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace zorvan::settings
