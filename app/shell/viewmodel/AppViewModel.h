#pragma once

// The application's one observable model and its main loop: it owns the scan backend (the audit
// service), the two monitors and the provider settings; it runs at most one scan at a time, merges
// the requests that come during a scan into one follow-up scan, folds every result into the state
// the panel and the settings window show, logs the scan's events and posts the change
// notification. The triggers (start, activation, the periodic loop, deep scanning, wake, file
// events, management activity, the panel, rule refreshes) and the user's commands are here too.
//
// Observable state (Qt properties, each with one change signal, emitted after the new value is in
// place): snapshot, events, visibleNames, scanning, failure, deep, notifications. deep and
// notifications are read from the preferences "detailed" and "notify" at construction without any
// reaction; every later assignment runs its reaction (see setDeep, setNotifications).
//
// runScan(sources, reason, done): an empty list means every source.
//   - inactive: nothing at all;
//   - while scanning: "scan.queued" {sources: the list's length}; the list joins the queue (an
//     empty list asks for all sources);
//   - else scans with the current deep setting D. A result is applied unless the scan was
//     cancelled, the model was deactivated or deep differs from D by then. A cancelled scan logs
//     "scan.skipped" {deep: D}. Any other failure sets failure and, while still active with deep
//     D, marks the requested sources stale and forgets the enrollment check time when they
//     included "enrollment" (or all). Then one follow-up scan with reason "queued" of all sources
//     (when one request asked for all) or of the queue, sorted.
//   `done` runs once the request was merged or dropped, or the scan and every follow-up it
//   started have finished (possibly inside the call).
//
// apply(result), in this order: snapshot merged with the result's probes (now, its rule version);
// events = its history; failure = its storage error (a record of management activity, scan
// number 0, only ever sets failure, so it never hides a failed scan); installation; visibleNames
// (row name by SHA-256 hex of installation + row id, for rows the history refers to); the
// enrollment check time (when the enrollment probe is in the result: now, or none when the
// enrollment state is unknown); "management.resolved" once when "enrollment" or "profiles" is in
// the result; "privacy.join" once when "profiles", "systemTCC", "userTCC" or "overrides" is;
// "scan.end.<yes|no|unknown>" {scan, tier, score, partial, rows}; then, with notifications on, at
// most one change notification (ChangeNotification.h), and "notify.post" {error} when the centre
// answers.
//
// Threads: main thread only. Blocking work (the service, the diagnostics document) runs on
// threads of its own and continues here only while the model lives. Destroying the model stops a
// running scan's worker and waits for the service's threads before anything else goes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/shell/installation/NativeUpdateController.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/monitors/ActivityMonitor.h"
#include "app/shell/monitors/ChangeMonitor.h"
#include "app/shell/monitors/Scheduler.h"
#include "app/shell/platform/PowerEvents.h"
#include "app/shell/platform/UserNotificationCenter.h"
#include "app/shell/preferences/Preferences.h"
#include "app/shell/preferences/ProviderSettingsStore.h"
#include "app/shell/runtime/BackgroundTasks.h"
#include "app/shell/viewmodel/ErrorPresenter.h"
#include "app/shell/viewmodel/SavePanel.h"
#include "app/shell/viewmodel/ScanBackend.h"
#include "app/shell/viewmodel/UrlOpener.h"
#include "auditcore/Change.h"
#include "auditcore/ScanResult.h"
#include "auditcore/Snapshot.h"
#include "auditcore/Text.h"
#include "base/Sha256.h"
#include "contracts/AppLogger.h"

namespace zorvan::shell {

class AppViewModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isSample READ isSample CONSTANT)
  Q_PROPERTY(zorvan::auditcore::Snapshot snapshot READ snapshot NOTIFY snapshotChanged)
  Q_PROPERTY(Events events READ events NOTIFY eventsChanged)
  Q_PROPERTY(VisibleNames visibleNames READ visibleNames NOTIFY visibleNamesChanged)
  Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
  Q_PROPERTY(bool failure READ failure NOTIFY failureChanged)
  Q_PROPERTY(bool deep READ deep WRITE setDeep NOTIFY deepChanged)
  Q_PROPERTY(
      bool notifications READ notifications WRITE setNotifications NOTIFY notificationsChanged)
  Q_PROPERTY(bool fullDiskAccessAvailable READ fullDiskAccessAvailable CONSTANT)

 public:
  using Events = std::vector<auditcore::Change>;
  using VisibleNames = std::map<std::string, std::string>;
  using Done = std::function<void()>;
  using OpenSettingsHandler = std::function<void(const std::optional<QString>& check)>;

  static constexpr const char* kDeepKey = "detailed";
  static constexpr const char* kNotificationsKey = "notify";
  static constexpr std::chrono::seconds kPeriodicInterval{300};
  static constexpr std::chrono::seconds kActivityInterval{15};
  // Opening the panel rescans when the last enrollment check is older than this.
  static constexpr std::chrono::seconds kPanelFreshness{300};
  // Whether this platform has a Full Disk Access pane that openFullDiskAccessSettings() opens;
  // views hide the link when it has none.
  static constexpr bool kFullDiskAccessAvailable =
