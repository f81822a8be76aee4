#pragma once

// The main panel's own state: the selected tab, the check handed to the next list as its chosen
// type (the focus), and the list's revision, which grows with every selection so that each one,
// a second tap on the selected tab included, starts a fresh list.
//
// select() ignores a tab that is not in the bar (no change, no log); otherwise it takes the tab
// and the focus (an absent focus included), grows the revision and logs "panel.tab" with
// "section" = the tab's case index. openProvider() selects the security tab without a focus for
// "security", else the check's tab with the check as focus. followTabs() is the fallback when the
// bar changes: a selected tab that left the bar gives way to the overview, keeping focus and
// revision, without a log.
//
// Main thread only; the logger must outlive the state.

#include <QString>
#include <optional>
#include <vector>

#include "app/panel/logic/PanelTab.h"
#include "contracts/AppLogger.h"

namespace zorvan::panel {

class MainPanelState {
 public:
  MainPanelState(PanelTab initial, contracts::AppLogger& logger)
      : m_selected(initial), m_logger(&logger) {}

  PanelTab selected() const { return m_selected; }
  const std::optional<QString>& focusCategory() const { return m_focus; }
  int revision() const { return m_revision; }

  // Whether the tab was taken.
  bool select(PanelTab tab, std::optional<QString> focus, const std::vector<PanelTab>& tabs);
  bool openProvider(const QString& check, const std::vector<PanelTab>& tabs);
  // Whether the selection fell back to the overview.
  bool followTabs(const std::vector<PanelTab>& tabs);

 private:
  PanelTab m_selected;
  std::optional<QString> m_focus;
  int m_revision = 0;
  contracts::AppLogger* m_logger;
};

}  // namespace zorvan::panel
