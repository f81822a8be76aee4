// The scan loop and the folding of results.
#include <gtest/gtest.h>

#include "app/shell/tests/ViewModelTestSupport.h"
#include "base/Sha256.h"

namespace zorvan::shell {
namespace {

using testing::change;
using testing::enrollmentProbe;
using testing::probe;
using testing::result;
using testing::row;
using testing::scanFailure;
using Strings = std::vector<std::string>;

// Fixture for the scan loop; started() gives an active model whose start scan has been completed
// with the given result.
class ScanLoopTest : public testing::ViewModelTest {};

// Requests arriving during a scan are joined into one follow-up scan with reason queued, and the
// first caller's callback waits for that follow-up to end.
TEST_F(ScanLoopTest, RequestsDuringAScanMergeIntoOneFollowUpThatTheFirstCallerAwaits) {
  struct Case {
    const char* name;
    std::vector<Strings> requests;
    std::vector<std::int64_t> queuedMetrics;
    std::optional<Strings> followUp;
  };
  const std::vector<Case> cases = {
      {"three lists",
       {{"profiles"}, {"agents", "profiles"}, {"btm"}},
       {1, 2, 1},
       Strings{"agents", "btm", "profiles"}},
      {"one asks for all", {{"profiles"}, {}, {"btm"}}, {1, 0, 1}, Strings{}},
      {"none", {}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case keeps queued requests of one case out of the next.
    m_model.reset();
    started();
    const std::size_t before = m_backend->scans().size();
    bool firstDone = false;
    model().runScan({"agents"}, "manual", [&] { firstDone = true; });
    for (const auto& request : c.requests) model().runScan(request, "event");
    // While the first scan runs, no further request reaches the backend.
    ASSERT_EQ(m_backend->scans().size(), before + 1);

    ASSERT_TRUE(m_backend->completeScan(result({probe("agents")})));
    if (c.followUp) {
      ASSERT_EQ(m_backend->scans().size(), before + 2);
      EXPECT_EQ(m_backend->scans().back().reason, "queued");
      EXPECT_EQ(m_backend->scans().back().sources, *c.followUp);
      EXPECT_TRUE(model().scanning());
      EXPECT_FALSE(firstDone);
      ASSERT_TRUE(m_backend->completeScan(result({})));
    }
    EXPECT_EQ(m_backend->scans().size(), before + (c.followUp ? 2 : 1));
    EXPECT_TRUE(firstDone);
    EXPECT_FALSE(model().scanning());
  }
  // The scan.queued metrics of all cases are compared in order, one per queued request: 1, 2, 1
  // then 1, 0, 1, and none for the last case.
  std::vector<std::int64_t> metrics;
  for (const auto& event : m_log.named("scan.queued"))
    metrics.push_back(event.metrics.at("sources"));
  std::vector<std::int64_t> expected;
  for (const auto& c : cases)
    expected.insert(expected.end(), c.queuedMetrics.begin(), c.queuedMetrics.end());
  EXPECT_EQ(metrics, expected);
  m_log.expectAllAdmitted();
}

TEST_F(ScanLoopTest, AnInactiveModelNeitherScansNorQueuesNorLogs) {
  bool done = false;
  // The model was never started, so the callback runs at once with no scan, no queue and no log
  // entry.
  model().runScan({"profiles"}, "manual", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_TRUE(m_backend->scans().empty());
  EXPECT_FALSE(model().scanning());
  EXPECT_TRUE(m_log.names().empty());
}

TEST_F(ScanLoopTest, ScanStartsWithTheDeepSettingOfItsStart) {
  // The stored detailed preference decides deep for a scan started afterwards.
  m_preferences.setBoolean("detailed", true);
  started();
  model().runScan({"btm"}, "manual");
  ASSERT_FALSE(m_backend->scans().empty());
  EXPECT_TRUE(m_backend->scans().back().deep);
  EXPECT_EQ(m_backend->scans().back().sources, Strings{"btm"});
  EXPECT_EQ(m_backend->scans().back().reason, "manual");
}

TEST_F(ScanLoopTest, AResultIsDroppedWhenCancelledDeactivatedOrDeepChanged) {
  struct Case {
    const char* name;
    std::function<void(AppViewModel&)> meanwhile;
    std::vector<std::int64_t> skipped;  // "deep" of the "scan.skipped" events
  };
  const std::vector<Case> cases = {
      {"deep switched", [](AppViewModel& m) { m.setDeep(true); }, {0}},
      {"deactivated", [](AppViewModel& m) { m.setActive(false); }, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_model.reset();
    m_preferences.remove("detailed");
    const auto startEnd = m_log.named("scan.end.unknown").size();
    started();
    const auto afterStart = m_log.named("scan.end.unknown").size();
    EXPECT_EQ(afterStart, startEnd + 1);
    model().runScan({"profiles"}, "manual");
    // The pending scan's stop token is taken before the change so the test can see that the change
    // requested a stop.
    const auto stop = m_backend->pendingScanStop();
    ASSERT_TRUE(stop);
    c.meanwhile(model());
    EXPECT_TRUE(stop->stop_requested());
    const auto snapshot = model().snapshot();
    // The service answers a cancelled scan with a result when the worker had already ended.
    ASSERT_TRUE(m_backend->completeScan(
        result({probe("profiles", {row("profiles", "profile", "P", std::string(32, 'a'))})})));
    // The late result is discarded: the snapshot is unchanged, no scan end is logged and no
    // notification is sent.
    EXPECT_EQ(model().snapshot(), snapshot);
    EXPECT_EQ(m_log.named("scan.end.unknown").size(), afterStart);
    EXPECT_TRUE(m_center.requests().empty());
  }
  // A cancelled scan that ends in ScanCancelled logs that it was skipped, with its deep setting.
  m_model.reset();
  // Deep is on when the scan starts and off before it ends, so the skipped event's deep metric of
  // 1 shows it records the setting at the start.
  m_preferences.setBoolean("detailed", true);
  started();
  model().runScan({"profiles"}, "manual");
  model().setDeep(false);
  ASSERT_TRUE(
      m_backend->completeScan(ScanBackend::ScanOutcome::failure(auditcore::ScanCancelled{})));
  const auto skipped = m_log.named("scan.skipped");
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].metrics.at("deep"), 1);
  // A cancelled scan is not a failure.
  EXPECT_FALSE(model().failure());
}

TEST_F(ScanLoopTest, AFailedScanMarksItsSourcesStaleAndForgetsTheEnrollmentCheckWhenItCoveredIt) {
  struct Case {
    Strings sources;
    bool keepsEnrollmentCheck;
    bool agentsStale;
  };
  const std::vector<Case> cases = {
      {{"agents"}, true, true}, {{}, false, true}, {{"btm", "enrollment"}, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sources));
    m_model.reset();
    started(result({enrollmentProbe("yes"), probe("agents")}));
    ASSERT_TRUE(model().lastEnrollmentCheck());
    model().runScan(c.sources, "manual");
    ASSERT_TRUE(m_backend->completeScan(scanFailure()));
    EXPECT_TRUE(model().failure());
    EXPECT_EQ(model().lastEnrollmentCheck().has_value(), c.keepsEnrollmentCheck);
    const auto& probes = model().snapshot().probes();
    const auto agents = std::find_if(probes.begin(), probes.end(),
                                     [](const auto& p) { return p.source == "agents"; });
    ASSERT_NE(agents, probes.end());
    // Stale is any status other than ok.
    EXPECT_EQ(agents->status != "ok", c.agentsStale);
    EXPECT_FALSE(model().scanning());
  }
  EXPECT_TRUE(m_log.named("scan.skipped").empty());
}

TEST_F(ScanLoopTest, EachResultLogsItsEventsByTheProbesItCarries) {
  struct Case {
    Strings sources;
    bool management;
    bool privacy;
  };
  // Management is resolved when profiles or enrollment are present; the privacy join runs for
  // profiles or any of userTCC, overrides and systemTCC; an empty result logs neither.
  const std::vector<Case> cases = {
      {{}, false, false},
      {{"profiles"}, true, true},
      {{"agents"}, false, false},
      {{"enrollment"}, true, false},
      {{"userTCC", "overrides", "systemTCC"}, false, true},
  };
  started();
  std::int64_t scanID = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sources));
    const auto managementBefore = m_log.named("management.resolved").size();
    const auto privacyBefore = m_log.named("privacy.join").size();
    std::vector<auditcore::Probe> probes;
    for (const auto& source : c.sources) probes.push_back(probe(source));
    // Each apply gets a new scan id, 11 to 15, which the closing scan.end event must carry.
    model().apply(result(probes, ++scanID));
    EXPECT_EQ(m_log.named("management.resolved").size(), managementBefore + (c.management ? 1 : 0));
    EXPECT_EQ(m_log.named("privacy.join").size(), privacyBefore + (c.privacy ? 1 : 0));
    const auto events = m_log.events();
    ASSERT_FALSE(events.empty());
    // The last event of each apply is its scan end, with no rows and the tier, score and partial
    // metrics.
    EXPECT_EQ(events.back().code, "scan.end.unknown");
    EXPECT_EQ(events.back().metrics.at("scan"), scanID);
    EXPECT_EQ(events.back().metrics.at("rows"), 0);
    for (const char* key : {"tier", "score", "partial"})
      EXPECT_TRUE(events.back().metrics.count(key)) << key;
  }
  const auto resolved = m_log.named("management.resolved");
  ASSERT_FALSE(resolved.empty());
  for (const char* key :
       {"organization_visible", "platform_visible", "host_visible", "identity_ambiguous", "scan"}) {
    EXPECT_TRUE(resolved.back().metrics.count(key)) << key;
  }
  m_log.expectAllAdmitted();
}

