#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "app/panel/logic/PlainToolTip.h"
#include "app/settings/SettingsSidebarView.h"
#include "app/settings/tests/widgets/SidebarDrag.h"
#include "app/settings/tests/widgets/SidebarTestWindow.h"
#include "app/settings/tests/widgets/WidgetTestSupport.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::settings {
namespace {

using testing::dragAndDrop;
using testing::hiding;
using testing::SidebarWindow;

const QStringList kDefault = shell::defaultProviderIds();

QString provider(const QString& id) { return "settings-provider-" + id; }

// A point that drops before check `offset`, or after the last check for the count.
QPoint dropPoint(const SidebarWindow& w, int offset) {
  const QStringList shown = w.model().shownProviderIds();
  if (offset < shown.size()) return w.rect(provider(shown[offset])).topLeft() + QPoint(20, 3);
  return w.rect(provider(shown.last())).bottomLeft() + QPoint(20, -3);
}

QStringList highlighted(const SidebarWindow& w) {
  QStringList ids;
  for (const QModelIndex& index : w.list().selectionModel()->selectedIndexes()) {
    ids.append(index.data(SettingsSidebarModel::IdentifierRole).toString());
  }
  return ids;
}

TEST(SettingsSidebarView, EveryVisibleControlIsNamedAndSwitchesActOnToggled) {
  for (const contracts::AppLanguage language :
       {contracts::AppLanguage::english, contracts::AppLanguage::japanese}) {
    SidebarWindow w;
    w.parts.l10n.publishLanguage(language);
    ASSERT_TRUE(w.showActive());
    ASSERT_TRUE(w.model().moveProviderRows({0}, 2));  // the banner
    w.view->searchField()->setText("zzz");            // the clear button and Clear Filters
    ASSERT_NE(w.view->clearFiltersButton(), nullptr);
    ASSERT_NE(w.view->banner(), nullptr);
    EXPECT_EQ(testing::unnamedControls(w.window), QStringList()) << language.rawValue();
    EXPECT_EQ(w.view->searchField()->lineEdit()->placeholderText(),
              shell::SettingsStrings::text("searchSettings", language));
    EXPECT_EQ(w.view->banner()->undoButton()->accessibleName(),
              shell::SettingsStrings::text("undo", language));
  }

  SidebarWindow w;
  SettingsSidebarSortToggle& toggle = *w.view->sortToggle();
  EXPECT_FALSE(toggle.restoreAction()->isEnabled());
  toggle.sortButton()->toggle();  // as assistive technology toggles it
  EXPECT_TRUE(w.parts.store.providersSortedAlphabetically());
  EXPECT_EQ(toggle.sortButton()->tintColor(), w.window.palette().color(QPalette::Highlight));
  EXPECT_EQ(toggle.sortButton()->toolTip(),
            panel::plainToolTip(
                "Sorted alphabetically (enabled first) — click to use your custom order"));
  toggle.enabledOnlyAction()->toggle();
  EXPECT_TRUE(w.parts.store.providersEnabledOnly());
  EXPECT_EQ(toggle.menuButton()->tintColor(), w.window.palette().color(QPalette::Highlight));
  w.parts.store.setProvidersSortedAlphabetically(false);
  EXPECT_FALSE(toggle.sortButton()->isChecked());
}

TEST(SettingsSidebarView, TypingFiltersAndClearFiltersResetsQueryAndSwitch) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  QSignalSpy panes(&w.selection, &SettingsSelection::paneChanged);
  QLineEdit* field = w.view->searchField()->lineEdit();
  QTest::keyClicks(field, "priv");
  EXPECT_EQ(w.model().query(), "priv");
  EXPECT_EQ(w.model().shownProviderIds(), QStringList{"privacy"});
  EXPECT_GE(w.model().rowOf(QStringLiteral("settings-pane-privacy")), 0);
  EXPECT_TRUE(w.view->searchField()->clearButton()->isVisible());

  field->setText("   ");  // spaces count for the clear button, not for the filter
  EXPECT_TRUE(w.view->searchField()->clearButton()->isVisible());
  EXPECT_EQ(w.model().shownProviderIds(), kDefault);
  QTest::mouseClick(w.view->searchField()->clearButton(), Qt::LeftButton);
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(w.view->searchField()->clearButton()->isVisible());

  w.parts.store.setProvidersEnabledOnly(true);
  QTest::keyClicks(field, "zzz");
  QPushButton* clear = w.view->clearFiltersButton();
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->isVisible());
  EXPECT_EQ(clear->text(), "Clear Filters");
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(field->text(), "");
  EXPECT_FALSE(w.parts.store.providersEnabledOnly());
  QApplication::processEvents();
  EXPECT_EQ(w.view->clearFiltersButton(), nullptr);
  EXPECT_EQ(panes.count(), 0);  // filtering never selects
}

