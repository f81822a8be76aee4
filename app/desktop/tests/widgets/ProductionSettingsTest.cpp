// The tray over the settings window the application ships.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/desktop/ProductionSettings.h"
#include "app/desktop/tests/widgets/TrayTestSupport.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::waitUntil;

TEST_F(TrayTest, TheRealSettingsWindowSetsThePolicyAndControlQClosesItForGood) {
  MenuBarController::Services made = services();
  made.makeSettings = productionSettings();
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

  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return tray.settings() == nullptr; }));
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::accessory);
  EXPECT_EQ(iconReleases, 1);
  EXPECT_EQ(quitRequests, 0);

  // A new controller the next time.
  tray.openSettings();
  ASSERT_NE(tray.settings(), nullptr);
  EXPECT_TRUE(tray.settings()->window()->isVisible());
}

}  // namespace
}  // namespace zorvan::desktop::testing
