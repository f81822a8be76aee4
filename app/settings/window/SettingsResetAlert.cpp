#include "app/settings/window/SettingsResetAlert.h"

#include "app/settings/logic/PlainText.h"
#include "app/settings/panes/PaneText.h"

namespace zorvan::settings {

SettingsResetAlert::SettingsResetAlert(contracts::AppLanguage language, QWidget* parent)
    : QMessageBox(parent) {
  setObjectName(QStringLiteral("settings-reset-alert"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::WindowModal);
  setIcon(QMessageBox::Warning);
  setTextFormat(Qt::PlainText);
  m_cancel = addButton(QString(), QMessageBox::RejectRole);
  m_cancel->setObjectName(QStringLiteral("settings-reset-cancel"));
  m_reset = addButton(QString(), QMessageBox::DestructiveRole);
  m_reset->setObjectName(QStringLiteral("settings-reset-confirm"));
  setEscapeButton(m_cancel);
  setDefaultButton(m_cancel);
  connect(this, &QMessageBox::buttonClicked, this, [this](QAbstractButton* button) {
    if (button == m_reset) emit confirmed();
  });
  retranslate(language);
}

void SettingsResetAlert::retranslate(contracts::AppLanguage language) {
  const PaneText text(language);
  const QString title = text.settings("reinitializeDataConfirmTitle");
  setWindowTitle(title);
  setText(title);
  setInformativeText(text.audit("clear_hint"));
  const QString cancel = text.audit("cancel");
  m_cancel->setText(withoutMnemonic(cancel));
  m_cancel->setAccessibleName(cancel);
  const QString reset = text.settings("reinitializeDataConfirmButton");
  m_reset->setText(withoutMnemonic(reset));
  m_reset->setAccessibleName(reset);
}

}  // namespace zorvan::settings
