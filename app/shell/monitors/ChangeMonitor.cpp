/*
 * Each callback batch from the stream is turned into paths and a dropped mark, routed to sources
 * and merged into m_pending. The ScheduledCall in m_task decides when deliver() empties that set.
 * stop() and deliver() reset the batch state (m_pending, m_batchStart, m_missed) that
 * handleChanges() builds up.
 */
#include "app/shell/monitors/ChangeMonitor.h"

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

ChangeMonitor::ChangeMonitor(FileEventStreams& streams, Scheduler& scheduler,
                             contracts::AppLogger& logger, std::string home)
    : m_streams(streams), m_scheduler(scheduler), m_logger(logger), m_home(std::move(home)) {}

ChangeMonitor::~ChangeMonitor() { stop(); }

void ChangeMonitor::start(bool deep) {
  assertMainThread();
  // Stopping first makes a second start() drop the old stream, routes and batch before the new
  // ones exist.
  stop();
  m_routes.emplace(deep, m_home);
  // The stream lives inside the monitor and is destroyed with it, so its callback never finds
  // the monitor gone.
  m_stream = m_streams.create(
      m_routes->roots(), [this](const std::vector<FileEvent>& events) { handleEvents(events); });
  if (!m_stream) {
    m_logger.event("monitor.create_failed", {});
    return;
  }
  const bool running = m_stream->start();
  m_logger.event("monitor.start", {{"running", running ? 1 : 0},
                                   {"paths", static_cast<std::int64_t>(m_routes->paths().size())},
                                   {"roots", static_cast<std::int64_t>(m_routes->roots().size())}});
}

void ChangeMonitor::stop() {
  assertMainThread();
  m_task.cancel();
  m_pending.clear();
  m_batchStart.reset();
  m_missed = false;
  m_routes.reset();
  m_stream.reset();
}

void ChangeMonitor::handleEvents(const std::vector<FileEvent>& events) {
  std::vector<std::string> paths;
  paths.reserve(events.size());
  bool dropped = false;
  for (const FileEvent& event : events) {
    paths.push_back(event.path);
    if (!dropped && (event.flags & kDroppedFlags) != 0) dropped = true;
  }
  handleChanges(paths, dropped);
}

void ChangeMonitor::handleChanges(const std::vector<std::string>& paths, bool dropped) {
  if (!m_routes) return;
  const std::set<std::string> sources = m_routes->sources(paths, dropped);
  if (sources.empty()) return;
  m_pending.insert(sources.begin(), sources.end());
  if (dropped) m_missed = true;
  const Scheduler::TimePoint now = m_scheduler.now();
  if (!m_batchStart) m_batchStart = now;
  // Past the cap a storm keeps joining the batch without putting its delivery off.
  if (now - *m_batchStart >= kBatchCap) return;
  // Assigning cancels the previous call, so each event moves delivery to kQuiet after it. For
  // example, a first event at 0 s and more at 0.3 s and 1.9 s give delivery at 2.4 s, while one at
  // 2.1 s joins the batch without moving it.
  m_task = m_scheduler.after(kQuiet, [this] { deliver(); });
}

void ChangeMonitor::deliver() {
  m_batchStart.reset();
  const std::vector<std::string> sources(m_pending.begin(), m_pending.end());
  m_pending.clear();
  m_logger.event("monitor.changed", {{"sources", static_cast<std::int64_t>(sources.size())},
                                     {"dropped", m_missed ? 1 : 0}});
  // The mark is cleared and the sources copied before onChange runs. A start() or stop() made from
  // onChange then finds fresh state and cannot empty the list it was handed.
  m_missed = false;
  if (onChange) onChange(sources);
}

}  // namespace zorvan::shell
