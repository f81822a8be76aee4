#pragma once

// The panes' two text tables in one language: the application's own (SettingsStrings: the
// language, else English, else the key) and the audit table (the translation, else the key).

#include <QString>
#include <string_view>

#include "app/shell/text/QtText.h"
#include "app/shell/text/SettingsStrings.h"
#include "contracts/AuditStrings.h"

namespace zorvan::settings {

class PaneText {
 public:
  explicit PaneText(contracts::AppLanguage language) : m_language(language) {}

  contracts::AppLanguage language() const { return m_language; }
  QString settings(std::string_view key) const {
    return shell::SettingsStrings::text(key, m_language);
  }
  QString audit(std::string_view key) const {
    return shell::toQString(contracts::AuditStrings::text(key, m_language));
  }

 private:
  contracts::AppLanguage m_language;
};

}  // namespace zorvan::settings
