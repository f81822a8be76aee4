#include "app/panel/logic/PanelText.h"

#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/text/DisplayLabels.h"
#include "app/shell/text/QtText.h"

namespace zorvan::panel {

PanelText PanelText::current() {
  return PanelText(contracts::AuditStrings::values(),
                   shell::LocalizationManager::shared().language());
}

QString PanelText::text(std::string_view key) const {
  return shell::toQString(contracts::AuditStrings::text(*m_table, key, m_language));
}

QString PanelText::sourceLabel(std::string_view key) const {
  return shell::sourceDisplayLabel(key, *m_table, m_language);
}

QString PanelText::valueLabel(std::string_view value) const {
  return shell::valueDisplayLabel(value, *m_table, m_language);
}

}  // namespace zorvan::panel
