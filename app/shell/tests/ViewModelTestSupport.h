/*
 * Assembles the fixture that the view-model tests share. row, probe, result and change build
 * audit-core values with fixed defaults. ViewModelFakes owns the in-memory collaborators and hands
 * them out as the model's dependencies. ViewModelTest adds a fake scan backend, a change monitor
 * and an activity monitor on one fake scheduler, a separate fake sleep clock, and a wall clock
 * that reads m_now. The model is built on the first call to model(). started() takes it through
 * start(), the first scan and the rule refresh.
 */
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

#include "app/shell/testing/FakeScanBackend.h"
#include "app/shell/testing/FakeScheduler.h"
#include "app/shell/testing/MemoryErrorPresenter.h"
#include "app/shell/testing/MemoryFileEventStreams.h"
#include "app/shell/testing/MemoryPowerEvents.h"
#include "app/shell/testing/MemoryPreferences.h"
#include "app/shell/testing/MemorySavePanel.h"
#include "app/shell/testing/MemoryUrlOpener.h"
#include "app/shell/testing/MemoryUserNotificationCenter.h"
#include "app/shell/tests/MonitorTestSupport.h"
#include "app/shell/viewmodel/AppViewModel.h"

namespace zorvan::shell::testing {

// state defaults to "present"; every other Finding field keeps its default.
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

// A probe defaults to no rows and status "ok".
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

// Every result reports rule version "rules-1", while the fixture's model is built with "rules-0".
inline auditcore::ScanResult result(std::vector<auditcore::Probe> probes, std::int64_t scanID = 1) {
  auditcore::ScanResult made;
  made.ruleVersion = "rules-1";
  made.scanID = scanID;
  made.probes = std::move(probes);
  made.installation = "INSTALLATION";
  return made;
}

// Source is always "profiles"; with the defaults, the change describes a profile that is present
// afterwards.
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

// A scan outcome that fails with a malformed audit failure.
inline ScanBackend::ScanOutcome scanFailure() {
  return ScanBackend::ScanOutcome::failure(auditcore::AuditFailure::malformed());
}

// The model's collaborators that its tests never need real: preferences, language, the update
// controller (no framework), notification centre, power events, save panel, error alert, links.
struct ViewModelFakes {
  // updates is built from preferences, logger and quit, which are constructed first only because
  // they are declared before it below. The factory that returns nullptr gives the controller no
  // updater.
  explicit ViewModelFakes(contracts::AppLogger& logger_)
      : logger(logger_),
        updates({preferences, logger, quit, {}, [](UpdaterDelegate&) { return nullptr; }}) {}

  // The fakes go in by reference, so this object must outlive the model it feeds. Backend, monitor
  // and stream are moved in and owned by the model. The wall clock defaults to the system clock,
  // and the rule version defaults to none.
  AppViewModel::Dependencies dependencies(
      Scheduler& sleepClock, std::unique_ptr<ScanBackend> backend,
      std::unique_ptr<ChangeMonitor> monitor, std::unique_ptr<ActivityMonitor> stream,
      std::function<auditcore::TimePoint()> wallClock =
          [] { return std::chrono::system_clock::now(); },
      std::optional<std::string> ruleVersion = std::nullopt) {
    return {preferences,
            logger,
            localization,
            updates,
            center,
            power,
            savePanel,
            errors,
            urls,
            sleepClock,
            std::move(backend),
            std::move(monitor),
            std::move(stream),
            std::move(wallClock),
            std::move(ruleVersion)};
  }

  contracts::AppLogger& logger;
  MemoryPreferences preferences;
  // Localization is offered English only.
  LocalizationManager localization{preferences, {"en"}};
  QuitFlag quit;
  NativeUpdateController updates;
  MemoryUserNotificationCenter center;
  MemoryPowerEvents power;
  MemorySavePanel savePanel;
  MemoryErrorPresenter errors;
  MemoryUrlOpener urls;
};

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
    // The raw pointer is taken before ownership moves into the model, and it stays usable only
    // while m_model lives.
    m_backend = backend.get();
    auto monitor =
        std::make_unique<ChangeMonitor>(m_streams, m_scheduler, m_log.logger(), "/home/u");
    ActivityMonitor::Options options;
    options.program = "/nonexistent/zorvan-test-log";
    auto stream = std::make_unique<ActivityMonitor>(m_scheduler, m_log.logger(), options);
    m_stream = stream.get();
    m_model = std::make_unique<AppViewModel>(m_fakes.dependencies(
        m_sleepClock, std::move(backend), std::move(monitor), std::move(stream),
        [this] { return m_now; }, "rules-0"));
  }

  // Active, with the start scan (and its rule refresh) answered by `first`.
  AppViewModel& started(const auditcore::ScanResult& first = result({})) {
    model().start();
    // Fails unless start() asked the backend for a scan that this result can answer.
    EXPECT_TRUE(m_backend->completeScan(first));
    // The rule refresh started with the scan is answered with false.
    m_backend->completeRefresh(false);
    return model();
  }

  std::vector<std::string> reasons() const {
    std::vector<std::string> reasons;
    // Reasons come back in the order the scans were requested.
    for (const auto& call : m_backend->scans()) reasons.push_back(call.reason);
    return reasons;
  }

  // m_log comes before m_fakes because m_fakes is built from its logger. m_model is declared last,
  // so it is destroyed before everything it refers to.
  TestEventLog m_log;
  ViewModelFakes m_fakes{m_log.logger()};
  MemoryPreferences& m_preferences = m_fakes.preferences;
  NativeUpdateController& m_updates = m_fakes.updates;
  MemoryUserNotificationCenter& m_center = m_fakes.center;
  MemoryPowerEvents& m_power = m_fakes.power;
  MemorySavePanel& m_savePanel = m_fakes.savePanel;
  MemoryErrorPresenter& m_errors = m_fakes.errors;
  MemoryUrlOpener& m_urls = m_fakes.urls;
  FakeScheduler m_scheduler;
  FakeScheduler m_sleepClock;
  MemoryFileEventStreams m_streams;
  // A fixed instant that moves only when a test assigns it.
  auditcore::TimePoint m_now = auditcore::TimePoint(std::chrono::hours(480000));
  FakeScanBackend* m_backend = nullptr;
  ActivityMonitor* m_stream = nullptr;
  std::unique_ptr<AppViewModel> m_model;
};

}  // namespace zorvan::shell::testing
