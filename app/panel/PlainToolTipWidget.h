#pragma once

// Gives a control a tooltip of outside or translated text. The tooltip shows the text as written
// (plainToolTip(): escaped rich text, so "<" and "&" never turn into markup), and the accessible
// description is the same text, plain: without one Qt hands the tooltip's markup ("<p>...</p>")
// to a screen reader. An empty text removes both. Every control with a tooltip of the panel and
// the settings window sets it here.

#include <QString>

class QWidget;

namespace zorvan::panel {

void setPlainToolTip(QWidget& widget, const QString& text);

}  // namespace zorvan::panel