TEST(SettingsSidebarView, SelectionFollowsRowsBothWaysAndSurvivesFilteringAndMoves) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  EXPECT_EQ(highlighted(w), QStringList{"settings-pane-general"});
  QTest::mouseClick(w.list().viewport(), Qt::LeftButton, {},
                    w.rect("settings-pane-updates").center());
  EXPECT_EQ(w.selection.pane(), SettingsPane::updates());

  w.selection.select(SettingsPane::provider("disk"));  // from elsewhere, e.g. the window's show
  EXPECT_EQ(highlighted(w), QStringList{provider("disk")});
  for (const Qt::KeyboardModifiers modifiers :
       {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
    const QString clicked =
        modifiers ? provider("disk") : QStringLiteral("settings-sidebar-checks");
    QTest::mouseClick(w.list().viewport(), Qt::LeftButton, modifiers, w.rect(clicked).center());
    EXPECT_EQ(highlighted(w), QStringList{provider("disk")}) << clicked.toStdString();
  }

  QSignalSpy panes(&w.selection, &SettingsSelection::paneChanged);
  w.view->searchField()->setText("general");
  EXPECT_EQ(highlighted(w), QStringList());
  EXPECT_EQ(w.selection.pane(), SettingsPane::provider("disk"));
  w.view->searchField()->setText("");
  EXPECT_EQ(highlighted(w), QStringList{provider("disk")});
  ASSERT_TRUE(w.model().moveProviderRows({4}, 0));
  EXPECT_EQ(highlighted(w), QStringList{provider("disk")});
  EXPECT_EQ(w.model().rowOf(QString(provider("disk"))), w.model().checksHeaderRow() + 1);
  EXPECT_EQ(panes.count(), 0);
}

TEST(SettingsSidebarView, AssistiveTechnologySelectsARowAsAClickDoes) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&w.list());
  ASSERT_NE(list, nullptr);
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  const auto runAction = [&](const QString& identifier) {
    QAccessibleInterface* cell = table->cellAt(w.index(identifier).row(), 0);
    ASSERT_NE(cell, nullptr);
    QAccessibleActionInterface* actions = cell->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_FALSE(actions->actionNames().isEmpty());
    actions->doAction(actions->actionNames().first());
  };

  // The row's action.
  runAction(QStringLiteral("settings-pane-updates"));
  EXPECT_EQ(w.selection.pane(), SettingsPane::updates());
  EXPECT_EQ(highlighted(w), QStringList{"settings-pane-updates"});
  // The list's selection.
  EXPECT_TRUE(table->selectRow(w.index(provider("disk")).row()));
  EXPECT_EQ(w.selection.pane(), SettingsPane::provider("disk"));
  EXPECT_EQ(highlighted(w), QStringList{provider("disk")});
  // The selected row's action, like a click on it, keeps it; the header's selects nothing.
  runAction(provider("disk"));
  table->selectRow(w.index(QStringLiteral("settings-sidebar-checks")).row());
  EXPECT_EQ(w.selection.pane(), SettingsPane::provider("disk"));
  EXPECT_EQ(highlighted(w), QStringList{provider("disk")});
  EXPECT_EQ(w.selection.backStack(),
            (std::vector<SettingsPane>{SettingsPane::general(), SettingsPane::updates()}));
}

TEST(SettingsSidebarView, KeyboardStepsOverTheHeaderAndTabReachesTheSearchField) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  w.list().setFocus();
  QTest::keyClick(&w.list(), Qt::Key_Down);
  EXPECT_EQ(w.selection.pane(), SettingsPane::appearance());
  QTest::keyClick(&w.list(), Qt::Key_Up);
  EXPECT_EQ(w.selection.pane(), SettingsPane::general());
  w.selection.select(SettingsPane::about());
  QTest::keyClick(&w.list(), Qt::Key_Down);
  EXPECT_EQ(w.selection.pane(), SettingsPane::provider("profiles"));
  QTest::keyClick(&w.list(), Qt::Key_Up);
  EXPECT_EQ(w.selection.pane(), SettingsPane::about());

  QTest::keyClick(&w.list(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w.view->searchField()->lineEdit());
}

TEST(SettingsSidebarView, ContextMenuDisablesAndEnablesUnlessTheLastKnownCheckWouldHide) {
  struct Case {
    const char* name;
    QStringList hidden;
    bool hides;
  };
  const QStringList othersOfDisk = QStringList(kDefault).filter(QRegularExpression("^(?!disk)"));
  for (const Case& c : std::vector<Case>{
           {"nothing hidden", {}, true},
           {"seven known hidden", othersOfDisk, false},
           {"seven unknown hidden", {"a", "b", "c", "d", "e", "f", "g"}, true},
       }) {
    SidebarWindow w(hiding(c.hidden));
    std::unique_ptr<QMenu> menu(w.list().contextMenuFor(w.index(provider("disk")), nullptr));
    ASSERT_NE(menu, nullptr) << c.name;
    ASSERT_EQ(menu->actions().size(), 1) << c.name;
    EXPECT_EQ(menu->actions()[0]->text(), "Disable") << c.name;
    menu->actions()[0]->trigger();
    EXPECT_EQ(w.parts.store.hidden().contains("disk"), c.hides) << c.name;
    EXPECT_EQ(w.index(provider("disk")).data(Qt::AccessibleTextRole).toString(),
              c.hides ? "Disk and device \u2014 Disabled" : "Disk and device")
        << c.name;
  }

  // The keyboard's menu key on the current check; then Enable shows it again.
  SidebarWindow w(hiding({"disk"}));
  ASSERT_TRUE(w.showActive());
  w.list().setFocus();
  w.list().setCurrentIndex(w.index(provider("disk")));
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint(), Qt::NoModifier);
  QCoreApplication::sendEvent(w.list().viewport(), &key);
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->actions()[0]->text(), "Enable");
  popup->actions()[0]->trigger();
  popup->close();
  EXPECT_FALSE(w.parts.store.hidden().contains("disk"));
  EXPECT_EQ(w.list().contextMenuFor(w.index("settings-pane-general"), nullptr), nullptr);
}