TEST_F(ScanLoopTest, ApplyFoldsStateInOrderAndObserversHearAfterTheSet) {
  started();
  int snapshotSignals = 0;
  int failureSignals = 0;
  bool sawNewSnapshot = false;
  // The handler reads the snapshot, so a count of 2 proves the new snapshot was set before the
  // signal.
  QObject::connect(&model(), &AppViewModel::snapshotChanged, &model(), [&] {
    ++snapshotSignals;
    sawNewSnapshot = model().snapshot().probes().size() == 2;
  });
  QObject::connect(&model(), &AppViewModel::failureChanged, &model(), [&] { ++failureSignals; });

  auto r = result({enrollmentProbe("yes"),
                   probe("profiles", {row("profiles", "profile", "Wi-Fi", std::string(32, 'a')),
                                      row("profiles", "profile", "VPN", std::string(32, 'b'))})});
  // A change's reference is the SHA-256 hex of the installation followed by a row's fingerprint,
  // here matching the Wi-Fi row.
  const std::string referenced = base::sha256Hex("INSTALLATION" + std::string(32, 'a'));
  auditcore::Change event = change("added", 1);
  event.reference = referenced;
  // The second change has no such reference, so only one visible name results.
  r.history = {event, change("added", 1)};
  // A storage error sets the failure, announced by exactly one failureChanged signal.
  r.storageError = true;
  model().apply(r);

  EXPECT_TRUE(sawNewSnapshot);
  EXPECT_EQ(snapshotSignals, 1);
  EXPECT_EQ(model().snapshot().ruleVersion(), "rules-1");
  EXPECT_EQ(model().snapshot().updated(), m_now);
  EXPECT_EQ(model().events(), r.history);
  EXPECT_TRUE(model().failure());
  EXPECT_EQ(failureSignals, 1);
  EXPECT_EQ(model().installation(), "INSTALLATION");
  EXPECT_EQ(model().visibleNames(), (AppViewModel::VisibleNames{{referenced, "Wi-Fi"}}));
  EXPECT_EQ(model().lastEnrollmentCheck(), m_now);
  // With the enrollment probe answering yes the end event is named scan.end.yes rather than
  // scan.end.unknown.
  EXPECT_EQ(m_log.named("scan.end.yes").size(), 1u);

  // No installation or no history: no names.
  r.installation = "";
  // An empty installation yields no names even though the references still exist.
  model().apply(r);
  EXPECT_TRUE(model().visibleNames().empty());
}

