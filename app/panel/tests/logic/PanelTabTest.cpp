#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "app/panel/logic/PanelTab.h"
#include "app/panel/tests/PanelTestSupport.h"
#include "app/shell/testing/MemoryPreferences.h"

namespace zorvan::panel {
namespace {

using Tabs = std::vector<PanelTab>;

struct TabsCase {
  const char* name;
  QStringList order;  // empty: the default order
  std::set<QString> hidden;
  Tabs tabs;
  bool compact;
};

TEST(PanelTabs, FollowTheUsersOrderAndHiddenChecks) {
  using enum PanelTab;
  const std::vector<TabsCase> cases = {
      {"default", {}, {}, {overview, policies, access, activity, security, history}, true},
      {"disk first puts security second",
       {"disk", "profiles", "privacy", "extensions", "certificates", "agents", "preferences",
        "history"},
       {},
       {overview, security, policies, access, activity, history},
       true},
      {"history before the others keeps the case order out of the bar",
       {"history", "privacy", "profiles", "extensions", "certificates", "disk", "agents",
        "preferences"},
       {},
       {overview, history, access, policies, activity, security},
       true},
      {"a group stays while one of its checks shows",
       {},
       {"profiles", "privacy", "agents", "extensions", "certificates"},
       {overview, security, policies, history},
       true},
      {"three tabs are wide",
       {},
       {"profiles", "preferences", "privacy", "agents", "extensions", "history"},
       {overview, security},
       false},
      {"all hidden leaves the overview alone, wide",
       {},
       {"profiles", "privacy", "extensions", "certificates", "disk", "agents", "preferences",
        "history"},
       {overview},
       false},
  };
  for (const TabsCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell::MemoryPreferences preferences;
    shell::ProviderSettingsStore store(preferences);
    if (!c.order.isEmpty()) {
      ASSERT_TRUE(store.setOrder(c.order));
    }
    store.setHidden(c.hidden);
    const QStringList visible = visibleProviderIds(
        store, shell::providerCatalog(shell::defaultProviderIds(), shell::defaultProviderIcons()));
    for (const QString& id : visible) EXPECT_FALSE(c.hidden.contains(id)) << id.toStdString();
    const Tabs tabs = panelTabs(visible);
    EXPECT_EQ(tabs, c.tabs);
    const PanelTabsLayout layout = panelTabsLayout(tabs.size());
    EXPECT_EQ(layout.compact, c.compact);
    EXPECT_EQ(layout,
              c.compact ? (PanelTabsLayout{true, 52, 42}) : (PanelTabsLayout{false, 36, 28}));
  }
}

TEST(PanelTabs, AlphabeticalSortingOrdersTheTabsByDisplayName) {
  shell::MemoryPreferences preferences;
  shell::ProviderSettingsStore store(preferences);
  store.setProvidersSortedAlphabetically(true);
  const QStringList visible = visibleProviderIds(
      store,
      shell::providerCatalog(shell::defaultProviderIds(), shell::defaultProviderIcons(),
                             contracts::AuditStrings::values(), contracts::AppLanguage::english));
  ASSERT_EQ(visible.size(), 8);
  EXPECT_NE(visible, shell::defaultProviderIds());
  EXPECT_EQ(panelTabs(visible).front(), PanelTab::overview);
  EXPECT_EQ(panelTabs(visible).size(), 6u);
}

TEST(PanelTabs, ChecksMapToTheirTabAndTheListCategories) {
  const QStringList visible = {"disk",         "profiles", "privacy",
                               "certificates", "mystery",  "preferences"};
  EXPECT_EQ(checksOfTab(PanelTab::security, visible), (QStringList{"disk", "certificates"}));
  EXPECT_EQ(checksOfTab(PanelTab::policies, visible), (QStringList{"profiles", "preferences"}));
  EXPECT_EQ(checksOfTab(PanelTab::overview, visible), QStringList{});
  EXPECT_EQ(tabForProvider(u"mystery"), PanelTab::overview);
  EXPECT_EQ(panelTabs({"mystery"}), Tabs{PanelTab::overview});
  for (PanelTab tab : kPanelTabs) {
    const std::string_view raw = rawValue(tab);
    EXPECT_EQ(panelTabFromRaw(QString::fromLatin1(raw.data(), qsizetype(raw.size()))), tab);
    EXPECT_EQ(tabObjectName(tab), "tab-" + QString::fromLatin1(raw.data(), qsizetype(raw.size())));
  }
  EXPECT_EQ(panelTabFromRaw(u"Overview"), std::nullopt);
  EXPECT_EQ(caseIndex(PanelTab::history), 5);
}

}  // namespace
}  // namespace zorvan::panel
