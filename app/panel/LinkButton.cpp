#include "app/panel/LinkButton.h"

namespace zorvan::panel {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // A link has no bevel: only its text, in the link colour of whichever palette is set.
  setStyleSheet(
      QStringLiteral("QPushButton { border: none; padding: 0px; color: palette(link); "
                     "text-align: left; background: transparent; }"));
  setLinkText(text);
}

void LinkButton::setLinkText(const QString& text) {
  m_text = text;
  setText(literalMnemonicText(text));
  setAccessibleName(text);
}

QString literalMnemonicText(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

}  // namespace zorvan::panel