#ifdef __APPLE__
      true;
#else
      false;
#endif

  struct Dependencies {
    Preferences& preferences;
    contracts::AppLogger& logger;
    LocalizationManager& localization;
    // Its automatic-checks setting gates the automatic rule refreshes.
    const NativeUpdateController& updates;
    UserNotificationCenter& notificationCenter;
    PowerEvents& power;
    SavePanel& savePanel;
    ErrorPresenter& errors;
    UrlOpener& urls;
    // The periodic loop's waits: a clock that counts time asleep (BootTimeScheduler).
    Scheduler& sleepClock;
    // Owned by the model from here on.
    std::unique_ptr<ScanBackend> backend;
    std::unique_ptr<ChangeMonitor> monitor;
    std::unique_ptr<ActivityMonitor> stream;
    std::function<auditcore::TimePoint()> wallClock = [] {
      return std::chrono::system_clock::now();
    };
    // The rule version of the empty snapshot; none: the product's.
    std::optional<std::string> ruleVersion = std::nullopt;
  };

  // Everything referenced must outlive the model. Touches no file and starts nothing.
  explicit AppViewModel(Dependencies dependencies, QObject* parent = nullptr);
  ~AppViewModel() override;
  AppViewModel(const AppViewModel&) = delete;
  AppViewModel& operator=(const AppViewModel&) = delete;

  // --- State -------------------------------------------------------------------------------
  bool isSample() const { return false; }
  const auditcore::Snapshot& snapshot() const { return m_snapshot; }
  const Events& events() const { return m_events; }
  const VisibleNames& visibleNames() const { return m_visibleNames; }
  bool scanning() const { return m_scanning; }
  bool failure() const { return m_failure; }
  bool deep() const { return m_deep; }
  bool notifications() const { return m_notifications; }
  bool fullDiskAccessAvailable() const { return kFullDiskAccessAvailable; }
  bool active() const { return m_active; }
  bool stopped() const { return m_stopped; }
  const std::string& installation() const { return m_installation; }
  const std::optional<auditcore::TimePoint>& lastEnrollmentCheck() const {
    return m_lastEnrollmentCheck;
  }
  ProviderSettingsStore& providerSettings() { return *m_providerSettings; }

  // Set by the desktop layer: opens the settings window at the check's pane (none: as it is).
  OpenSettingsHandler openSettingsHandler;

  // --- Scan loop ---------------------------------------------------------------------------
  void runScan(std::vector<std::string> sources, std::string reason, Done done = {});
  void apply(const auditcore::ScanResult& result);

  // --- Triggers ----------------------------------------------------------------------------
  // Once, when launching finishes: the did-wake subscription, the monitors' callbacks, then
  // setActive(true).
  void start();
  // On: configureMonitors(), then the periodic loop with "start". Off: cancels the loop and the
  // scan, stops both monitors and empties the snapshot, events, visible names, queue and the
  // enrollment check time (scanning and failure stay). Nothing once stopped or when unchanged.
  void setActive(bool active);
  // At quit, after setActive(false): the model never becomes active again.
  void setStopped();
  // The file monitor for the current deep setting; the log stream restarted only when deep.
  void configureMonitors();
  // Replaces the periodic loop: a scan of all sources with `reason`, an automatic rule refresh,
  // then waits of 15 s (deep) or 300 s, read before each wait, on the sleep-counting clock. A
  // tick that completes 300 s scans the snapshot's sources without "certificates" and "unified"
  // ("periodic", all when none is left) and refreshes the rules; any other tick scans "agents" and
  // "agentLogs" ("activity").
  void restartPeriodic(std::string reason);
  // Waking from sleep: "app.wake", configureMonitors(), a "wake" scan; nothing when inactive or
  // stopped.
  void handleWake();
  // A batch of the file monitor: an "event" scan of its sources.
  void handleChange(const std::vector<std::string>& sources);
  // One activity record of the log stream: while active with deep on, recorded under scan number
  // 0 and applied; a first row of the kind "delivery" then scans profiles, enrollment and
  // overrides ("delivery").
  void handleEvent(const auditcore::Probe& activity);
  // The panel was shown: a "panel" scan unless scanning, or the last enrollment check lies at
  // most kPanelFreshness in the past (a time in the future counts as stale) and nothing failed.
  void panelOpened();
  // A rule catalog refresh; automatic ones (manual false) only while automatic update checks are
  // on. A newly staged catalog is followed by a "rules" scan of all sources.
  void refreshRules(bool manual, Done done = {});

  // --- Commands ----------------------------------------------------------------------------
  // Nothing while scanning. Else clears the history; success empties visible names, snapshot and
  // events, then runs a "reset" scan; failure sets failure and logs "history.clear_failed".
  void clearHistory(Done done = {});
  // The diagnostics document of the state at the call, made off the main thread after
  // "diagnostics.export" {build} and a flush of the log; offered as "Zorvan-diagnostics.json".
  void exportDiagnostics();
  // The report of the last `days` days: "Zorvan.md" (Markdown) or "Zorvan.json".
  void exportReport(std::int64_t days, bool markdown);
  // Offers `data` in a save panel with one type; the chosen file is replaced atomically by a new
  // file of mode 0600 (never wider, whatever the umask). Cancel writes nothing; an error is shown
  // with its own description and leaves nothing behind.
  void save(std::string data, const QString& proposedName, const ContentType& type);
  // The system's Full Disk Access pane where there is one (kFullDiskAccessAvailable); else
  // nothing.
  void openFullDiskAccessSettings();
  // The settings sidebar's count for a check: "history" the events, "profiles" the rows of the
  // kind "profile", any other check the rows of its category but enrollment and "dep" rows.
  int count(const QString& check) const;
  // Asks the centre for permission; "notify.permission" {granted}; refused or failed turns
  // notifications off.
  void requestNotificationPermission();

  // Every assignment runs the reaction, also with the current value where stated.
  // deep: nothing when unchanged; else cancels the scan, stores "detailed", drops the deep-only
  // sources from the snapshot when turned off, "scope.change" {deep}, and, while active,
  // configureMonitors() and the loop with "scope".
  void setDeep(bool deep);
  // notifications (always): stores "notify"; when true, asks for permission.
  void setNotifications(bool notifications);

 signals:
  void snapshotChanged();
  void eventsChanged();
  void visibleNamesChanged();
  void scanningChanged(bool scanning);
  void failureChanged(bool failure);
  void deepChanged(bool deep);
  void notificationsChanged(bool notifications);

 private:
  struct PeriodicLoop;

  void finishScan(const ScanBackend::ScanOutcome& outcome, bool deep,
                  const std::vector<std::string>& sources, bool cancelled, Done done);
  void refreshRules(bool manual, std::stop_token stop, Done done);
  void waitPeriodic(const std::weak_ptr<PeriodicLoop>& loop);
  void periodicTick(const std::weak_ptr<PeriodicLoop>& loop, std::chrono::seconds interval);
  std::vector<std::string> periodicSources() const;
  void rebuildVisibleNames();
  void logResult(const auditcore::ScanResult& result);
  void postChangeNotification(const std::vector<auditcore::Change>& changes);

  void setSnapshot(auditcore::Snapshot snapshot);
  void setEvents(Events events);
  void setVisibleNames(VisibleNames names);
  void setScanning(bool scanning);
  void setFailure(bool failure);
  auditcore::Snapshot emptySnapshot() const;

  Preferences& m_preferences;
  contracts::AppLogger& m_logger;
  LocalizationManager& m_localization;
  const NativeUpdateController& m_updates;
  UserNotificationCenter& m_notificationCenter;
  PowerEvents& m_power;
  SavePanel& m_savePanel;
  ErrorPresenter& m_errors;
  UrlOpener& m_urls;
  Scheduler& m_sleepClock;
  const std::function<auditcore::TimePoint()> m_wallClock;
  const std::string m_ruleVersion;

  ProviderSettingsStore* m_providerSettings;  // a child of the model
  base::Sha256 m_hasher;

  bool m_active = false;
  bool m_stopped = false;
  bool m_started = false;
  std::optional<auditcore::TimePoint> m_lastEnrollmentCheck;
  std::string m_installation;
  VisibleNames m_visibleNames;
  std::set<std::string> m_queued;
  bool m_recheck = false;
  auditcore::Snapshot m_snapshot;
  Events m_events;
  bool m_scanning = false;
  bool m_failure = false;
  bool m_deep;
  bool m_notifications;

  // The scan in flight; stopping it terminates the worker.
  std::optional<std::stop_source> m_scanStop;
  std::shared_ptr<PeriodicLoop> m_periodic;

  // Declared last, so they go first: their threads are stopped and joined and their pending
  // completions dropped before any state above goes.
  std::unique_ptr<ChangeMonitor> m_monitor;
  std::unique_ptr<ActivityMonitor> m_stream;
  BackgroundTasks m_tasks;
  std::unique_ptr<ScanBackend> m_backend;
};

}  // namespace zorvan::shell
