#include "app/panel/logic/PanelTab.h"

#include <algorithm>

namespace zorvan::panel {

namespace {

struct TabFacts {
  PanelTab tab;
  std::string_view raw;
  const char16_t* symbol;
  std::string_view textKey;
};

constexpr std::array<TabFacts, 6> kTabFacts = {{
    {PanelTab::overview, "overview", u"square.grid.2x2.fill", "tabOverview"},
    {PanelTab::policies, "policies", u"doc.text", "tabPolicies"},
    {PanelTab::access, "access", u"hand.raised", "tabAccess"},
    {PanelTab::activity, "activity", u"waveform.path.ecg", "tabActivity"},
    {PanelTab::security, "security", u"lock.shield", "tabSecurity"},
    {PanelTab::history, "history", u"clock.arrow.circlepath", "tabHistory"},
}};

struct CheckTab {
  const char16_t* check;
  PanelTab tab;
};

constexpr std::array<CheckTab, 8> kTabOfCheck = {{
    {u"profiles", PanelTab::policies},
    {u"preferences", PanelTab::policies},
    {u"privacy", PanelTab::access},
    {u"agents", PanelTab::activity},
    {u"extensions", PanelTab::activity},
    {u"certificates", PanelTab::security},
    {u"disk", PanelTab::security},
    {u"history", PanelTab::history},
}};

const TabFacts& factsOf(PanelTab tab) { return kTabFacts[static_cast<std::size_t>(tab)]; }

}  // namespace

std::string_view rawValue(PanelTab tab) { return factsOf(tab).raw; }

std::optional<PanelTab> panelTabFromRaw(QStringView raw) {
  for (const TabFacts& facts : kTabFacts) {
    if (raw == QLatin1String(facts.raw.data(), static_cast<qsizetype>(facts.raw.size())))
      return facts.tab;
  }
  return std::nullopt;
}

QString tabSymbol(PanelTab tab) { return QString::fromUtf16(factsOf(tab).symbol); }

std::string_view tabTextKey(PanelTab tab) { return factsOf(tab).textKey; }

QString tabObjectName(PanelTab tab) {
  const std::string_view raw = rawValue(tab);
  return QStringLiteral("tab-") +
         QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
}

int caseIndex(PanelTab tab) { return static_cast<int>(tab); }

PanelTab tabForProvider(QStringView check) {
  for (const CheckTab& entry : kTabOfCheck) {
    if (check == QStringView(entry.check)) return entry.tab;
  }
  return PanelTab::overview;
}

QStringList visibleProviderIds(const shell::ProviderSettingsStore& store,
                               const std::vector<shell::Provider>& catalog) {
  QStringList ids;
  for (const shell::Provider& provider : store.orderedProviders(catalog)) {
    if (!store.hidden().contains(provider.id)) ids.append(provider.id);
  }
  return ids;
}

std::vector<PanelTab> panelTabs(const QStringList& visibleIds) {
  std::vector<PanelTab> tabs{PanelTab::overview};
  for (const QString& id : visibleIds) {
    const PanelTab tab = tabForProvider(id);
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) tabs.push_back(tab);
  }
  return tabs;
}

QStringList checksOfTab(PanelTab tab, const QStringList& visibleIds) {
  QStringList checks;
  for (const QString& id : visibleIds) {
    if (tab != PanelTab::overview && tabForProvider(id) == tab) checks.append(id);
  }
  return checks;
}

PanelTabsLayout panelTabsLayout(std::size_t tabCount) {
  if (tabCount > 3) return {true, 52, 42};
  return {false, 36, 28};
}

}  // namespace zorvan::panel
