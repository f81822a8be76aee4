/*
 * Drives AppDelegate through launch and quit with a launch bundle whose factories and hooks each
 * log a test.* event, so the recorded names show the order of steps. A QuitCoordinator shared with
 * the delegate stores the exit status instead of ending the process. A QPointer to the made model
 * reveals when it is destroyed. Together these cover launch ordering, once-only launch, honoured
 * and refused quit requests, a request before launch, and the power-off announcement.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <optional>

#include "app/desktop/AppDelegate.h"
#include "app/desktop/QuitCoordinator.h"
#include "app/desktop/tests/widgets/TrayTestSupport.h"
#include "app/shell/platform/PowerEvents.h"

namespace zorvan::desktop::testing {
namespace {

using shell::testing::waitUntil;

class AppDelegateTest : public TrayTest {
 protected:
  // Each factory logs before acting, so its place in names() follows the call order the delegate
  // uses.
  AppDelegate::Launch launch() {
    return {
        .logger = m_log.logger(),
        .power = m_power,
        .activation = m_activation,
        .build = 42,
        .system = {6, 1},
        .makeModel =
            [this] {
              m_log.logger().event("test.model", {});
              make();
              m_madeModel = m_model.get();
              // Moving out empties m_model, so this factory can supply a model only once per
              // fixture; m_madeModel keeps watch without owning it.
              return std::move(m_model);
            },
        .makeMenu =
            [this](shell::AppViewModel& made) {
              m_log.logger().event("test.menu", {});
              return std::make_unique<MenuBarController>(made, services());
            },
        .synchronizeLoginItem = [this] { m_log.logger().event("test.login", {}); },
        .startUpdates = [this] { m_log.logger().event("test.updates", {}); },
    };
  }

  // Flattens the log to codes and appends the "menu" metric when present, e.g. "app.quit_request
  // menu=1".
  std::vector<std::string> names() {
    std::vector<std::string> names;
    for (const auto& entry : m_log.events()) {
      std::string name = entry.code;
      if (auto menu = entry.metrics.find("menu"); menu != entry.metrics.end()) {
        name += " menu=" + std::to_string(menu->second);
      }
      names.push_back(name);
    }
    return names;
  }

  std::optional<int> m_exit;
  // The exit callback only records the status, so m_exit stays empty until a request is honoured.
  QuitCoordinator m_quit{m_log.logger(), m_quitFlag, [this](int status) { m_exit = status; }};
  QPointer<shell::AppViewModel> m_madeModel;
};

TEST_F(AppDelegateTest, LaunchRunsInOrderAndStartsTheModelOnTheNextPass) {
  AppDelegate delegate(m_quit, launch());
  delegate.finishLaunching();
  EXPECT_EQ(names(), (std::vector<std::string>{"app.start", "test.model", "test.menu", "test.login",
                                               "test.updates"}));
  const auto start = m_log.events().front();
  EXPECT_EQ(start.metrics,
            (std::map<std::string, std::int64_t>{{"build", 42}, {"os", 6}, {"minor", 1}}));
  ASSERT_NE(delegate.menu(), nullptr);
  EXPECT_EQ(&delegate.menu()->model(), m_madeModel.data());
  // The model is not started during finishLaunching itself; it becomes active on a later
  // event-loop pass.
  EXPECT_FALSE(m_madeModel->active());
  ASSERT_TRUE(waitUntil([&] { return m_madeModel->active(); }));
  // The model's start came last: its first scan is under way.
  EXPECT_EQ(m_backend->scans().size(), 1u);

  // Launching is once.
  delegate.finishLaunching();
  const auto logged = names();
  // A second finishLaunching must not log app.start again.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "app.start"), 1);
}

TEST_F(AppDelegateTest, AnHonouredRequestStopsTheModelBeforeAppStopAndEndsWithZero) {
  AppDelegate delegate(m_quit, launch());
  delegate.finishLaunching();
  ASSERT_TRUE(waitUntil([&] { return m_madeModel->active(); }));

  // The tray's Quit: the flag, then the request.
  delegate.menu()->quitFromMenuBar();
  EXPECT_EQ(quitRequests, 1);
  m_quit.request(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return m_exit.has_value(); }));
  EXPECT_EQ(*m_exit, 0);
  // The model (and with it the scan's threads) is gone before the loop may end.
  EXPECT_TRUE(m_madeModel.isNull());
  EXPECT_EQ(delegate.menu(), nullptr);
  const auto logged = names();
  const auto request = std::find(logged.begin(), logged.end(), "app.quit_request menu=1");
  ASSERT_NE(request, logged.end());
  // app.stop comes after the quit request and is the very last event.
  EXPECT_EQ(std::find(request, logged.end(), "app.stop"), logged.end() - 1);
}

TEST_F(AppDelegateTest, BeforeLaunchingAnHonouredRequestEndsAtOnceWithoutAppStop) {
  AppDelegate delegate(m_quit, launch());
  // Before finishLaunching, a shutdown request exits with 0 and logs only the request: no
  // app.stop, no model.
  m_quit.request(kShutDown);
  ASSERT_TRUE(waitUntil([&] { return m_exit.has_value(); }));
  EXPECT_EQ(*m_exit, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"app.quit_request menu=0"}));
}

TEST_F(AppDelegateTest, RefusedRequestsCloseTheSettingsWindowThenReturnToAccessory) {
  AppDelegate delegate(m_quit, launch());
  delegate.finishLaunching();
  delegate.reopen();
  ASSERT_TRUE(delegate.settingsWindowOpen());
  QWidget* window = settingsMade.at(0)->window();

  // With the settings window open, a reason-less request is refused and hides the window at once;
  // dropping it completes on a later pass.
  m_quit.request(std::nullopt);
  EXPECT_FALSE(window->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !delegate.settingsWindowOpen(); }));
  m_activation.setPolicy(ActivationPolicy::regular);
  // Once the window is gone, a refused request still returns the policy to accessory.
  m_quit.request(std::nullopt);
  EXPECT_EQ(m_activation.policy(), ActivationPolicy::accessory);
  // A short spin shows the refusal does not lead to a late exit and the menu survives.
  shell::testing::spin(std::chrono::milliseconds(20));
  EXPECT_FALSE(m_exit.has_value());
  EXPECT_NE(delegate.menu(), nullptr);
}

TEST_F(AppDelegateTest, AfterThePowerOffAnnouncementAnyRequestIsHonoured) {
  AppDelegate delegate(m_quit, launch());
  delegate.finishLaunching();
  // After the power-off announcement, even a request without a reason is honoured and ends with
  // app.stop.
  m_power.announcePowerOff();
  shell::testing::spin(std::chrono::milliseconds(20));
  m_quit.request(std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return m_exit.has_value(); }));
  const auto logged = names();
  EXPECT_EQ(logged.back(), "app.stop");
}

}  // namespace
}  // namespace zorvan::desktop::testing
