#include "app/panel/logic/MainPanelState.h"

#include <algorithm>

namespace zorvan::panel {

namespace {

bool contains(const std::vector<PanelTab>& tabs, PanelTab tab) {
  return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

}  // namespace

bool MainPanelState::select(PanelTab tab, std::optional<QString> focus,
                            const std::vector<PanelTab>& tabs) {
  if (!contains(tabs, tab)) return false;
  m_selected = tab;
  m_focus = std::move(focus);
  ++m_revision;
  m_logger->event("panel.tab", {{"section", caseIndex(tab)}});
  return true;
}

bool MainPanelState::openProvider(const QString& check, const std::vector<PanelTab>& tabs) {
  if (check == u"security") return select(PanelTab::security, std::nullopt, tabs);
  return select(tabForProvider(check), check, tabs);
}

bool MainPanelState::followTabs(const std::vector<PanelTab>& tabs) {
  if (contains(tabs, m_selected)) return false;
  m_selected = PanelTab::overview;
  return true;
}

}  // namespace zorvan::panel
