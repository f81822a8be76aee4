#pragma once

// Texts handed to Qt widgets that would otherwise read mnemonics into them: an "&" in a button or
// menu text is doubled so it shows as itself.

#include <QString>

namespace zorvan::settings {

inline QString withoutMnemonic(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

}  // namespace zorvan::settings
