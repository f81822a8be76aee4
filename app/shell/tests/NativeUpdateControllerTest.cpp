/*
 * Drives NativeUpdateController through a fake update framework and in-memory preferences,
 * checking its state, logged events, last-check time, quit flag and stored automatic-check switch.
 * Each test builds an UpdateControllerFixture, whose factory makes a FakeUpdateFramework,
 * remembers it and counts how often it was made. Tests then call start or checkForUpdates and fire
 * delegate callbacks on the fake. The controller's clock always says kNow, while each fake reports
 * kEarlier as its last check, so which value lastChecked returns shows whether a callback stamped
 * the time.
 */
#include <gtest/gtest.h>

#include "app/shell/installation/NativeUpdateController.h"
#include "app/shell/testing/FakeUpdateFramework.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell {
namespace {

using Kind = NativeUpdateController::State::Kind;
using State = NativeUpdateController::State;

// Two fixed instants, kEarlier before kNow; tests only compare against them.
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'750'000'000, Qt::UTC);
const QDateTime kEarlier = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
// Default executable for every fixture; the bundle test passes other paths that make the
// controller refuse to build the framework.
constexpr const char* kBundled = "/Applications/Zorvan.app/Contents/MacOS/Zorvan";

// Member order matters: the log, preferences, quit flag, framework pointer and counter are
// declared before m_controller, so they exist before it takes references to them and outlive it.
class UpdateControllerFixture {
 public:
  explicit UpdateControllerFixture(QMap<QString, QVariant> stored = {},
                                   std::filesystem::path executable = kBundled)
      : m_preferences(std::move(stored)),
        m_controller(NativeUpdateController::Dependencies{
            .preferences = m_preferences,
            .logger = m_log.logger(),
            .quitFlag = m_quit,
            .executable = std::move(executable),
            .makeFramework =
                [this](UpdaterDelegate& delegate) {
                  // Counts creations so tests can check the framework is made once, or never; the
                  // raw pointer is kept while ownership passes to the controller.
                  ++m_made;
                  auto framework = std::make_unique<FakeUpdateFramework>(delegate);
                  framework->setLastCheck(kEarlier);
                  m_framework = framework.get();
                  return framework;
                },
            .now = [] { return kNow; },
        }) {}

  NativeUpdateController& controller() { return m_controller; }
  // Null until the controller has asked for a framework, so tests call start or checkForUpdates
  // first.
  FakeUpdateFramework* framework() { return m_framework; }
  MemoryPreferences& preferences() { return m_preferences; }
  testing::TestEventLog& log() { return m_log; }
  const QuitFlag& quit() const { return m_quit; }
  int made() const { return m_made; }

