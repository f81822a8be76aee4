// The tray controller on a desktop whose tray is missing at launch: the wait for one, the panel's
// own window when none came, and what another launch shows meanwhile and afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

#include "app/desktop/tests/widgets/TrayTestSupport.h"

namespace zorvan::desktop::testing {
namespace {

using namespace std::chrono_literals;
using shell::testing::spin;
using shell::testing::waitUntil;

std::ptrdiff_t count(const std::vector<std::string>& names, const std::string& name) {
  return std::count(names.begin(), names.end(), name);
}

// While the controller waits only the icon is asked for; when the grace ends, the tray of that
// moment decides, and a missing one brings the window and the line once.
TEST_F(TrayTest, OnlyATrayMissingWhenTheGraceEndsBringsTheWindowAndTheLineOnce) {
  const struct {
    const char* desktop;
    bool trayAtLaunch;
    std::optional<std::chrono::milliseconds> trayComes;
    std::optional<std::chrono::milliseconds> trayGoes;
    bool window;
  } cases[] = {
      {"a tray at launch", true, {}, {}, false},
      {"a tray two seconds in", false, 2000ms, {}, false},
      {"a tray in the grace's last moment", false, kTrayGrace - 1ms, {}, false},
      {"no tray", false, {}, {}, true},
      {"a tray that came and went within the grace", false, 1000ms, 3000ms, true},
      {"a tray just after the grace", false, kTrayGrace + 1ms, {}, true},
      {"a tray at launch that goes", true, {}, 1000ms, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktop);
    trayPresent = c.trayAtLaunch;
    noTrayReports = 0;
    const std::ptrdiff_t panelsBefore = count(eventNames(), "app.panel");
    std::vector<shell::ScheduledCall> changes;
    if (c.trayComes) {
      changes.push_back(m_trayClock.after(*c.trayComes, [this] { trayPresent = true; }));
    }
    if (c.trayGoes) {
      changes.push_back(m_trayClock.after(*c.trayGoes, [this] { trayPresent = false; }));
    }
    MenuBarController& tray = controller();
    EXPECT_TRUE(tray.trayItem().isVisible());

    m_trayClock.advance(kTrayGrace - 1ms);
    EXPECT_EQ(tray.panelWindow(), nullptr);
    EXPECT_EQ(noTrayReports, 0);
    m_trayClock.advance(1ms);
    EXPECT_EQ(tray.panelWindow() != nullptr, c.window);
    EXPECT_EQ(noTrayReports, c.window ? 1 : 0);
    m_trayClock.advance(10 * kTrayGrace);
    EXPECT_EQ(noTrayReports, c.window ? 1 : 0);
    EXPECT_EQ(count(eventNames(), "app.panel") - panelsBefore, c.window ? 1 : 0);
    // The icon stays asked for, so that a tray that appears later shows it.
    EXPECT_TRUE(tray.trayItem().isVisible());
    m_controller.reset();
  }
}

// Another launch always shows the settings window; the panel's window joins it only once the wait
// is over and while the desktop has no tray.
TEST_F(TrayTest, AnotherLaunchOpensThePanelWindowOnlyAfterTheWaitAndWithoutATray) {
  const struct {
    const char* reopen;
    bool trayAtLaunch;
    std::chrono::milliseconds after;
    bool trayThen;
    bool window;
  } cases[] = {
      {"during the wait", false, 1000ms, false, false},
      {"during the wait, a tray come meanwhile", false, 1000ms, true, false},
      {"after a wait that ended without a tray", false, kTrayGrace + 1000ms, false, true},
      {"after that wait, a tray come since", false, kTrayGrace + 1000ms, true, false},
      {"with the tray of the launch", true, 1000ms, true, false},
      {"after the tray of the launch went", true, 1000ms, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reopen);
    trayPresent = c.trayAtLaunch;
    MenuBarController& tray = controller();
    m_trayClock.advance(c.after);
    // A window that the end of the wait opened is closed first: what the reopen shows is its own.
    if (QWidget* window = tray.panelWindow()) window->close();
    ASSERT_EQ(tray.panelWindow(), nullptr);
    trayPresent = c.trayThen;

    tray.reopen();
    EXPECT_EQ(tray.panelWindow() != nullptr, c.window);
    ASSERT_EQ(settingsMade.size(), 1u);
    EXPECT_TRUE(tray.settingsWindowOpen());
    m_controller.reset();
    settingsMade.clear();
  }
}

TEST_F(TrayTest, AWindowThatTheWaitOpensAfterAnotherLaunchLeavesTheSettingsWindowInFront) {
  trayPresent = false;
  MenuBarController& tray = controller();
  m_trayClock.advance(1000ms);
  tray.reopen();
  QWidget* settings = settingsMade.at(0)->window();
  QApplication::setActiveWindow(settings);
  ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
  EXPECT_EQ(panelsMade, 0);
  EXPECT_EQ(noTrayReports, 0);

  m_trayClock.advance(kTrayGrace);
  ASSERT_NE(tray.panelWindow(), nullptr);
  EXPECT_TRUE(tray.panelWindow()->isVisible());
  EXPECT_EQ(noTrayReports, 1);
  // Every activation the two windows asked for has been delivered by then.
  spin(50ms);
  EXPECT_EQ(QApplication::activeWindow(), settings);
}

TEST_F(TrayTest, AControllerGoneDuringTheWaitLeavesNothingToRun) {
  trayPresent = false;
  controller();
  ASSERT_EQ(m_trayClock.pendingCount(), 1u);
  m_controller.reset();
  EXPECT_EQ(m_trayClock.pendingCount(), 0u);
  m_trayClock.advance(2 * kTrayGrace);
  EXPECT_EQ(noTrayReports, 0);
  EXPECT_EQ(panelsMade, 0);
}

// Without a tray when the grace ends the panel shows in a window of its own; closing the window
// hides it and lets it go, and every other launch brings it back beside the settings window.
TEST_F(TrayTest, WithoutATrayThePanelHasAWindowThatAnotherLaunchBringsBack) {
  trayPresent = false;
  MenuBarController& tray = controller();
  EXPECT_EQ(tray.panelWindow(), nullptr);
  m_trayClock.advance(kTrayGrace);
  QPointer<QWidget> window = tray.panelWindow();
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->isWindow());
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::Popup));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Zorvan"));
  EXPECT_EQ(window->accessibleName(), QStringLiteral("Zorvan"));
  EXPECT_EQ(window->size(), QSize(360, 530));
  EXPECT_EQ(panelsMade, 1);
  ASSERT_NE(window->findChild<QLineEdit*>(QStringLiteral("field")), nullptr);
  EXPECT_EQ(tray.popover(), nullptr);

  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(tray.panelWindow(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
  EXPECT_EQ(reliefs, 1);

  tray.reopen();
  ASSERT_NE(tray.panelWindow(), nullptr);
  EXPECT_TRUE(tray.panelWindow()->isVisible());
  EXPECT_EQ(panelsMade, 2);
  ASSERT_EQ(settingsMade.size(), 1u);
  EXPECT_TRUE(tray.settingsWindowOpen());
  // Again while it shows: the same window, no new panel.
  window = tray.panelWindow();
  tray.reopen();
  EXPECT_EQ(tray.panelWindow(), window.data());
  EXPECT_EQ(panelsMade, 2);
  EXPECT_EQ(settingsMade[0]->shownPanes.size(), 2u);
  EXPECT_EQ(count(eventNames(), "app.panel"), 3);
  // The line was the end of the wait's alone.
  EXPECT_EQ(noTrayReports, 1);
}

TEST_F(TrayTest, WithATrayAnotherLaunchShowsOnlyTheSettingsWindow) {
  MenuBarController& tray = controller();
  EXPECT_EQ(tray.panelWindow(), nullptr);
  tray.reopen();
  EXPECT_EQ(tray.panelWindow(), nullptr);
  EXPECT_EQ(tray.popover(), nullptr);
  EXPECT_EQ(panelsMade, 0);
  ASSERT_EQ(settingsMade.size(), 1u);
  EXPECT_TRUE(tray.settingsWindowOpen());
}

}  // namespace
}  // namespace zorvan::desktop::testing
