/*
 * Tests MenuBarController through the TrayTest fixture. Its counters (panelsMade, reliefs,
 * settingsMade, quitRequests, iconReleases) and the logged event names show what the controller
 * built, freed and asked for. The fixture clock `now` lets tests place clicks in time. The tests
 * cover the popover's lifecycle and repeated clicks, the tooltip while it shows, the context menu,
 * Escape and mouse focus handling, the settings window and activation policy, keyboard shortcuts,
 * language changes, edit commands and manual refresh.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/desktop/tests/widgets/TrayTestSupport.h"
#include "app/shell/text/SettingsStrings.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::spin;
using shell::testing::waitUntil;

// Texts in menu order; a separator shows up as an empty string, as the expected lists show.
QStringList actionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) texts.append(action->text());
  return texts;
}

TEST_F(TrayTest, EachOpeningBuildsAFreshPanelThatGoesWhenThePopoverCloses) {
  MenuBarController& tray = controller();
  EXPECT_EQ(tray.trayItem().objectName(), QStringLiteral("zorvan-menu-bar"));
  const QString toolTip = tray.trayItem().toolTip();
  EXPECT_TRUE(toolTip.startsWith(QStringLiteral("Zorvan \u00B7 "))) << toolTip.toStdString();

  // Two openings each build a new panel, so panelsMade equals the opening number.
  for (int opening = 1; opening <= 2; ++opening) {
    tray.openPanel();
    QPointer<QWidget> popover = tray.popover();
    QPointer<QWidget> panel = tray.panel();
    ASSERT_TRUE(popover && panel);
    EXPECT_EQ(panelsMade, opening);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popover->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(popover->size(), QSize(360, 530));
    EXPECT_TRUE(popover->isAncestorOf(panel));
    // The tooltip is cleared while the popover shows and restored once it closes.
    EXPECT_TRUE(tray.trayItem().toolTip().isEmpty());
    // Focus starts on the panel's first control.
    EXPECT_EQ(popover->focusWidget(), panel->findChild<QLineEdit*>(QStringLiteral("field")));

    // A click on the icon closes it; the widgets go on the next pass, then memory is handed back.
    tray.clicked(QSystemTrayIcon::Trigger);
    EXPECT_EQ(tray.popover(), nullptr);
    EXPECT_EQ(tray.trayItem().toolTip(), toolTip);
    ASSERT_TRUE(waitUntil([&] { return popover.isNull() && panel.isNull(); }));
    EXPECT_EQ(reliefs, opening);
    // The press that closed it arrives as the next click: it must not open it again.
    tray.clicked(QSystemTrayIcon::Trigger);
    EXPECT_EQ(tray.popover(), nullptr);
  }
  // A click that comes later is the user's next one.
  now += std::chrono::milliseconds(300);
  tray.clicked(QSystemTrayIcon::Trigger);
  EXPECT_NE(tray.popover(), nullptr);
  EXPECT_EQ(panelsMade, 3);
  const auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "app.panel"), 3);
}

TEST_F(TrayTest, TooltipIsAbsentWhileThePopoverShowsAndTheNewestComesBack) {
  MenuBarController& tray = controller();
  const QString before = tray.trayItem().toolTip();
  tray.openPanel();
  // A new result arrives while the popover is open; the tooltip stays empty and the newest text
  // appears only on close.
  model().apply(shell::testing::result({shell::testing::enrollmentProbe("yes")}));
  spin(std::chrono::milliseconds(20));
  EXPECT_TRUE(tray.trayItem().toolTip().isEmpty());
  tray.closePopover();
  EXPECT_EQ(tray.trayItem().toolTip(),
            trayToolTip(model().snapshot(), contracts::AppLanguage::english));
  EXPECT_NE(tray.trayItem().toolTip(), before);
}

TEST_F(TrayTest, RightClickShowsTheContextMenuNeverThePanelAndTheNextLeftClickOpensIt) {
  MenuBarController& tray = controller();
  tray.clicked(QSystemTrayIcon::Context);
  QPointer<QMenu> menu = tray.contextMenu();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  // Context menu order: Settings, a separator, then Quit.
  EXPECT_EQ(actionTexts(*menu),
            (QStringList{shell::SettingsStrings::text("settings", contracts::AppLanguage::english),
                         QString(),
                         shell::SettingsStrings::text("quit", contracts::AppLanguage::english)}));
  EXPECT_EQ(tray.popover(), nullptr);
  // A context click never builds a panel.
  EXPECT_EQ(panelsMade, 0);
  menu->close();
  ASSERT_TRUE(waitUntil([&] { return menu.isNull(); }));

  tray.clicked(QSystemTrayIcon::Trigger);
  EXPECT_NE(tray.popover(), nullptr);
  const auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "app.context"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "app.panel"), 1);
}

TEST_F(TrayTest, ContextMenuQuitSetsTheFlagAndAsksToQuit) {
  MenuBarController& tray = controller();
  tray.clicked(QSystemTrayIcon::Context);
  ASSERT_TRUE(tray.contextMenu());
  // The last action is Quit, per the order checked in the previous test.
  tray.contextMenu()->actions().back()->trigger();
  EXPECT_TRUE(m_quitFlag.isSet());
  EXPECT_EQ(quitRequests, 1);
}

TEST_F(TrayTest, EscapeFirstClearsASelectionThenClosesThePopover) {
  MenuBarController& tray = controller();
  tray.openPanel();
  auto* field = tray.panel()->findChild<QLineEdit*>(QStringLiteral("field"));
  field->setFocus();
  field->selectAll();
  ASSERT_TRUE(field->hasSelectedText());

  // The first Escape clears the selection, moves the cursor to 0 and takes focus off the field,
  // yet leaves the popover open.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(field->hasSelectedText());
  EXPECT_EQ(field->cursorPosition(), 0);
  EXPECT_NE(tray.popover()->focusWidget(), field);
  ASSERT_NE(tray.popover(), nullptr);
  EXPECT_TRUE(tray.popover()->isVisible());

  // With nothing left to clear, Escape on the popover closes it.
  QTest::keyClick(tray.popover(), Qt::Key_Escape);
  EXPECT_EQ(tray.popover(), nullptr);
}

TEST_F(TrayTest, OtherKeysAndEscapeWithoutPopoverPassOn) {
  MenuBarController& tray = controller();
  tray.openSettings();
  QWidget* window = settingsMade.at(0)->window();
  auto* field = window->findChild<QLineEdit*>(QStringLiteral("field"));
  field->setFocus();
  field->selectAll();
  // Keys other than Escape reach the field: Right collapses the selection.
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_FALSE(field->hasSelectedText());
  // No selection, no popover: the field keeps its focus.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(window->focusWidget(), field);
}

TEST_F(TrayTest, APressOutsideTheFocusedFieldEndsItsEditingAndOneInsideDoesNot) {
  QWidget* window = activeSettingsWindow();
  ASSERT_NE(window, nullptr);
  auto* field = window->findChild<QLineEdit*>(QStringLiteral("field"));
  field->setFocus();
  field->selectAll();

  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(window->focusWidget(), field);

  // The window's empty lower part: nothing there takes the focus by itself.
  field->selectAll();
  const QPoint empty(window->width() / 2, window->height() - 4);
  // The click point must hit no child, so only the press-outside handling can take the focus away
  // from the field.
  ASSERT_EQ(window->childAt(empty), nullptr);
  QTest::mouseClick(window, Qt::LeftButton, {}, empty);
  EXPECT_FALSE(field->hasSelectedText());
  EXPECT_FALSE(field->hasFocus());
  EXPECT_NE(window->focusWidget(), field);
}

TEST_F(TrayTest, SettingsAreMadeOnceShownAtThePaneAndDroppedWhenTheWindowHasClosed) {
  MenuBarController& tray = controller();
  tray.openPanel();
  // Asking for a pane from the panel closes the popover and shows settings at "privacy". The later
  // openSettings reuses the same window with no pane (nullopt).
  model().openSettingsHandler(QStringLiteral("privacy"));
  EXPECT_EQ(tray.popover(), nullptr);
  tray.openSettings();
  ASSERT_EQ(settingsMade.size(), 1u);
  EXPECT_EQ(settingsMade[0]->shownPanes,
            (std::vector<std::optional<QString>>{QStringLiteral("privacy"), std::nullopt}));
  EXPECT_TRUE(tray.settingsWindowOpen());
  // The policy is regular while the settings window is open and returns to accessory once it has
  // closed, after which a new window is made.
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::regular);

  tray.closeSettingsWindow();
  ASSERT_TRUE(waitUntil([&] { return tray.settings() == nullptr; }));
  EXPECT_EQ(iconReleases, 1);
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::accessory);
  tray.openSettings();
  EXPECT_EQ(settingsMade.size(), 2u);
}

TEST_F(TrayTest, ControlQInTheSettingsWindowClosesItAndNothingQuits) {
  MenuBarController& tray = controller();
  QWidget* window = activeSettingsWindow();
  ASSERT_NE(window, nullptr);

  // Ctrl+Q in the settings window closes the window rather than quitting: no flag, no request, no
  // app.quit_request event.
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(waitUntil([&] { return tray.settings() == nullptr; }));
  EXPECT_FALSE(m_quitFlag.isSet());
  EXPECT_EQ(quitRequests, 0);
  const auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "app.quit_request"), 0);

  // Without a settings window the same command only returns to the accessory policy.
  m_activation.setPolicy(ActivationPolicy::regular);
  tray.closeSettingsFromAppMenu();
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::accessory);
}

TEST_F(TrayTest, ControlZeroAndCommaInTheSettingsWindowOpenThePanelAndKeepTheWindow) {
  MenuBarController& tray = controller();
  QWidget* window = activeSettingsWindow();
  ASSERT_NE(window, nullptr);
  // Ctrl+Comma shows settings again in the same window, so shownPanes grows to two; Ctrl+0 opens
  // the popover while the window stays.
  QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
  EXPECT_EQ(settingsMade.size(), 1u);
  EXPECT_EQ(settingsMade[0]->shownPanes.size(), 2u);
  QTest::keyClick(window, Qt::Key_0, Qt::ControlModifier);
  EXPECT_NE(tray.popover(), nullptr);
}

TEST_F(TrayTest, LanguageChangeRebuildsTheMainMenuAndTheEditMenuStaysEnglish) {
  MenuBarController& tray = controller();
  const QString englishToolTip = tray.trayItem().toolTip();
  m_fakes.localization.setLanguage(contracts::AppLanguage::japanese);
  // The language change lands asynchronously, so the test waits on the tooltip before checking the
  // menus.
  ASSERT_TRUE(waitUntil([&] { return tray.trayItem().toolTip() != englishToolTip; }));

  ASSERT_EQ(tray.mainMenus().size(), 2u);
  const QStringList application = actionTexts(*tray.mainMenus()[0]);
  EXPECT_EQ(application,
            (QStringList{QStringLiteral("Zorvan"),
                         shell::SettingsStrings::text("settings", contracts::AppLanguage::japanese),
                         QString(),
                         shell::SettingsStrings::text("quit", contracts::AppLanguage::japanese)}));
  // Guards against the Japanese lookup silently returning the English word.
  EXPECT_NE(application[1], QStringLiteral("Settings"));
  // The edit menu texts are plain English literals in every language.
  EXPECT_EQ(actionTexts(*tray.mainMenus()[1]),
            (QStringList{QStringLiteral("Undo"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                         QStringLiteral("Paste"), QStringLiteral("Select All")}));
  EXPECT_EQ(tray.trayItem().toolTip(),
            trayToolTip(model().snapshot(), contracts::AppLanguage::japanese));
}

TEST_F(TrayTest, EditCommandsActOnTheFocusedField) {
  MenuBarController& tray = controller();
  QWidget* window = activeSettingsWindow();
  ASSERT_NE(window, nullptr);
  auto* field = window->findChild<QLineEdit*>(QStringLiteral("field"));
  field->setFocus();
  // Triggers Select All through the menu with the field focused, so the action must reach the
  // focus widget.
  for (QAction* action : tray.mainMenus()[1]->actions()) {
    if (action->text() == QStringLiteral("Select All")) action->trigger();
  }
  EXPECT_EQ(field->selectedText(), field->text());
}

TEST_F(TrayTest, RefreshScansEverySourceManuallyOnTheNextPass) {
  started();
  MenuBarController& tray = controller();
  const std::size_t before = m_backend->scans().size();
  // Refresh only queues the scan; it is recorded on the next pass with reason "manual" and an
  // empty source list, which the test reads as every source.
  tray.refresh();
  EXPECT_EQ(m_backend->scans().size(), before);
  ASSERT_TRUE(waitUntil([&] { return m_backend->scans().size() == before + 1; }));
  EXPECT_EQ(m_backend->scans().back().reason, "manual");
  EXPECT_TRUE(m_backend->scans().back().sources.empty());
}

}  // namespace
}  // namespace zorvan::desktop::testing
