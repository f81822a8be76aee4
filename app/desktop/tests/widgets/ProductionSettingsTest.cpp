// The tray over the settings window the application ships.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include "app/desktop/ProductionSettings.h"
#include "app/desktop/tests/widgets/TrayTestSupport.h"
#include "app/panel/InspectionListView.h"
#include "app/settings/SettingsSidebarView.h"
#include "app/settings/tests/widgets/SidebarDrag.h"
#include "app/settings/window/SettingsView.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::waitUntil;

// Runs the shipped settings window through the tray: opening settings closes the open popover, the
// shown window makes the activation policy regular, and Control-Q closes the window while the
// application keeps running, with one icon release and the policy back to accessory.
TEST_F(TrayTest, TheRealSettingsWindowSetsThePolicyAndControlQClosesItForGood) {
  MenuBarController::Services made = services();
  // Only the settings factory is replaced; every other service stays the fixture's counting fake,
  // so iconReleases and quitRequests still record the tray's calls.
  made.makeSettings = productionSettings({});
  m_controller = std::make_unique<MenuBarController>(model(), std::move(made));
  MenuBarController& tray = *m_controller;

  tray.openPanel();
  tray.openSettings(QStringLiteral("nope"));
  EXPECT_EQ(tray.popover(), nullptr);
  ASSERT_NE(tray.settings(), nullptr);
  QWidget* window = tray.settings()->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->windowTitle().isEmpty());
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::regular);

  // The window must be active before the key click, or the Control-Q shortcut would not reach the
  // window's actions.
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  // The window goes away on a later pass of the event loop, so the test waits for settings() to be
  // null instead of checking straight after the key.
  ASSERT_TRUE(waitUntil([&] { return tray.settings() == nullptr; }));
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::accessory);
  EXPECT_EQ(iconReleases, 1);
  EXPECT_EQ(quitRequests, 0);

  // A new controller the next time.
  tray.openSettings();
  ASSERT_NE(tray.settings(), nullptr);
  EXPECT_TRUE(tray.settings()->window()->isVisible());
}

// The desktop's reduce-motion setting reaches the order banner of the real settings window, and
// counts as it stands when the banner hides.
TEST_F(TrayTest, TheRealSettingsWindowsOrderBannerHidesAtOnceWithReducedMotion) {
  // Captured by reference, so the reduce-motion query reads whatever the flag holds when it is
  // called, including the change made below.
  bool reduce = false;
  MenuBarController::Services made = services();
  made.makeSettings = productionSettings([&reduce] { return reduce; });
  m_controller = std::make_unique<MenuBarController>(model(), std::move(made));
  m_controller->openSettings();
  ASSERT_NE(m_controller->settings(), nullptr);
  auto* sidebar = m_controller->settings()->window()->findChild<settings::SettingsSidebarView*>();
  ASSERT_NE(sidebar, nullptr);
  // Moving provider row 0 to position 3 changes the order, which brings up the order banner this
  // test watches.
  ASSERT_TRUE(sidebar->model().moveProviderRows({0}, 3));
  settings::SettingsSidebarProviderOrderBanner* banner = sidebar->banner();
  ASSERT_NE(banner, nullptr);
  // The flag changes only after the banner has shown, so the assertions below depend on the
  // setting being read when the banner hides; the wait allows up to ten seconds.
  reduce = true;
  QTRY_VERIFY_WITH_TIMEOUT(!banner->timer().isVisible(), 10000);
  EXPECT_FALSE(banner->isFading());
  EXPECT_FALSE(banner->isContentVisible());
}

// The real settings window with every key it holds: its own and the tray menu commands.
class RealSettingsTest : public TrayTest {
 protected:
  // Builds the controller on the first call only, so repeated activeWindow calls in one test work
  // on the same settings window.
  MenuBarController& tray() {
    if (!m_controller) {
      MenuBarController::Services made = services();
      made.makeSettings = productionSettings({});
      m_controller = std::make_unique<MenuBarController>(model(), std::move(made));
    }
    return *m_controller;
  }