 private:
  testing::TestEventLog m_log;
  MemoryPreferences m_preferences;
  QuitFlag m_quit;
  FakeUpdateFramework* m_framework = nullptr;
  int m_made = 0;
  NativeUpdateController m_controller;
};

// Each case begins a check on a fresh fixture, fires one callback, then compares the state, the
// events after the request, the failure code, whether lastChecked moved to kNow, and whether the
// quit flag is set (only for "relaunch").
TEST(NativeUpdateController, CallbacksSetStateEventAndLastChecked) {
  // otherDomain carries the same number as the "abort 1001" case under another domain, and must
  // fail like any other error.
  const UpdateError otherDomain{"NSURLErrorDomain", 1001};
  const UpdateError ours{kUpdaterErrorDomain, 7};
  struct Case {
    const char* name;
    std::function<void(UpdaterDelegate&)> callback;
    State state;
    std::vector<std::string> events;
    std::optional<std::int64_t> code;
    bool lastCheckedNow;
  };
  const std::vector<Case> cases = {
      {"found",
       [](auto& d) { d.updaterDidFindValidUpdate("2.0.0"); },
       State::available("2.0.0"),
       {"updates.available"},
       {},
       true},
      {"none",
       [](auto& d) { d.updaterDidNotFindUpdate(); },
       State::of(Kind::current),
       {"updates.current"},
       {},
       true},
      {"cancelled",
       [](auto& d) { d.userDidCancelDownload(); },
       State::of(Kind::idle),
       {},
       {},
       false},
      {"abort 1001",
       [](auto& d) {
         // The no-update abort of the framework's own domain counts as finding nothing: state
         // current and time stamped, but no event.
         d.updaterDidAbort({kUpdaterErrorDomain, kNoUpdateErrorCode});
       },
       State::of(Kind::current),
       {},
       {},
       true},
      {"abort 4007",
       [](auto& d) {
         // Cancelled and postponed installs fall back to idle with no event and no new time.
         d.updaterDidAbort({kUpdaterErrorDomain, kInstallationCanceledErrorCode});
       },
       State::of(Kind::idle),
       {},
       {},
       false},
      {"abort 4008",
       [](auto& d) {
         d.updaterDidAbort({kUpdaterErrorDomain, kInstallationPostponedErrorCode});
       },
       State::of(Kind::idle),
       {},
       {},
       false},
      {"abort other code",
       [ours](auto& d) { d.updaterDidAbort(ours); },
       State::of(Kind::failed),
       {"updates.failed"},
       7,
       false},
      {"abort 1001 of another domain",
       [otherDomain](auto& d) { d.updaterDidAbort(otherDomain); },
       State::of(Kind::failed),
       {"updates.failed"},
       1001,
       false},
      {"cycle finished while checking",
       [](auto& d) { d.updaterDidFinishUpdateCycle(std::nullopt); },
       State::of(Kind::idle),
       {},
       {},
       false},
      {"cycle finished with an error",
       [ours](auto& d) { d.updaterDidFinishUpdateCycle(ours); },
       State::of(Kind::checking),
       {},
       {},
       false},
      {"relaunch",
       [](auto& d) { d.updaterWillRelaunchApplication(); },
       State::of(Kind::checking),
       {},
       {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateControllerFixture fixture;
    fixture.controller().checkForUpdates();
    // Preconditions of every case: the check moved to checking, and the new framework still
    // reports kEarlier.
    ASSERT_EQ(fixture.controller().state(), State::of(Kind::checking));
    ASSERT_EQ(fixture.controller().lastChecked(), kEarlier);
    c.callback(fixture.framework()->delegate());
    EXPECT_EQ(fixture.controller().state(), c.state);
    auto names = fixture.log().names();
    // The request logged by checkForUpdates comes first, so it is dropped before comparing with
    // the case's list.
    names.erase(names.begin());  // "updates.request"
    EXPECT_EQ(names, c.events);
    if (c.code) {
      EXPECT_EQ(fixture.log().named("updates.failed").at(0).metrics.at("code"), *c.code);
    }
    EXPECT_EQ(fixture.controller().lastChecked(), c.lastCheckedNow ? kNow : kEarlier);
    EXPECT_EQ(fixture.quit().isSet(), std::string(c.name) == "relaunch");
  }
}

// After a no-update result outside a check, the cycle's end keeps current instead of falling back
// to idle as it does during a check.
TEST(NativeUpdateController, CycleFinishedOutsideACheckChangesNothing) {
  UpdateControllerFixture fixture;
  fixture.controller().start();
  fixture.framework()->delegate().updaterDidNotFindUpdate();
  fixture.framework()->delegate().updaterDidFinishUpdateCycle(std::nullopt);
  EXPECT_EQ(fixture.controller().state(), State::of(Kind::current));
}

// None of these paths is accepted as an executable inside a bundle. For each, start leaves the
// controller unstarted, a check fails at once, no framework is made and nothing is logged.
TEST(NativeUpdateController, OutsideABundleNeverMakesTheFrameworkAndFailsAChecks) {
  for (const char* executable :
       {"/usr/bin/Zorvan", "", "/opt/.app/Contents/MacOS/Zorvan", "/x/Zorvan.app/MacOS/Zorvan",
        "/x/Zorvan.app/Contents/MacOS/sub/Zorvan", "Zorvan.app/Contents/MacOS/Zorvan"}) {
    SCOPED_TRACE(executable);
    UpdateControllerFixture fixture({}, executable);
    fixture.controller().start();
    EXPECT_FALSE(fixture.controller().started());
    fixture.controller().checkForUpdates();
    EXPECT_EQ(fixture.controller().state(), State::of(Kind::failed));
    EXPECT_EQ(fixture.made(), 0);
    EXPECT_TRUE(fixture.log().names().empty());
  }
}

// A second start neither makes nor starts another framework, the check reuses it, and
// lastCheckedChanged fires just once.
TEST(NativeUpdateController, StartsOnceAndReadsTheLastCheck) {
  UpdateControllerFixture fixture;
  int lastChecked = 0;
  QObject::connect(&fixture.controller(), &NativeUpdateController::lastCheckedChanged,
                   [&] { ++lastChecked; });
  fixture.controller().start();
  fixture.controller().start();
  fixture.controller().checkForUpdates();
  EXPECT_EQ(fixture.made(), 1);
  EXPECT_EQ(fixture.framework()->starts(), 1);
  EXPECT_EQ(fixture.framework()->checks(), 1);
  EXPECT_EQ(fixture.controller().lastChecked(), kEarlier);
  EXPECT_EQ(lastChecked, 1);
}

// When the framework says it can't check, the request is still forwarded and logged, but the state
// stays idle.
TEST(NativeUpdateController, ACheckThatCannotBeginKeepsTheStateButAsksTheFramework) {
  UpdateControllerFixture fixture;
  fixture.controller().start();
  fixture.framework()->setCanCheck(false);
  fixture.controller().checkForUpdates();
  EXPECT_EQ(fixture.controller().state(), State::of(Kind::idle));
  EXPECT_EQ(fixture.framework()->checks(), 1);
  EXPECT_EQ(fixture.log().names(), std::vector<std::string>{"updates.request"});
}

// Only a stored boolean counts; text or numbers that look false fall back to on. Reading never
// writes the preference, and start hands the value to the framework.
TEST(NativeUpdateController, AutomaticChecksFollowTheStoredBooleanOnly) {
  struct Case {
    const char* name;
    QMap<QString, QVariant> stored;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"absent", {}, true},
      {"a text", {{"autoUpdateEnabled", QString("false")}}, true},
      {"a number", {{"autoUpdateEnabled", 0}}, true},
      {"false", {{"autoUpdateEnabled", false}}, false},
      {"true", {{"autoUpdateEnabled", true}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateControllerFixture fixture(c.stored);
    EXPECT_EQ(fixture.controller().automaticallyChecksForUpdates(), c.expected);
    EXPECT_EQ(fixture.preferences().writeCount(), 0);
    fixture.controller().start();
    EXPECT_EQ(fixture.framework()->automatic(), c.expected);
  }
}

// Before start, the switch is stored, announced and applied when the framework is made; after
// start it reaches the live framework at once, both ways.
TEST(NativeUpdateController, SwitchingOffBeforeAndAfterStartStoresAndReachesTheFramework) {
  UpdateControllerFixture before;
  std::vector<bool> changed;
  QObject::connect(&before.controller(),
                   &NativeUpdateController::automaticallyChecksForUpdatesChanged,
                   [&](bool on) { changed.push_back(on); });
  before.controller().setAutomaticallyChecksForUpdates(false);
  EXPECT_EQ(before.preferences().storedBoolean("autoUpdateEnabled"), false);
  EXPECT_EQ(changed, std::vector<bool>{false});
  before.controller().start();
  EXPECT_EQ(before.framework()->automatic(), false);

  UpdateControllerFixture after;
  after.controller().start();
  ASSERT_EQ(after.framework()->automatic(), true);
  after.controller().setAutomaticallyChecksForUpdates(false);
  EXPECT_EQ(after.framework()->automatic(), false);
  EXPECT_EQ(after.preferences().storedBoolean("autoUpdateEnabled"), false);
  after.controller().setAutomaticallyChecksForUpdates(true);
  EXPECT_EQ(after.framework()->automatic(), true);
  EXPECT_EQ(after.preferences().storedBoolean("autoUpdateEnabled"), true);
}

}  // namespace
}  // namespace zorvan::shell
