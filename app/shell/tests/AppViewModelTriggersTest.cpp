// What starts scans: activation, the periodic loop, deep scanning, wake, file events, activity,
// the panel and rule refreshes.
#include <gtest/gtest.h>

#include "app/shell/tests/ViewModelTestSupport.h"

namespace zorvan::shell {
namespace {

using std::chrono::seconds;
using testing::enrollmentProbe;
using testing::probe;
using testing::result;
using testing::row;
using testing::scanFailure;
using Strings = std::vector<std::string>;

// Fixture for the trigger tests. nextTick() drives one turn of the periodic loop on the fake sleep
// clock and returns the delay that turn waited, so a test can check both the interval and which
// pass it started.
class TriggerTest : public testing::ViewModelTest {
 protected:
  // Lets the periodic loop wait out its next interval and answers what it asks: its scan (empty
  // result) and, when it refreshes, the refresh (nothing staged). The interval waited.
  std::optional<Scheduler::Duration> nextTick() {
    // Nothing pending, or a wait that cannot be run, means the loop is idle. The helper then
    // returns nullopt and completes nothing.
    const auto wait = m_sleepClock.untilNext();
    if (!wait || !m_sleepClock.runNext()) return std::nullopt;
    // The scan started by this turn must finish before the loop can schedule its next wait; the
    // refresh is answered as not staged, so no extra "rules" pass is started.
    m_backend->completeScan(result({}));
    m_backend->completeRefresh(false);
    return wait;
  }
};

// Without deep scanning, the snapshot keeps only the shallow sources. Each pass is "periodic",
// each one waits 300 s, and each one asks for one automatic rule refresh.
TEST_F(TriggerTest, WithoutDeepScanningEveryTickIsAPeriodicPassFiveMinutesApart) {
  started(result({probe("agents"), probe("certificates"), probe("profiles"), probe("unified")}));
  // The start pass alone has requested one refresh so far. The flag records what was passed to the
  // refresh: automatic ones show false, while refreshRules(true) shows true.
  EXPECT_EQ(m_backend->refreshes(), std::vector<bool>{false});
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(nextTick(), Scheduler::Duration(seconds(300)));
  }
  // The first entry is the start pass, followed by one periodic pass per tick.
  EXPECT_EQ(reasons(), (Strings{"start", "periodic", "periodic", "periodic"}));
  // The snapshot's sources in its order, without certificates and unified.
  EXPECT_EQ(m_backend->scans()[1].sources, (Strings{"agents", "profiles"}));
  // Four refreshes: the start pass plus the three periodic passes.
  EXPECT_EQ(m_backend->refreshes(), std::vector<bool>(4, false));
}

// With deep scanning the loop ticks every 15 s, and each 20th pass is periodic. So 20 × 15 s = 300
// s keeps the periodic passes five minutes apart. Forty ticks give exactly two rounds of 19
// activity passes plus 1 periodic pass.
TEST_F(TriggerTest, WithDeepScanningNineteenActivityPassesComeBeforeEachPeriodicOne) {
  m_preferences.setBoolean("detailed", true);
  started();
  for (int tick = 0; tick < 40; ++tick) EXPECT_EQ(nextTick(), Scheduler::Duration(seconds(15)));
  Strings expected{"start"};
  for (int round = 0; round < 2; ++round) {
    expected.insert(expected.end(), 19, "activity");
    expected.push_back("periodic");
  }
  EXPECT_EQ(reasons(), expected);
  // scans()[1] is the first activity pass, which reads only the agent sources.
  EXPECT_EQ(m_backend->scans()[1].sources, (Strings{"agents", "agentLogs"}));
  // The start pass and the two periodic passes each refreshed the rules.
  EXPECT_EQ(m_backend->refreshes().size(), 3u);
}

// The loop arms its next wait only after its own scan has ended. It takes the interval from the
// deep setting as it stands then, not from when the pass began.
TEST_F(TriggerTest, TheLoopWaitsForItsScanAndReadsTheIntervalBeforeEachWait) {
  started();
  ASSERT_TRUE(m_sleepClock.runNext());
  // The sleep has fired and the periodic scan is running, so no new wait exists yet.
  EXPECT_EQ(m_sleepClock.pendingCount(), 0u);  // the periodic scan is still running
  model().setDeep(true);                       // replaces the loop with a "scope" pass
  m_backend->completeScan(result({}));         // the cancelled periodic scan
  ASSERT_EQ(reasons().back(), "queued");       // the scope pass merged behind it
  m_backend->completeScan(result({}));
  m_backend->completeRefresh(false);
  m_backend->completeRefresh(false);
  // One wait, of 15 s: the deep interval read after the switch, not the 300 s in force when the
  // periodic pass started.
  EXPECT_EQ(m_sleepClock.pendingDelays(), std::vector<Scheduler::Duration>{seconds(15)});
}

// Turning deep scanning off cancels the running scan and stores the preference. It trims the
// snapshot to shallow sources, logs one scope change and clears the stream generation. Turning it
// back on restores the generation but cannot bring back dropped probes.
TEST_F(TriggerTest, SwitchingDeepScanningReshapesTheSnapshotMonitorsAndLoop) {
  const std::vector<auditcore::Probe> probes = {
      probe("agentLogs"), probe("agents"),    probe("btm"),     probe("overrides"),
      probe("profiles"),  probe("systemTCC"), probe("unified"), probe("userTCC")};
  m_preferences.setBoolean("detailed", true);
  started(result(probes));
  EXPECT_TRUE(m_stream->generation());
  // A manual scan left running, so the tests can see whether a switch cancels it.
  model().runScan({"agents"}, "manual");
  const auto stop = m_backend->pendingScanStop();
  const int writes = m_preferences.writeCount();

  model().setDeep(true);  // unchanged: nothing at all
  EXPECT_EQ(m_preferences.writeCount(), writes);
  EXPECT_TRUE(m_log.named("scope.change").empty());
  EXPECT_FALSE(stop->stop_requested());

  model().setDeep(false);
  EXPECT_TRUE(stop->stop_requested());
  EXPECT_EQ(m_preferences.values().value("detailed"), QVariant(false));
  Strings left;
  for (const auto& p : model().snapshot().probes()) left.push_back(p.source);
  EXPECT_EQ(left, (Strings{"agents", "profiles"}));
  ASSERT_EQ(m_log.named("scope.change").size(), 1u);
  EXPECT_EQ(m_log.named("scope.change")[0].metrics.at("deep"), 0);
  // The stream generation held while deep scanning was on is gone once it is switched off.
  EXPECT_FALSE(m_stream->generation());
  m_backend->completeScan(ScanBackend::ScanOutcome::failure(auditcore::ScanCancelled{}));
  EXPECT_EQ(m_backend->scans().back().reason, "queued");  // the "scope" pass, merged
  EXPECT_TRUE(m_backend->scans().back().sources.empty());

  model().setDeep(true);
  // Only agents and profiles survived the switch off, and switching on again keeps both.
  EXPECT_EQ(model().snapshot().probes().size(), 2u);  // switching on drops nothing
  EXPECT_TRUE(m_stream->generation());
  EXPECT_EQ(m_log.named("scope.change").back().metrics.at("deep"), 1);
}

// Deactivation stops the running scan, empties the snapshot back to "rules-0", forgets the
// enrollment check, and cancels both the loop's sleep and the file stream. After setStopped(),
// activation is refused.
TEST_F(TriggerTest, DeactivationEmptiesTheStateAndStopsEverything) {
  started(result({enrollmentProbe("yes")}));
  model().runScan({"profiles"}, "manual");
  const auto stop = m_backend->pendingScanStop();
  model().setActive(false);
  EXPECT_TRUE(stop->stop_requested());
  EXPECT_TRUE(model().snapshot().probes().empty());
  EXPECT_EQ(model().snapshot().ruleVersion(), "rules-0");
  EXPECT_FALSE(model().lastEnrollmentCheck());
  EXPECT_EQ(m_sleepClock.pendingCount(), 0u);
  EXPECT_FALSE(m_streams.latest());
  // The model counts as scanning until the backend reports the cancelled scan as ended.
  EXPECT_TRUE(model().scanning());  // until the cancelled scan ends
  m_backend->completeScan(ScanBackend::ScanOutcome::failure(auditcore::ScanCancelled{}));
  EXPECT_FALSE(model().scanning());

  model().setStopped();
  model().setActive(true);
  EXPECT_FALSE(model().active());
}

// A power wake starts a "wake" pass and logs "app.wake" while the model is active. After
// deactivation and setStopped(), a wake neither scans nor logs.
TEST_F(TriggerTest, WakeRescansWhileActiveAndDoesNothingAfterQuit) {
  started();
  m_power.announceWake();
  EXPECT_EQ(reasons().back(), "wake");
  EXPECT_TRUE(m_backend->scans().back().sources.empty());
  EXPECT_EQ(m_log.named("app.wake").size(), 1u);
  m_backend->completeScan(result({}));

  model().setActive(false);
  model().setStopped();
  const auto scans = m_backend->scans().size();
  const auto logged = m_log.names().size();
  m_power.announceWake();
  EXPECT_EQ(m_backend->scans().size(), scans);
  EXPECT_EQ(m_log.names().size(), logged);
}

// A file event batch reaches the model as an "event" scan limited to the routed sources. Advancing
// the fake scheduler 3 s lets the batch close.
TEST_F(TriggerTest, AFileEventBatchBecomesAnEventScanOfItsSources) {
  started();
  ASSERT_TRUE(m_streams.latest());
  m_streams.latest()->deliver({{"/home/u/Library/LaunchAgents/com.example.plist", 0}});
  m_scheduler.advance(seconds(3));
  EXPECT_EQ(reasons().back(), "event");
  EXPECT_FALSE(m_backend->scans().back().sources.empty());
}

// The panel rescans when the last check is more than 300 s old, when the last scan failed, when no
// check exists, or when the check lies in the future. Example: 300 s does not rescan, but 301 s
// does. A -60 s offset places the check after the current time, which also rescans.
TEST_F(TriggerTest, OpeningThePanelRescansOnlyWhenItsDataMayBeStale) {
  struct Case {
    const char* name;
    std::optional<seconds> sinceCheck;  // none: never checked
    bool failed;
    bool scans;
  };
  const std::vector<Case> cases = {
      {"299 s", seconds(299), false, false}, {"300 s", seconds(300), false, false},
      {"301 s", seconds(301), false, true},  {"failure", seconds(1), true, true},
      {"never", std::nullopt, false, true},  {"future", seconds(-60), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case. The backend is shared, so scan counts are taken relative to the
    // count before the panel opens.
    m_model.reset();
    // An "unknown" enrollment answer leaves no check time, which is the "never" case.
    started(result({enrollmentProbe(c.sinceCheck ? "yes" : "unknown")}));
    if (c.failed) {
      model().runScan({"agents"}, "manual");
      m_backend->completeScan(scanFailure());
    }
    if (c.sinceCheck) m_now += *c.sinceCheck;
    const auto scans = m_backend->scans().size();
    model().panelOpened();
    EXPECT_EQ(m_backend->scans().size(), scans + (c.scans ? 1 : 0));
    if (c.scans) {
      EXPECT_EQ(reasons().back(), "panel");
      // While that scan runs, opening again does nothing.
      model().panelOpened();
      EXPECT_EQ(m_backend->scans().size(), scans + 1);
      EXPECT_TRUE(m_log.named("scan.queued").empty());
    }
  }
}

// An activity probe is recorded only with deep scanning. Once recorded, it enters the snapshot and
// starts a "delivery" pass over profiles, enrollment and overrides.
TEST_F(TriggerTest, ActivityIsRecordedAndAppliedOnlyWithDeepScanningAndADeliveryRescans) {
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep);
    m_model.reset();
    m_preferences.setBoolean("detailed", deep);
    started();
    auto activity = auditcore::Probe::activity("delivery", "Wi-Fi", m_now);
    ASSERT_TRUE(activity);
    model().handleEvent(*activity);
    ASSERT_EQ(m_backend->pendingRecords(), deep ? 1u : 0u);
    if (!deep) continue;
    EXPECT_EQ(m_backend->records().back(), std::vector<auditcore::Probe>{*activity});
    auto recorded = result({*activity}, 0);
    m_backend->completeRecord(recorded);
    EXPECT_EQ(model().snapshot().probes().size(), 1u);
    EXPECT_EQ(reasons().back(), "delivery");
    EXPECT_EQ(m_backend->scans().back().sources, (Strings{"profiles", "enrollment", "overrides"}));
  }
  // A record that comes back after deep scanning was switched off is dropped.
  auto activity = auditcore::Probe::activity("checkin", "server", m_now);
  ASSERT_TRUE(activity);
  // Ends the delivery pass still running from the deep case, so the next counts start from an idle
  // model.
  m_backend->completeScan(result({}));
  const auto scans = m_backend->scans().size();
  model().handleEvent(*activity);
  model().setDeep(false);
  m_backend->completeScan(result({}));
  // This record was requested while deep scanning was on, but it comes back after the switch off.
  m_backend->completeRecord(result({*activity}, 0));
  EXPECT_TRUE(std::none_of(model().snapshot().probes().begin(), model().snapshot().probes().end(),
                           [](const auto& p) { return p.source == "unified"; }));
  // The late record adds no probe and starts no pass of its own.
  EXPECT_EQ(m_backend->scans().size(), scans + 1);  // only the "scope" pass
}

// With automatic update checks off, neither the start pass nor the loop refreshes the rules. A
// user refresh still runs; a staged catalog starts a "rules" pass, and an unstaged one starts
// nothing.
TEST_F(TriggerTest, AutomaticRuleRefreshesFollowTheUpdateSettingAndAStagedCatalogRescans) {
  m_updates.setAutomaticallyChecksForUpdates(false);
  started();
  EXPECT_TRUE(m_backend->refreshes().empty());
  nextTick();
  EXPECT_TRUE(m_backend->refreshes().empty());

  model().refreshRules(true);
  ASSERT_EQ(m_backend->refreshes(), std::vector<bool>{true});
  m_backend->completeRefresh(true);
  EXPECT_EQ(reasons().back(), "rules");
  EXPECT_TRUE(m_backend->scans().back().sources.empty());
  m_backend->completeScan(result({}));

  model().refreshRules(true);
  const auto scans = m_backend->scans().size();
  m_backend->completeRefresh(false);
  EXPECT_EQ(m_backend->scans().size(), scans);
}

}  // namespace
}  // namespace zorvan::shell