  // Opens the settings window at the pane of `check` (none: where it was) and makes it active;
  // nullptr when it could not be activated.
  QWidget* activeWindow(const std::optional<QString>& check = std::nullopt) {
    tray().openSettings(check);
    QWidget* window = tray().settings()->window();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
  }

  // How many actions of the window and its widgets answer `keys`.
  static int actionsFor(QWidget& window, const QKeySequence& keys) {
    QList<QAction*> actions = window.actions();
    for (const QWidget* widget : window.findChildren<QWidget*>()) actions += widget->actions();
    return static_cast<int>(std::count_if(actions.begin(), actions.end(), [&](QAction* action) {
      return action->isEnabled() && action->shortcuts().contains(keys);
    }));
  }

  static QString paneTitle(QWidget& window) {
    return window.findChild<QLabel*>(QStringLiteral("settings-pane-title"))->text();
  }
};

// Control-Z goes first to the focused widget's own undo and only then to the dragged order: after
// "ab" is typed, one press empties the field and the next restores the order from before the drag.
TEST_F(RealSettingsTest, ControlZUndoesTheFieldsTypingFirstAndThenTheDraggedOrder) {
  QWidget* window = activeWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(actionsFor(*window, QKeySequence(Qt::CTRL | Qt::Key_Z)), 1);
  auto* sidebar = window->findChild<settings::SettingsSidebarView*>();
  ASSERT_NE(sidebar, nullptr);
  settings::SettingsSidebarList& list = *sidebar->list();
  shell::ProviderSettingsStore& store = model().providerSettings();
  const QStringList before = store.order();
  // Drags shown row 0 to just before row 3; each call moves the store's order away from `before`.
  const auto drag = [&] {
    return settings::testing::dragAndDrop(list, list.sidebarModel().shownProviderIds(), {0},
                                          settings::testing::dropBefore(list, 3));
  };

  ASSERT_TRUE(drag());
  ASSERT_NE(store.order(), before);
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(store.order(), before);

  ASSERT_TRUE(drag());
  const QStringList moved = store.order();
  QLineEdit* field = sidebar->searchField()->lineEdit();
  field->setFocus();
  QTest::keyClicks(field, "ab");
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(store.order(), moved);
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(store.order(), before);
  // Undoing the order must not move the keyboard focus out of the search field.
  EXPECT_EQ(QApplication::focusWidget(), field);
}

// With two profile rows in the results, Control-[ first closes an open row's detail and keeps the
// profiles pane; a second press returns to the pane shown before it, here General.
TEST_F(RealSettingsTest, ControlBracketLeavesAFindingsPageFirstAndThenGoesBack) {
  started(shell::testing::result({shell::testing::probe(
      "profiles", {shell::testing::row("profiles", "profile", "Wi-Fi", "p1", "installed"),
                   shell::testing::row("profiles", "profile", "Mail", "p2", "installed")})}));
  // The first activation opens the window at its default pane, so that General is the pane to go
  // back to.
  ASSERT_NE(activeWindow(), nullptr);
  QWidget* window = activeWindow(QStringLiteral("profiles"));
  ASSERT_NE(window, nullptr);
  const QString checkTitle = paneTitle(*window);
  auto* list = window->findChild<panel::InspectionListView*>();
  ASSERT_NE(list, nullptr);
  list->rowsView()->setFocus();
  // Return on the focused rows view opens the detail of the current row.
  QTest::keyClick(list->rowsView(), Qt::Key_Return);
  ASSERT_NE(list->detail(), nullptr);
  EXPECT_EQ(actionsFor(*window, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)), 1);

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_BracketLeft, Qt::ControlModifier);
  EXPECT_EQ(list->detail(), nullptr);
  EXPECT_EQ(paneTitle(*window), checkTitle);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_BracketLeft, Qt::ControlModifier);
  EXPECT_EQ(paneTitle(*window), settings::settingsPaneTitle(settings::SettingsPane::general(),
                                                            contracts::AppLanguage::english));
}

}  // namespace
}  // namespace zorvan::desktop::testing
