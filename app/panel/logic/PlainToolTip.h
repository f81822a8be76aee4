#pragma once

// Tooltips of outside text. Qt shows a tooltip as rich text when the text merely looks like
// markup, so a name such as "<b>x</b>" would lose its tags; plainToolTip() escapes the text and
// marks it as rich text, so every character shows as written (line breaks and runs of spaces
// included). An empty text stays empty, which shows no tooltip.

#include <QString>

namespace zorvan::panel {

QString plainToolTip(const QString& text);

}  // namespace zorvan::panel
