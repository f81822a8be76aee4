#pragma once

// A link: a flat push button whose text is drawn in the palette's link colour, with a pointing
// hand cursor. Its text is shown literally ("&" is not a mnemonic) and is its accessible name.

#include <QPushButton>

namespace zorvan::panel {

class LinkButton final : public QPushButton {
  Q_OBJECT

 public:
  explicit LinkButton(const QString& text = {}, QWidget* parent = nullptr);

  void setLinkText(const QString& text);
  QString linkText() const { return m_text; }

 private:
  QString m_text;
};

// `text` for a button or menu item: "&" doubled, so it shows as written.
QString literalMnemonicText(QString text);

}  // namespace zorvan::panel