TEST(SettingsSidebarView, DropsMoveChecksInTheBeforeMoveConvention) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  {  // Hovering shows where the checks would go.
    ProviderRowsMimeData data(&w.list(), kDefault, {0});
    QDragEnterEvent enter(dropPoint(w, 3), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list().viewport(), &enter);
    QDragMoveEvent move(dropPoint(w, 3), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.list().viewport(), &move);
    EXPECT_EQ(w.list().shownDropOffset(), 3);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(w.list().viewport(), &leave);
    EXPECT_EQ(w.list().shownDropOffset(), std::nullopt);
  }
  // The upper half of the fourth check drops before it: offset 3.
  EXPECT_TRUE(dragAndDrop(w.list(), kDefault, {0}, dropPoint(w, 3)));
  const QStringList moved{"privacy", "extensions", "profiles",    "certificates",
                          "disk",    "agents",     "preferences", "history"};
  EXPECT_EQ(w.parts.store.order(), moved);
  EXPECT_NE(w.view->banner(), nullptr);
  EXPECT_EQ(w.stack.count(), 1);

  // After the last check.
  EXPECT_TRUE(dragAndDrop(w.list(), moved, {0}, dropPoint(w, 8)));
  EXPECT_EQ(w.parts.store.order().last(), "privacy");
  // Onto the header: before the first check.
  EXPECT_TRUE(dragAndDrop(w.list(), w.parts.store.order(), {7},
                          w.rect("settings-sidebar-checks").center()));
  EXPECT_EQ(w.parts.store.order(), moved);
}

TEST(SettingsSidebarView, StaleOwnPlaceForeignAndBlockedDropsChangeNothing) {
  SidebarWindow w;
  ASSERT_TRUE(w.showActive());
  // Onto its own place: no order change, no snapshot, no banner.
  dragAndDrop(w.list(), kDefault, {2}, dropPoint(w, 3));
  EXPECT_EQ(w.parts.store.order(), kDefault);
  EXPECT_EQ(w.view->banner(), nullptr);

  // The order changed while the drag was under way.
  QStringList changed = kDefault;
  changed.move(7, 0);
  ASSERT_TRUE(w.parts.store.setOrder(changed));
  dragAndDrop(w.list(), kDefault, {0}, dropPoint(w, 3));
  EXPECT_EQ(w.parts.store.order(), changed);

  // Onto a pane row, or from another list.
  EXPECT_FALSE(dragAndDrop(w.list(), changed, {0}, w.rect("settings-pane-general").center()));
  SettingsSidebarList other(w.model(), {});
  ProviderRowsMimeData foreign(&other, changed, {0});
  QDropEvent drop(dropPoint(w, 3), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w.list().viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());

  // Sorted: no check row can be dragged or dropped.
  w.parts.store.setProvidersSortedAlphabetically(true);
  EXPECT_FALSE(w.model().flags(w.index(provider("disk"))).testFlag(Qt::ItemIsDragEnabled));
  EXPECT_FALSE(dragAndDrop(w.list(), w.model().shownProviderIds(), {0}, dropPoint(w, 3)));
  EXPECT_EQ(w.parts.store.order(), changed);
  EXPECT_FALSE(w.parts.store.providerOrderUndo());
  EXPECT_EQ(w.stack.count(), 0);
}

TEST(SettingsSidebarView, AboutIconComesFromTheSourceOnceElseTheChip) {
  int made = 0;
  SettingsSidebarOptions options;
  options.appIcon = [&made] {
    ++made;
    QImage icon(40, 40, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    icon.setDevicePixelRatio(2);
    return icon;
  };
  SidebarWindow w({}, options);
  ASSERT_TRUE(w.showActive());
  w.list().viewport()->repaint();
  w.list().viewport()->repaint();
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(w.list().delegate().aboutIcon(1).isNull());

  SidebarWindow plain;
  EXPECT_TRUE(plain.list().delegate().aboutIcon(1).isNull());
}

}  // namespace
}  // namespace zorvan::settings
