#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/QuitCoordinator.h"
#include "base/testing/TempFolder.h"

namespace zorvan::desktop {
namespace {

// What another program's quit, the session manager or QCoreApplication::quit() in a running loop
// deliver to the application.
void sendQuitEvent() {
  QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

// The tray controller's side as the rules see it; records what the coordinator made it do.
struct FakeHost final : QuitHost {
  bool settingsOpen = false;
  ActivationPolicy policy = ActivationPolicy::accessory;
  std::vector<std::string> calls;
  std::function<std::vector<std::string>()> logAtStop;

  bool settingsWindowOpen() const override { return settingsOpen; }
  void closeSettingsWindow() override {
    calls.push_back("closeSettingsWindow");
    settingsOpen = false;
  }
  ActivationPolicy activationPolicy() const override { return policy; }
  void setActivationPolicy(ActivationPolicy value) override {
    calls.push_back(value == ActivationPolicy::accessory ? "accessory" : "regular");
    policy = value;
  }
  void stopModel() override {
    calls.push_back("stopModel");
    // The model stops before "app.stop" is logged.
    EXPECT_EQ(logAtStop().size(), 1u);
  }
};

// Each event line of the logger writing into `folder` as "<code> menu=<n>" (menu only where the
// event has it).
std::vector<std::string> loggedEvents(contracts::AppLogger& logger,
                                      const std::filesystem::path& folder) {
  logger.flush();
  std::vector<std::string> events;
  const auto file = folder / "events.log";
  if (!std::filesystem::exists(file)) return events;
  std::istringstream lines(zorvan::testing::readFile(file));
  for (std::string line; std::getline(lines, line);) {
    const auto code = line.find("\"code\":\"") + 8;
    std::string event = line.substr(code, line.find('"', code) - code);
    if (const auto menu = line.find("\"menu\":"); menu != std::string::npos) {
      event += " menu=" + line.substr(menu + 7, 1);
    }
    events.push_back(event);
  }
  return events;
}

// A coordinator over an event log, a quit flag and a host of its own, for one case of a table.
struct Rig {
  Rig() {
    host.logAtStop = [this] { return events(); };
  }
  std::vector<std::string> events() { return desktop::loggedEvents(logger, folder.path()); }

  zorvan::testing::TempFolder folder;
  contracts::AppLogger logger{folder.path()};
  shell::QuitFlag flag;
  std::vector<int> exits;
  QuitCoordinator coordinator{logger, flag, [this](int status) { exits.push_back(status); }};
  FakeHost host;
};

class QuitCoordinatorTest : public ::testing::Test {
 protected:
  std::vector<std::string> loggedEvents() {
    return desktop::loggedEvents(m_logger, m_folder.path());
  }

  std::unique_ptr<QuitCoordinator> make() {
    auto coordinator = std::make_unique<QuitCoordinator>(
        m_logger, m_flag, [this](int status) { m_exits.push_back(status); });
    m_host.logAtStop = [this] { return loggedEvents(); };
    return coordinator;
  }

  zorvan::testing::TempFolder m_folder;
  contracts::AppLogger m_logger{m_folder.path()};
  shell::QuitFlag m_flag;
  FakeHost m_host;
  std::vector<int> m_exits;
};

TEST_F(QuitCoordinatorTest, AQuitFromOutsideIsRefusedOneStepAtATime) {
  const auto coordinator = make();
  coordinator->setHost(&m_host);
  m_host.settingsOpen = true;
  m_host.policy = ActivationPolicy::regular;
  for (int i = 0; i < 3; ++i) {
    sendQuitEvent();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(m_host.calls, (std::vector<std::string>{"closeSettingsWindow", "accessory"}));
  EXPECT_TRUE(m_exits.empty());
  EXPECT_EQ(loggedEvents(), std::vector<std::string>(3, "app.quit_request menu=0"));
}

TEST_F(QuitCoordinatorTest, ASessionEndStopsTheModelOnTheNextPassAndEndsTheLoopOnce) {
  const auto coordinator = make();
  coordinator->setHost(&m_host);
  m_host.settingsOpen = true;
  coordinator->request(kLogOut);
  EXPECT_TRUE(m_host.calls.empty()) << "the stop runs as its own task";
  coordinator->request(kLogOut);  // a second signal before the stop ran
  sendQuitEvent();
  QCoreApplication::processEvents();
  EXPECT_EQ(m_host.calls, std::vector<std::string>{"stopModel"});
  EXPECT_EQ(m_exits, std::vector<int>{0});
  EXPECT_EQ(loggedEvents(), (std::vector<std::string>{"app.quit_request menu=0", "app.stop"}));
}

TEST_F(QuitCoordinatorTest, TheMenuFlagOrAPowerOffHonoursAnyRequest) {
  struct Case {
    bool menu;
    bool powerOff;
    bool host;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {true, false, true, {"app.quit_request menu=1", "app.stop"}},
      {false, true, true, {"app.quit_request menu=0", "app.stop"}},
      // Before launching finished: honoured, but there is no model to stop and no "app.stop".
      {true, false, false, {"app.quit_request menu=1"}},
  };
  for (const Case& c : cases) {
    Rig rig;
    if (c.host) rig.coordinator.setHost(&rig.host);
    if (c.menu) rig.flag.set();
    if (c.powerOff) rig.coordinator.powerOffAnnounced();
    sendQuitEvent();
    QCoreApplication::processEvents();  // the request
    QCoreApplication::processEvents();  // the stop it queued
    EXPECT_EQ(rig.exits, std::vector<int>{0}) << c.menu << c.powerOff << c.host;
    EXPECT_EQ(rig.events(), c.events) << c.menu << c.powerOff << c.host;
    const std::string log = zorvan::testing::readFile(rig.folder / "events.log");
    EXPECT_EQ(log.find("\"app.stop\"") != std::string::npos, c.host);
    EXPECT_NE(log.find(std::string("\"menu\":") + (c.menu ? "1" : "0")), std::string::npos);
  }
}

// An X11 session manager ends the session with a commit-data request and then "die", which Qt
// delivers as a QEvent::Quit sent at once: that quit is a log-out. Without the request, a quit
// stays a request without a reason.
TEST(QuitCoordinatorSessionTest, AQuitAfterTheSessionManagersCommitRequestIsALogOut) {
  struct Case {
    const char* what;
    bool commitRequested;
    std::vector<std::string> calls;
    std::vector<int> exits;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"a quit alone", false, {"closeSettingsWindow"}, {}, {"app.quit_request menu=0"}},
      {"commit data, then quit", true, {"stopModel"}, {0}, {"app.quit_request menu=0", "app.stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.host.settingsOpen = true;
    rig.coordinator.setHost(&rig.host);
    if (c.commitRequested) rig.coordinator.sessionCommitRequested();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    QCoreApplication::processEvents();  // the stop, when one was queued
    EXPECT_EQ(rig.host.calls, c.calls);
    EXPECT_EQ(rig.exits, c.exits);
    EXPECT_EQ(rig.events(), c.events);
  }
}

}  // namespace
}  // namespace zorvan::desktop
