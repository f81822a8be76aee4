// The tray over the settings window the application ships.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/desktop/ProductionSettings.h"
#include "app/desktop/tests/widgets/TrayTestSupport.h"
#include "app/settings/SettingsSidebarView.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::waitUntil;

TEST_F(TrayTest, TheRealSettingsWindowSetsThePolicyAndControlQClosesItForGood) {
  MenuBarController::Services made = services();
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

// The desktop's reduce-motion setting reaches the order banner of the real settings window, and
// counts as it stands when the banner hides.
TEST_F(TrayTest, TheRealSettingsWindowsOrderBannerHidesAtOnceWithReducedMotion) {
  bool reduce = false;
  MenuBarController::Services made = services();
  made.makeSettings = productionSettings([&reduce] { return reduce; });
  m_controller = std::make_unique<MenuBarController>(model(), std::move(made));
  m_controller->openSettings();
  ASSERT_NE(m_controller->settings(), nullptr);
  auto* sidebar = m_controller->settings()->window()->findChild<settings::SettingsSidebarView*>();
  ASSERT_NE(sidebar, nullptr);
  ASSERT_TRUE(sidebar->model().moveProviderRows({0}, 3));
  settings::SettingsSidebarProviderOrderBanner* banner = sidebar->banner();
  ASSERT_NE(banner, nullptr);
  reduce = true;
  QTRY_VERIFY_WITH_TIMEOUT(!banner->timer().isVisible(), 10000);
  EXPECT_FALSE(banner->isFading());
  EXPECT_FALSE(banner->isContentVisible());
}

}  // namespace
}  // namespace zorvan::desktop::testing