TEST_F(ScanLoopTest, TheEnrollmentCheckTimeFollowsResultsThatCarryTheEnrollmentProbe) {
  started();
  model().apply(result({enrollmentProbe("no")}));
  EXPECT_EQ(model().lastEnrollmentCheck(), m_now);
  m_now += std::chrono::seconds(5);
  model().apply(result({probe("agents")}));
  // A result without the enrollment probe keeps the earlier check time.
  EXPECT_EQ(model().lastEnrollmentCheck(), m_now - std::chrono::seconds(5));
  model().apply(result({enrollmentProbe("maybe")}));
  // An enrollment answer of maybe clears the check time instead of setting it.
  EXPECT_FALSE(model().lastEnrollmentCheck());
}

TEST_F(ScanLoopTest, AnActivityRecordNeverClearsTheFailureOfAScanButMaySetIt) {
  started();
  model().runScan({"agents"}, "manual");
  ASSERT_TRUE(m_backend->completeScan(scanFailure()));
  ASSERT_TRUE(model().failure());

  // Scan id 0 marks an activity record; it may not clear a scan's failure.
  model().apply(result({probe("unified")}, 0));
  EXPECT_TRUE(model().failure());

  model().apply(result({probe("agents")}, 7));
  // A real scan result with id 7 and no storage error clears it.
  EXPECT_FALSE(model().failure());
  auto storage = result({probe("unified")}, 0);
  storage.storageError = true;
  // A storage error still sets the failure even on an activity record.
  model().apply(storage);
  EXPECT_TRUE(model().failure());
}

