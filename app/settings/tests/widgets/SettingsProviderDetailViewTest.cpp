#include <QAbstractButton>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <optional>
#include <string>

#include "app/panel/InspectionListView.h"
#include "app/panel/MainPanelView.h"
#include "app/panel/SwitchButton.h"
#include "app/settings/logic/SettingsSidebarModel.h"
#include "app/settings/panes/SettingsProviderDetailView.h"
#include "app/settings/testing/MemorySidebarScanState.h"
#include "app/settings/tests/widgets/PaneTestSupport.h"

namespace zorvan::settings::testing {
namespace {

class ProviderPaneTest : public PaneTest {
 protected:
  SettingsProviderDetailView& view(QWidget& content) {
    auto* found = dynamic_cast<SettingsProviderDetailView*>(&content);
    EXPECT_NE(found, nullptr);
    return *found;
  }
};

TEST_F(ProviderPaneTest, SwitchHidesTheCheckInSidebarAndPanel) {
  started();
  shell::ProviderSettingsStore& store = model().providerSettings();
  MemorySidebarScanState scan;
  SettingsSidebarModel sidebar(store, scan, m_fakes.localization);
  const std::unique_ptr<panel::MainPanelView> panel =
      panel::MainPanelView::create(model(), panel::PanelTab::overview);
  panel->show();
  const auto sidebarEnabled = [&] {
    return sidebar.index(sidebar.rowOf(SettingsPane::provider(QStringLiteral("privacy"))))
        .data(SettingsSidebarModel::IsEnabledRole)
        .toBool();
  };
  const auto tabShown = [&] {
    return panel->findChild<QAbstractButton*>(QStringLiteral("tab-access")) != nullptr;
  };

  const std::unique_ptr<QWidget> content = show(SettingsPane::provider(QStringLiteral("privacy")));
  panel::SwitchButton* toggle = view(*content).showSwitch();
  EXPECT_EQ(toggle->text(), shell::toQString(contracts::AuditStrings::text(
                                "show", contracts::AppLanguage::english)));
  ASSERT_TRUE(toggle->isChecked());
  ASSERT_TRUE(sidebarEnabled());
  ASSERT_TRUE(tabShown());

  // Assistive technology toggles without a click.
  toggle->toggle();
  EXPECT_TRUE(store.hidden().contains(QStringLiteral("privacy")));
  EXPECT_FALSE(sidebarEnabled());
  EXPECT_FALSE(tabShown());
  toggle->click();
  EXPECT_FALSE(store.hidden().contains(QStringLiteral("privacy")));
  EXPECT_TRUE(sidebarEnabled());
  EXPECT_TRUE(tabShown());

  // Hidden elsewhere, the switch follows.
  store.setEnabled(QStringLiteral("privacy"), false);
  EXPECT_FALSE(toggle->isChecked());
}

TEST_F(ProviderPaneTest, TheLastShownCheckCannotBeHidden) {
  shell::ProviderSettingsStore& store = model().providerSettings();
  for (const QString& id : shell::defaultProviderIds()) {
    if (id != QStringLiteral("disk")) store.setEnabled(id, false);
  }
  const std::set<QString> hidden = store.hidden();
  ASSERT_EQ(hidden.size(), 7u);
  const std::unique_ptr<QWidget> content = show(SettingsPane::provider(QStringLiteral("disk")));
  panel::SwitchButton* toggle = view(*content).showSwitch();
  toggle->click();
  EXPECT_EQ(store.hidden(), hidden);
  EXPECT_TRUE(toggle->isChecked());
}

TEST_F(ProviderPaneTest, EachCheckGetsAFreshListOfItsOwn) {
  started();
  const std::unique_ptr<QWidget> first = show(SettingsPane::provider(QStringLiteral("profiles")));
  panel::InspectionListView* list = view(*first).list();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->list().categories(), QStringList{QStringLiteral("profiles")});
  EXPECT_FALSE(list->list().selected().has_value());
  auto* search = list->findChild<QLineEdit*>(QStringLiteral("filter-results"));
  ASSERT_NE(search, nullptr);
  search->setText(QStringLiteral("wifi"));

  const std::unique_ptr<QWidget> other = show(SettingsPane::provider(QStringLiteral("agents")));
  EXPECT_EQ(view(*other).list()->list().categories(), QStringList{QStringLiteral("agents")});
  const std::unique_ptr<QWidget> back = show(SettingsPane::provider(QStringLiteral("profiles")));
  EXPECT_TRUE(view(*back)
                  .list()
                  ->findChild<QLineEdit*>(QStringLiteral("filter-results"))
                  ->text()
                  .isEmpty());

  // A check the catalog does not know gets the general pane.
  const std::unique_ptr<QWidget> unknown = show(SettingsPane::provider(QStringLiteral("nope")));
  EXPECT_EQ(unknown->objectName(), QStringLiteral("settings-general"));
}

TEST_F(ProviderPaneTest, AScanKeepsTheListsCurrentCard) {
  using shell::testing::probe;
  using shell::testing::result;
  using shell::testing::row;
  started(result({probe("agents", {row("agents", "launchAgent", "Beta", "b2"),
                                   row("agents", "launchAgent", "Gamma", "c3")})}));
  const std::unique_ptr<QWidget> content = show(SettingsPane::provider(QStringLiteral("agents")));
  panel::InspectionListView* list = view(*content).list();
  QListView* rows = list->rowsView();
  const auto currentCard = [&]() -> std::optional<std::string> {
    const QModelIndex current = rows->currentIndex();
    if (!current.isValid()) return std::nullopt;
    const panel::ListItem& item = list->items().item(current.row());
    if (item.kind != panel::ItemKind::card) return std::nullopt;
    return item.row->id;
  };
  int gamma = -1;
  for (int index = 0; index < list->items().rowCount(); ++index) {
    const panel::ListItem& item = list->items().item(index);
    if (item.kind == panel::ItemKind::card && item.row->id == "c3") gamma = index;
  }
  ASSERT_GE(gamma, 0);
  rows->selectionModel()->setCurrentIndex(list->items().index(gamma),
                                          QItemSelectionModel::NoUpdate);
  ASSERT_EQ(currentCard(), "c3");

  // The view model replaces its snapshot before it announces it; a card listed above moves the
  // current one down a row.
  model().runScan({}, "manual");
  ASSERT_TRUE(m_backend->completeScan(
      result({probe("agents", {row("agents", "launchAgent", "Alpha", "a1"),
                               row("agents", "launchAgent", "Beta", "b2"),
                               row("agents", "launchAgent", "Gamma", "c3")})},
             2)));
  EXPECT_EQ(rows->currentIndex().row(), gamma + 1);
  EXPECT_EQ(currentCard(), "c3");
}

}  // namespace
}  // namespace zorvan::settings::testing
