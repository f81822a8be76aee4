#pragma once

// The confirmation before the detection data is reset: a window-modal message box titled with
// the application text "reinitializeDataConfirmTitle", explaining with the audit text
// "clear_hint", with two buttons in this order: the audit text "cancel" (also Escape and closing
// the box), which does nothing else, and the destructive application text
// "reinitializeDataConfirmButton", which emits confirmed() once.
//
// The box deletes itself once it is dismissed either way. retranslate() redraws every text in
// another language while it is shown.
//
// Main thread only.

#include <QMessageBox>
#include <QPushButton>

#include "contracts/AppLanguage.h"

namespace zorvan::settings {

class SettingsResetAlert final : public QMessageBox {
  Q_OBJECT

 public:
  SettingsResetAlert(contracts::AppLanguage language, QWidget* parent);

  QPushButton* cancelButton() const { return m_cancel; }
  QPushButton* resetButton() const { return m_reset; }
  void retranslate(contracts::AppLanguage language);

 signals:
  void confirmed();

 private:
  QPushButton* m_cancel;
  QPushButton* m_reset;
};

}  // namespace zorvan::settings
