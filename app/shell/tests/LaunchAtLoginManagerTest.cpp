#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/installation/LaunchAtLoginManager.h"
#include "app/shell/testing/MemoryLoginItemService.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

using Status = LoginItemStatus;
constexpr const char* kKey = "com.zorvan.launchAtLogin";

TEST(LaunchAtLoginManager, SynchronizeAndSwitchFollowTheStoredChoiceAndTheService) {
  enum class Action { synchronize, switchOn, switchOff };
  struct Case {
    const char* name;
    std::optional<QVariant> stored;
    Status status;
    bool wantsApproval;
    bool fails;
    Action action;
    // Expected:
    int registers;
    int unregisters;
    std::optional<QVariant> storedAfter;
    bool hasError;
    std::vector<std::string> events;
    Status statusAfter;
  };
  const std::vector<Case> cases = {
      {"first launch registers",
       std::nullopt,
       Status::notRegistered,
       false,
       false,
       Action::synchronize,
       1,
       0,
       true,
       false,
       {"login_item.status"},
       Status::enabled},
      {"first launch waiting for approval",
       std::nullopt,
       Status::notRegistered,
       true,
       false,
       Action::synchronize,
       1,
       0,
       true,
       false,
       {"login_item.status"},
       Status::requiresApproval},
      {"first launch whose registration fails",
       std::nullopt,
       Status::notRegistered,
       false,
       true,
       Action::synchronize,
       1,
       0,
       std::nullopt,
       true,
       {"login_item.update_failed", "login_item.status"},
       Status::notRegistered},
      {"stored false, enabled elsewhere: only the status",
       false,
       Status::enabled,
       false,
       false,
       Action::synchronize,
       0,
       0,
       false,
       false,
       {},
       Status::enabled},
      {"stored true, item gone: only the status",
       true,
       Status::notRegistered,
       false,
       false,
       Action::synchronize,
       0,
       0,
       true,
       false,
       {},
       Status::notRegistered},
      {"a stored text is a choice too",
       QString("yes"),
       Status::notRegistered,
       false,
       false,
       Action::synchronize,
       0,
       0,
       QString("yes"),
       false,
       {},
       Status::notRegistered},
      {"on while waiting for approval calls nothing",
       false,
       Status::requiresApproval,
       false,
       false,
       Action::switchOn,
       0,
       0,
       true,
       false,
       {"login_item.status"},
       Status::requiresApproval},
      {"on while enabled calls nothing",
       false,
       Status::enabled,
       false,
       false,
       Action::switchOn,
       0,
       0,
       true,
       false,
       {"login_item.status"},
       Status::enabled},
      {"off while enabled unregisters",
       true,
       Status::enabled,
       false,
       false,
       Action::switchOff,
       0,
       1,
       false,
       false,
       {"login_item.status"},
       Status::notRegistered},
      {"off while waiting for approval unregisters",
       true,
       Status::requiresApproval,
       false,
       false,
       Action::switchOff,
       0,
       1,
       false,
       false,
       {"login_item.status"},
       Status::notRegistered},
      {"off while not registered calls nothing",
       true,
       Status::notRegistered,
       false,
       true,
       Action::switchOff,
       0,
       0,
       false,
       false,
       {"login_item.status"},
       Status::notRegistered},
      {"a failed unregister keeps the choice",
       true,
       Status::enabled,
       false,
       true,
       Action::switchOff,
       0,
       1,
       true,
       true,
       {"login_item.update_failed", "login_item.status"},
       Status::enabled},
      {"outside a bundle registering fails",
       false,
       Status::notFound,
       false,
       true,
       Action::switchOn,
       1,
       0,
       false,
       true,
       {"login_item.update_failed", "login_item.status"},
       Status::notFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryPreferences preferences(c.stored ? QMap<QString, QVariant>{{kKey, *c.stored}}
                                           : QMap<QString, QVariant>{});
    testing::TestEventLog log;
    MemoryLoginItemService service;
    service.setStatus(c.status);
    service.setWantsApproval(c.wantsApproval);
    service.setFails(c.fails);
    LaunchAtLoginManager manager({preferences, log.logger(), service});
    EXPECT_EQ(manager.status(), c.status);
    switch (c.action) {
      case Action::synchronize:
        manager.synchronize();
        break;
      case Action::switchOn:
        manager.setEnabled(true);
        break;
      case Action::switchOff:
        manager.setEnabled(false);
        break;
    }
    EXPECT_EQ(service.registers(), c.registers);
    EXPECT_EQ(service.unregisters(), c.unregisters);
    EXPECT_EQ(preferences.values().contains(kKey), c.storedAfter.has_value());
    if (c.storedAfter) {
      EXPECT_EQ(preferences.values().value(kKey), *c.storedAfter);
    }
    EXPECT_EQ(manager.hasError(), c.hasError);
    EXPECT_EQ(log.names(), c.events);
    EXPECT_EQ(manager.status(), c.statusAfter);
    if (!c.events.empty()) {
      EXPECT_EQ(log.events().back().metrics.at("status"), static_cast<int>(c.statusAfter));
    }
  }
}

TEST(LaunchAtLoginManager, IsEnabledForEnabledAndWaitingOnly) {
  const std::vector<std::pair<Status, bool>> cases = {{Status::notRegistered, false},
                                                      {Status::enabled, true},
                                                      {Status::requiresApproval, true},
                                                      {Status::notFound, false}};
  for (const auto& [status, enabled] : cases) {
    SCOPED_TRACE(static_cast<int>(status));
    MemoryPreferences preferences;
    testing::TestEventLog log;
    MemoryLoginItemService service;
    service.setStatus(status);
    LaunchAtLoginManager manager({preferences, log.logger(), service});
    EXPECT_EQ(manager.isEnabled(), enabled);
  }
}

TEST(LaunchAtLoginManager, ASecondLaunchAfterAFailedFirstOneTriesAgainAndClearsTheError) {
  MemoryPreferences preferences;
  testing::TestEventLog log;
  MemoryLoginItemService service;
  service.setFails(true);
  std::vector<std::string> announced;
  {
    LaunchAtLoginManager first({preferences, log.logger(), service});
    first.synchronize();
    EXPECT_TRUE(first.hasError());
  }
  service.setFails(false);
  LaunchAtLoginManager second({preferences, log.logger(), service});
  QObject::connect(&second, &LaunchAtLoginManager::statusChanged,
                   [&] { announced.push_back("status"); });
  QObject::connect(&second, &LaunchAtLoginManager::hasErrorChanged,
                   [&] { announced.push_back("error"); });
  second.synchronize();
  EXPECT_EQ(service.registers(), 2);
  EXPECT_TRUE(second.isEnabled());
  EXPECT_EQ(preferences.values().value(kKey), QVariant(true));
  EXPECT_EQ(announced, std::vector<std::string>{"status"});
}

}  // namespace
}  // namespace zorvan::shell