TEST_F(ScanLoopTest, OneNotificationLeadsWithTheFirstChangeOfTheHighestRisk) {
  struct Case {
    const char* name;
    bool notifications;
    std::vector<auditcore::Change> changes;
    std::optional<NotificationRequest> expected;
  };
  auto noAfter = change("removed", 2, "network", "extensions", "");
  auto withService = change("modified", 1, "tcc", "privacy", "present");
  withService.service = "Camera";
  // In the first case observed changes are ignored; of the other three, risk 2 is highest and
  // removed is its first, and the count 3 is every non-observed change.
  const std::vector<Case> cases = {
      {"lead by risk",
       true,
       {change("observed", 3), change("added", 1), change("removed", 2), change("modified", 2)},
       NotificationRequest{"zorvan.changes", "Zorvan · Profiles",
                           "Removed · Configuration profile · Present (3)"}},
      {"empty after, network extension",
       true,
       {noAfter},
       NotificationRequest{"zorvan.changes", "Zorvan · Extensions",
                           "Removed · Network extension (1)"}},
      {"service label",
       true,
       {withService},
       NotificationRequest{"zorvan.changes", "Zorvan · Privacy", "Changed · Camera · Present (1)"}},
      {"only observed", true, {change("observed", 3)}, std::nullopt},
      {"switched off", false, {change("added", 1)}, std::nullopt},
  };
  started();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model().setNotifications(c.notifications);
    const auto before = m_center.requests().size();
    auto r = result({});
    r.changes = c.changes;
    model().apply(r);
    ASSERT_EQ(m_center.requests().size(), before + (c.expected ? 1 : 0));
    if (c.expected) {
      EXPECT_EQ(m_center.requests().back(), *c.expected);
    }
  }
  // The center answers on a later event-loop turn, so the posts are logged after the loop is run.
  EXPECT_TRUE(m_log.named("notify.post").empty());  // answered on a later turn
  // The three successful cases post; the observed-only and switched-off cases post nothing.
  ASSERT_TRUE(testing::waitUntil([&] { return m_log.named("notify.post").size() == 3; }));
  m_center.setAddFailure(NotificationFailure::noService);
  model().setNotifications(true);
  auto r = result({});
  r.changes = {change("added", 1)};
  model().apply(r);
  ASSERT_TRUE(testing::waitUntil([&] { return m_log.named("notify.post").size() == 4; }));
  // A failed add is logged with error 1, while the first post logged error 0.
  EXPECT_EQ(m_log.named("notify.post").back().metrics.at("error"), 1);
  EXPECT_EQ(m_log.named("notify.post").front().metrics.at("error"), 0);
  m_log.expectAllAdmitted();
}

}  // namespace
}  // namespace zorvan::shell
