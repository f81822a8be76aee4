#include "app/settings/window/SettingsResetAlert.h"

#include "app/settings/logic/PlainText.h"
#include "app/shell/QtText.h"
#include "app/shell/SettingsStrings.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {
namespace {

QString auditText(std::string_view key, contracts::AppLanguage language) {
  return shell::toQString(contracts::AuditStrings::text(key, language));
}

}  // namespace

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
  const QString title = shell::SettingsStrings::text("reinitializeDataConfirmTitle", language);
  setWindowTitle(title);
  setText(title);
  setInformativeText(auditText("clear_hint", language));
  m_cancel->setText(withoutMnemonic(auditText("cancel", language)));
  m_cancel->setAccessibleName(auditText("cancel", language));
  const QString reset = shell::SettingsStrings::text("reinitializeDataConfirmButton", language);
  m_reset->setText(withoutMnemonic(reset));
  m_reset->setAccessibleName(reset);
}

}  // namespace zorvan::settings
