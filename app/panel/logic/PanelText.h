#pragma once

// The panel's texts in one interface language: the audit string table's texts and the display
// labels of raw finding words. A small value holding a pointer to the table, so the table must
// outlive it; the shipped table (AuditStrings::values()) lives for the whole process.
//
// current() reads LocalizationManager::shared() and so belongs to the main thread; every other
// member is pure and may run on any thread.

#include <QString>
#include <string_view>

#include "contracts/AppLanguage.h"
#include "contracts/AuditStrings.h"

namespace zorvan::panel {

class PanelText {
 public:
  PanelText(const contracts::AuditTable& table, contracts::AppLanguage language)
      : m_table(&table), m_language(language) {}

  // The shipped table in the current interface language.
  static PanelText current();

  // The key's text; the key itself when the table has none.
  QString text(std::string_view key) const;
  // sourceDisplayLabel() and valueDisplayLabel() of the shell, in this table and language.
  QString sourceLabel(std::string_view key) const;
  QString valueLabel(std::string_view value) const;

  const contracts::AuditTable& table() const { return *m_table; }
  contracts::AppLanguage language() const { return m_language; }

 private:
  const contracts::AuditTable* m_table;
  contracts::AppLanguage m_language;
};

}  // namespace zorvan::panel
