#pragma once

// The main panel's tabs: one per group of checks, always headed by the overview.
//
// A tab's raw value names it ("overview", "policies", "access", "activity", "security",
// "history"); its position in that case order is the "section" metric of "panel.tab", whatever
// place the tab has in the bar. Checks map to tabs by kTabOfCheck; an unknown check maps to the
// overview, which never adds a tab of its own.
//
// Pure functions; visibleProviderIds() reads the store and so belongs to the main thread.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "app/shell/preferences/Provider.h"
#include "app/shell/preferences/ProviderSettingsStore.h"

namespace zorvan::panel {

enum class PanelTab { overview, policies, access, activity, security, history };

inline constexpr std::array<PanelTab, 6> kPanelTabs = {PanelTab::overview, PanelTab::policies,
                                                       PanelTab::access,   PanelTab::activity,
                                                       PanelTab::security, PanelTab::history};

std::string_view rawValue(PanelTab tab);
std::optional<PanelTab> panelTabFromRaw(QStringView raw);
// Its symbol name and the key of its text (label, accessible name and tooltip at once).
QString tabSymbol(PanelTab tab);
std::string_view tabTextKey(PanelTab tab);
// "tab-" followed by the raw value.
QString tabObjectName(PanelTab tab);
// The position in the case order: overview 0 … history 5.
int caseIndex(PanelTab tab);

PanelTab tabForProvider(QStringView check);

// The checks the user shows, in display order (the store's alphabetical or own order).
QStringList visibleProviderIds(const shell::ProviderSettingsStore& store,
                               const std::vector<shell::Provider>& catalog);
// Overview, then each visible check's tab at its first appearance.
std::vector<PanelTab> panelTabs(const QStringList& visibleIds);
// The visible checks of `tab`, in order: the categories its list shows.
QStringList checksOfTab(PanelTab tab, const QStringList& visibleIds);

// The bar's layout: compact (symbol above text) for more than three tabs.
struct PanelTabsLayout {
  bool compact = false;
  int barHeight = 36;
  int buttonHeight = 28;

  friend bool operator==(const PanelTabsLayout&, const PanelTabsLayout&) = default;
};
PanelTabsLayout panelTabsLayout(std::size_t tabCount);

}  // namespace zorvan::panel
