// What starts scans: activation, the monitors, the periodic loop, deep scanning, wake, the panel
// and rule refreshes.
#include <algorithm>
#include <array>
#include <string_view>

#include "app/shell/runtime/MainThread.h"
#include "app/shell/viewmodel/AppViewModel.h"

namespace zorvan::shell {

namespace {

// The sources only a deep scan reads; switching deep scanning off drops their records.
constexpr std::array<std::string_view, 6> kDeepOnlySources = {"overrides", "userTCC", "systemTCC",
                                                              "agentLogs", "btm",     "unified"};

// A linear search over the six deep-only names.
bool isDeepOnly(std::string_view source) {
  return std::find(kDeepOnlySources.begin(), kDeepOnlySources.end(), source) !=
         kDeepOnlySources.end();
}

}  // namespace

// Only m_periodic owns a loop; every callback holds a weak pointer. Replacing or resetting
// m_periodic ends the loop: pending callbacks find nothing at lock(), and the destructor stops the
// token of a running rule refresh.
struct AppViewModel::PeriodicLoop {
  ~PeriodicLoop() { stop.request_stop(); }

  std::stop_source stop;
  // The time covered by short activity ticks since the last full periodic tick.
  std::chrono::seconds elapsed{0};
  ScheduledCall wait;
};

void AppViewModel::start() {
  assertMainThread();
  // The subscriptions are made on the first call only. Later calls just reactivate, and activation
  // does nothing when the model is already active.
  if (!m_started) {
    m_started = true;
    connect(&m_power, &PowerEvents::didWake, this, &AppViewModel::handleWake);
    // The monitors belong to the model, so their callbacks can never outlive it.
    m_monitor->onChange = [this](const std::vector<std::string>& sources) {
      handleChange(sources);
    };
    m_stream->onEvent = [this](const auditcore::Probe& activity) { handleEvent(activity); };
  }
  setActive(true);
}

void AppViewModel::setActive(bool active) {
  assertMainThread();
  if (active == m_active || m_stopped) return;
  m_active = active;
  // Dropping the loop here ends it both ways: on activation a new one follows, on deactivation
  // none does.
  m_periodic.reset();
  if (active) {
    configureMonitors();
    restartPeriodic("start");
    return;
  }
  // The cancelled scan clears `scanning` itself when its end arrives.
  if (m_scanStop) m_scanStop->request_stop();
  setVisibleNames({});
  m_monitor->stop();
  m_stream->stop();
  setSnapshot(emptySnapshot());
  m_lastEnrollmentCheck.reset();
  setEvents({});
  // With the queue emptied and no recheck pending, the cancelled scan starts no follow-up scan.
  m_queued.clear();
  m_recheck = false;
}

void AppViewModel::setStopped() { m_stopped = true; }

void AppViewModel::configureMonitors() {
  m_monitor->start(m_deep);
  // Restarted from scratch on every reconfiguration, and running only while deep.
  m_stream->stop();
  if (m_deep) m_stream->start();
}

void AppViewModel::restartPeriodic(std::string reason) {
  m_periodic = std::make_shared<PeriodicLoop>();
  std::weak_ptr<PeriodicLoop> loop = m_periodic;
  // The sequence is a scan of all sources, then an automatic rule refresh carrying the loop's stop
  // token, then the first wait. Each step continues only while this loop is still the current one.
  runScan({}, std::move(reason), [this, loop] {
    const auto held = loop.lock();
    if (!held) return;
    refreshRules(false, held->stop.get_token(), [this, loop] { waitPeriodic(loop); });
  });
}

void AppViewModel::waitPeriodic(const std::weak_ptr<PeriodicLoop>& loop) {
  const auto held = loop.lock();
  if (!held) return;
  // Read afresh before every wait: a deep change takes effect at the next one.
  const std::chrono::seconds interval = m_deep ? kActivityInterval : kPeriodicInterval;
  // The scheduled call is kept in the loop itself, so it belongs to that loop's lifetime.
  held->wait =
      m_sleepClock.after(interval, [this, loop, interval] { periodicTick(loop, interval); });
}

void AppViewModel::periodicTick(const std::weak_ptr<PeriodicLoop>& loop,
                                std::chrono::seconds interval) {
  const auto held = loop.lock();
  if (!held) return;
  // With deep on (15 s), ticks at elapsed 0, 15, …, 270 scan activity. The tick at 285 reaches 285
  // + 15 = 300 and runs the full periodic scan. With deep off (300 s), every tick reaches 300.
  if (held->elapsed + interval >= kPeriodicInterval) {
    runScan(periodicSources(), "periodic", [this, loop] {
      const auto again = loop.lock();
      if (!again) return;
      refreshRules(false, again->stop.get_token(), [this, loop] {
        const auto last = loop.lock();
        if (!last) return;
        // Reset only after the full scan and the refresh have finished.
        last->elapsed = std::chrono::seconds{0};
        waitPeriodic(loop);
      });
    });
    return;
  }
  runScan({"agents", "agentLogs"}, "activity", [this, loop, interval] {
    const auto again = loop.lock();
    if (!again) return;
    again->elapsed += interval;
    waitPeriodic(loop);
  });
}

// An empty snapshot gives an empty list, which runScan reads as every source.
std::vector<std::string> AppViewModel::periodicSources() const {
  std::vector<std::string> sources;
  for (const auto& probe : m_snapshot.probes()) {
    if (probe.source == "certificates" || probe.source == "unified") continue;
    sources.push_back(probe.source);
  }
  return sources;
}

void AppViewModel::setDeep(bool deep) {
  assertMainThread();
  const bool previous = m_deep;
  if (deep == previous) return;
  m_deep = deep;
  emit deepChanged(deep);

  // Its result would belong to the other setting; it is dropped when it arrives.
  if (m_scanStop) m_scanStop->request_stop();
  m_preferences.setBoolean(QString::fromLatin1(kDeepKey), deep);
  if (!deep) {
    setVisibleNames({});
    // Only deep-only probes are dropped; the update time and rule version are kept.
    std::vector<auditcore::Probe> kept;
    for (const auto& probe : m_snapshot.probes()) {
      if (!isDeepOnly(probe.source)) kept.push_back(probe);
    }
    setSnapshot(
        auditcore::Snapshot(std::move(kept), m_snapshot.updated(), m_snapshot.ruleVersion()));
  }
  m_logger.event("scope.change", {{"deep", deep ? 1 : 0}});
  if (m_active) {
    configureMonitors();
    restartPeriodic("scope");
  }
}

void AppViewModel::handleWake() {
  if (!m_active || m_stopped) return;
  m_logger.event("app.wake", {});
  configureMonitors();
  runScan({}, "wake");
}

void AppViewModel::handleChange(const std::vector<std::string>& sources) {
  runScan(sources, "event");
}

void AppViewModel::handleEvent(const auditcore::Probe& activity) {
  if (!m_active || !m_deep) return;
  // The delivery kind is read from the first row before recording, while the probe is at hand.
  const bool delivery = !activity.rows.empty() && activity.rows.front().kind == "delivery";
  m_backend->record({activity}, 0, [this, delivery](auditcore::ScanResult result) {
    // Checked again, because activation or deep scanning may have been switched off while the
    // record was being stored.
    if (!m_active || !m_deep) return;
    apply(result);
    if (delivery) runScan({"profiles", "enrollment", "overrides"}, "delivery");
  });
}

void AppViewModel::panelOpened() {
  if (m_scanning) return;
  // For example, a check at 12:00 with now at 12:04 (240 s) skips the scan, while now at 12:06
  // (360 s) scans. Any failure always scans.
  if (!m_failure && m_lastEnrollmentCheck) {
    const auto since = m_wallClock() - *m_lastEnrollmentCheck;
    // A check "in the future" (the clock was set back) proves nothing about freshness.
    if (since >= std::chrono::seconds{0} && since <= kPanelFreshness) return;
  }
  runScan({}, "panel");
}

void AppViewModel::refreshRules(bool manual, Done done) {
  // A default-constructed token can never be stopped, so a manual or external refresh runs to its
  // end.
  refreshRules(manual, std::stop_token{}, std::move(done));
}

void AppViewModel::refreshRules(bool manual, std::stop_token stop, Done done) {
  const auto finish = [](Done& callback) {
    if (callback) callback();
  };
  // Inactive, stopped, or automatic with checks turned off: `done` runs at once and nothing is
  // refreshed.
  if (!m_active || m_stopped || (!manual && !m_updates.automaticallyChecksForUpdates())) {
    finish(done);
    return;
  }
  m_backend->refreshRules(manual, stop,
                          [this, stop, done = std::move(done), finish](bool staged) mutable {
                            // A staged catalog passes `done` on to the "rules" scan. Otherwise
                            // `done` runs here.
                            if (staged && m_active && !stop.stop_requested()) {
                              runScan({}, "rules", std::move(done));
                              return;
                            }
                            finish(done);
                          });
}

}  // namespace zorvan::shell
