/*
 * Runs the scan loop on the main thread. runScan starts at most one backend scan and queues
 * requests that arrive during it. finishScan applies or discards the outcome and then runs any
 * queued work. apply merges a result into the snapshot, events, failure flag and visible names,
 * logs it and may post a notification. setScanning and setFailure emit only on a real change; the
 * other setters always emit.
 */
#include "app/shell/viewmodel/AppViewModel.h"

#include <algorithm>
#include <string_view>

#include "app/shell/runtime/MainThread.h"
#include "app/shell/viewmodel/ChangeNotification.h"
#include "auditcore/ManagementOverview.h"
#include "contracts/AuditStrings.h"
#include "contracts/Product.h"

namespace zorvan::shell {

namespace {

bool contains(const std::vector<std::string>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

// The rule version falls back to Product::ruleVersion(). The deep and notification flags are read
// from preferences once, here, and the snapshot starts empty with that rule version.
AppViewModel::AppViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_preferences(dependencies.preferences),
      m_logger(dependencies.logger),
      m_localization(dependencies.localization),
      m_updates(dependencies.updates),
      m_notificationCenter(dependencies.notificationCenter),
      m_power(dependencies.power),
      m_savePanel(dependencies.savePanel),
      m_errors(dependencies.errors),
      m_urls(dependencies.urls),
      m_sleepClock(dependencies.sleepClock),
      m_wallClock(std::move(dependencies.wallClock)),
      m_ruleVersion(dependencies.ruleVersion ? *dependencies.ruleVersion
                                             : contracts::Product::ruleVersion()),
      m_providerSettings(new ProviderSettingsStore(m_preferences, this)),
      m_snapshot(emptySnapshot()),
      m_deep(m_preferences.boolean(QString::fromLatin1(kDeepKey))),
      m_notifications(m_preferences.boolean(QString::fromLatin1(kNotificationsKey))),
      m_monitor(std::move(dependencies.monitor)),
      m_stream(std::move(dependencies.stream)),
      m_backend(std::move(dependencies.backend)) {}

AppViewModel::~AppViewModel() {
  m_periodic.reset();
  // Requesting a stop before the backend goes lets the running scan see its token cancelled.
  if (m_scanStop) m_scanStop->request_stop();
  // The backend first: it terminates the worker and joins its threads while the rest still
  // stands; its completions are dropped.
  m_backend.reset();
}

// A snapshot built from empty values and the current rule version.
auditcore::Snapshot AppViewModel::emptySnapshot() const {
  return {{}, std::nullopt, m_ruleVersion};
}

// --- Observable state ---------------------------------------------------------------------------

void AppViewModel::setSnapshot(auditcore::Snapshot snapshot) {
  m_snapshot = std::move(snapshot);
  emit snapshotChanged();
}

void AppViewModel::setEvents(Events events) {
  m_events = std::move(events);
  emit eventsChanged();
}

void AppViewModel::setVisibleNames(VisibleNames names) {
  m_visibleNames = std::move(names);
  emit visibleNamesChanged();
}

void AppViewModel::setScanning(bool scanning) {
  if (m_scanning == scanning) return;
  m_scanning = scanning;
  emit scanningChanged(scanning);
}

void AppViewModel::setFailure(bool failure) {
  if (m_failure == failure) return;
  m_failure = failure;
  emit failureChanged(failure);
}

// --- Scan loop ----------------------------------------------------------------------------------

void AppViewModel::runScan(std::vector<std::string> sources, std::string reason, Done done) {
  assertMainThread();
  // When inactive, the request does nothing except call done at once.
  if (!m_active) {
    if (done) done();
    return;
  }
  if (m_scanning) {
    m_logger.event("scan.queued", {{"sources", static_cast<std::int64_t>(sources.size())}});
    // An empty source list asks for a full scan and sets m_recheck; named sources collect in the
    // set, where duplicates merge. In both cases done runs now, not when the queued work finishes.
    if (sources.empty()) {
      m_recheck = true;
    } else {
      m_queued.insert(sources.begin(), sources.end());
    }
    if (done) done();
    return;
  }
  // Tested and set with nothing in between: two requests can never both start a scan.
  setScanning(true);
  // deep is captured so finishScan can tell whether the setting changed while the scan ran.
  const bool deep = m_deep;
  std::stop_source stop;
  // The member copy lets the destructor cancel the scan; the lambda keeps its own copy so it can
  // read stop_requested() at completion.
  m_scanStop = stop;
  m_backend->scan(deep, sources, std::move(reason), stop.get_token(),
                  [this, deep, sources, stop,
                   done = std::move(done)](ScanBackend::ScanOutcome outcome) mutable {
                    finishScan(outcome, deep, sources, stop.stop_requested(), std::move(done));
                  });
}

void AppViewModel::finishScan(const ScanBackend::ScanOutcome& outcome, bool deep,
                              const std::vector<std::string>& sources, bool cancelled, Done done) {
  // A result counts only if the model is still active and deep is unchanged: a deep scan that ends
  // after deep was turned off is not applied.
  const bool current = m_active && m_deep == deep;
  if (outcome.ok()) {
    if (!cancelled && current) apply(*outcome);
  } else if (cancelled || std::holds_alternative<auditcore::ScanCancelled>(outcome.error())) {
    m_logger.event("scan.skipped", {{"deep", deep ? 1 : 0}});
  } else {
    // The service has logged the failure itself.
    setFailure(true);
    if (current) {
      setSnapshot(m_snapshot.invalidating(sources, m_wallClock()));
      // An empty source list is treated as covering enrollment, so the last enrollment check is
      // forgotten.
      if (sources.empty() || contains(sources, "enrollment")) m_lastEnrollmentCheck.reset();
    }
  }
  m_scanStop.reset();
  // Scanning is cleared before the queued run, otherwise runScan would queue the request again.
  setScanning(false);

  std::vector<std::string> next;
  // A pending full recheck wins: next stays empty and the queued sources are dropped. For example,
  // queued {"profiles"} with m_recheck set runs a full scan.
  if (!m_recheck) {
    if (m_queued.empty()) {
      if (done) done();
      return;
    }
    next.assign(m_queued.begin(), m_queued.end());  // a std::set: already sorted
  }
  m_recheck = false;
  m_queued.clear();
  // The finished scan's done is passed on, so it runs only after the queued scan completes.
  runScan(std::move(next), "queued", std::move(done));
}

void AppViewModel::apply(const auditcore::ScanResult& result) {
  assertMainThread();
  const auditcore::TimePoint now = m_wallClock();
  setSnapshot(m_snapshot.merging(result.probes, now, result.ruleVersion));
  setEvents(result.history);
  // A record of management activity (scan number 0) may report a storage error but never clears
  // the failure of a scan: the next scan decides that.
  setFailure(result.scanID == 0 ? (m_failure || result.storageError) : result.storageError);
  m_installation = result.installation;
  rebuildVisibleNames();

  const std::string_view enrollment = m_snapshot.enrollment();
  // Each enrollment probe in the result stamps the check time as now, unless the merged enrollment
  // reads "unknown", which clears it.
  for (const auto& probe : result.probes) {
    if (probe.source != "enrollment") continue;
    if (enrollment == "unknown") {
      m_lastEnrollmentCheck.reset();
    } else {
      m_lastEnrollmentCheck = now;
    }
  }
  logResult(result);
  postChangeNotification(result.changes);
}

void AppViewModel::rebuildVisibleNames() {
  VisibleNames names;
  // Only rows whose hex digest of installation and row id is referenced by some event get a name;
  // with no events or no installation the map is empty.
  if (!m_events.empty() && !m_installation.empty()) {
    std::set<std::string_view> referenced;
    for (const auto& event : m_events) {
      if (event.reference) referenced.insert(*event.reference);
    }
    for (const auto& row : m_snapshot.rows()) {
      if (row.name.empty()) continue;
      std::string digest = m_hasher.hex({m_installation, row.id});
      if (referenced.count(digest) > 0) names[std::move(digest)] = row.name;
    }
  }
  setVisibleNames(std::move(names));
}

void AppViewModel::logResult(const auditcore::ScanResult& result) {
  bool management = false;
  bool privacy = false;
  // The probe sources decide which extra events are logged; "profiles" counts toward both
  // management and privacy.
  for (const auto& probe : result.probes) {
    const std::string& source = probe.source;
    management = management || source == "enrollment" || source == "profiles";
    privacy = privacy || source == "profiles" || source == "systemTCC" || source == "userTCC" ||
              source == "overrides";
  }
  if (management) {
    contracts::Metrics metrics = auditcore::ManagementOverview(m_snapshot).visibility();
    metrics["scan"] = result.scanID;
    m_logger.event("management.resolved", metrics);
  }
  if (privacy) {
    m_logger.event("privacy.join",
                   {{"scan", result.scanID},
                    {"matched", static_cast<std::int64_t>(m_snapshot.matchedPermissions())},
                    {"differing", static_cast<std::int64_t>(m_snapshot.differingPermissions())}});
  }
  // The event name carries the enrollment state, for example "scan.end." followed by the
  // snapshot's enrollment word.
  m_logger.event("scan.end." + std::string(m_snapshot.enrollment()),
                 {{"scan", result.scanID},
                  {"tier", m_snapshot.tier()},
                  {"score", m_snapshot.score()},
                  {"partial", m_snapshot.partial() ? 1 : 0},
                  {"rows", static_cast<std::int64_t>(m_snapshot.rows().size())}});
}

void AppViewModel::postChangeNotification(const std::vector<auditcore::Change>& changes) {
  if (!m_notifications) return;
  auto request =
      changeNotification(changes, contracts::AuditStrings::values(), m_localization.language());
  // No request is posted when changeNotification yields nothing, for example when there is nothing
  // to notify about.
  if (!request) return;
  m_notificationCenter.add(
      *request, [self = QPointer<AppViewModel>(this)](std::optional<NotificationFailure> failure) {
        if (!self) return;
        self->m_logger.event("notify.post", {{"error", failure ? 1 : 0}});
      });
}

}  // namespace zorvan::shell
