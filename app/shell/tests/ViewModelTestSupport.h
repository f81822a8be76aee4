#pragma once

// What the view model's tests share: a model over hand-driven fakes (scan backend, schedulers,
// file events, notification centre, power events, save panel, error alert, links), a fixed wall
// clock the test moves, a real event log read back, and builders of probes and results.

#include <gtest/gtest.h>

#include <QMap>
#include <QVariant>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppViewModel.h"
#include "app/shell/FakeScanBackend.h"
#include "app/shell/FakeScheduler.h"
#include "app/shell/MemoryFileEventStreams.h"
#include "app/shell/MemoryPreferences.h"
#include "app/shell/tests/MonitorTestSupport.h"

namespace zorvan::shell::testing {

inline auditcore::Finding row(std::string category, std::string kind, std::string name,
                              std::string id, std::string state = "present") {
  auditcore::Finding finding;
  finding.id = std::move(id);
  finding.category = std::move(category);
  finding.kind = std::move(kind);
  finding.name = std::move(name);
  finding.state = std::move(state);
  return finding;
}

inline auditcore::Probe probe(std::string source, std::vector<auditcore::Finding> rows = {},
                              std::string status = "ok") {
  auditcore::Probe made;
  made.source = std::move(source);
  made.status = std::move(status);
  made.rows = std::move(rows);
  return made;
}

// An enrollment record whose verdict is `state` ("yes" or "no"; anything else reads unknown).
inline auditcore::Probe enrollmentProbe(const std::string& state) {
  return probe("enrollment", {row("management", "enrollment", "MDM", std::string(32, 'e'), state)});
}

inline auditcore::ScanResult result(std::vector<auditcore::Probe> probes, std::int64_t scanID = 1) {
  auditcore::ScanResult made;
  made.ruleVersion = "rules-1";
  made.scanID = scanID;
  made.probes = std::move(probes);
  made.installation = "INSTALLATION";
  return made;
}

inline auditcore::Change change(std::string action, std::int64_t risk, std::string kind = "profile",
                                std::string category = "profiles", std::string after = "present") {
  auditcore::Change made;
  made.source = "profiles";
  made.category = std::move(category);
  made.kind = std::move(kind);
  made.action = std::move(action);
  made.after = std::move(after);
  made.risk = risk;
  return made;
}

inline ScanBackend::ScanOutcome scanFailure() {
  return ScanBackend::ScanOutcome::failure(auditcore::AuditFailure::malformed());
}

class ViewModelTest : public ::testing::Test {
 protected:
  ViewModelTest() = default;

  // Made on first use, so a test can set preferences first.
  AppViewModel& model() {
    if (!m_model) make();
    return *m_model;
  }

  void make() {
    auto backend = std::make_unique<FakeScanBackend>();
    m_backend = backend.get();
    auto monitor =
        std::make_unique<ChangeMonitor>(m_streams, m_scheduler, m_log.logger(), "/home/u");
    ActivityMonitor::Options options;
    options.program = "/nonexistent/zorvan-test-log";
    auto stream = std::make_unique<ActivityMonitor>(m_scheduler, m_log.logger(), options);
    m_stream = stream.get();
    m_model = std::make_unique<AppViewModel>(AppViewModel::Dependencies{
        m_preferences, m_log.logger(), m_localization, m_updates, m_center, m_power, m_savePanel,
        m_errors, m_urls, m_sleepClock, std::move(backend), std::move(monitor), std::move(stream),
        [this] { return m_now; }, std::string("rules-0")});
  }

  // Active, with the start scan (and its rule refresh) answered by `first`.
  AppViewModel& started(const auditcore::ScanResult& first = result({})) {
    model().start();
    EXPECT_TRUE(m_backend->completeScan(first));
    m_backend->completeRefresh(false);
    return model();
  }

  std::vector<std::string> reasons() const {
    std::vector<std::string> reasons;
    for (const auto& call : m_backend->scans()) reasons.push_back(call.reason);
    return reasons;
  }

  TestEventLog m_log;
  MemoryPreferences m_preferences;
  LocalizationManager m_localization{m_preferences, {"en"}};
  QuitFlag m_quit;
  NativeUpdateController m_updates{
      {m_preferences, m_log.logger(), m_quit, {}, [](UpdaterDelegate&) { return nullptr; }}};
  MemoryUserNotificationCenter m_center;
  MemoryPowerEvents m_power;
  MemorySavePanel m_savePanel;
  MemoryErrorPresenter m_errors;
  MemoryUrlOpener m_urls;
  FakeScheduler m_scheduler;
  FakeScheduler m_sleepClock;
  MemoryFileEventStreams m_streams;
  auditcore::TimePoint m_now = auditcore::TimePoint(std::chrono::hours(480000));
  FakeScanBackend* m_backend = nullptr;
  ActivityMonitor* m_stream = nullptr;
  std::unique_ptr<AppViewModel> m_model;
};

}  // namespace zorvan::shell::testing
