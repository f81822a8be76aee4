#pragma once

// Watches the folders where management state lives and hands the view model, debounced, the
// probe sources that must be scanned again.
//
// start(deep) stops first, then builds ChangeRoutes(deep, home) and opens one file-event stream
// over the routes' roots. No stream: "monitor.create_failed" (no metrics), and nothing is watched
// until the next start(). Else the stream is started and "monitor.start" logged with "running"
// (1 when it started), "paths" (routes) and "roots" (roots handed to the stream, including roots
// that do not exist yet and are awaited).
//
// A batch of events routes to sources (ChangeRoutes::sources; the batch counts as dropped when an
// event carries kMustScanSubdirectories, kUserDropped, kKernelDropped or kRootChanged). A batch
// that routes nowhere touches nothing. Otherwise its sources join the pending set (a dropped batch
// marks it "missed" until delivery), a batch opens if none is open, and, while the batch is less
// than kBatchCap old, the delivery is (re)scheduled kQuiet after now. So a batch is delivered
// kQuiet after its last event within kBatchCap of its first: 0.5 s to 2.5 s after its first.
//
// Delivery closes the batch, logs "monitor.changed" with "sources" and "dropped" (1 when missed),
// then calls onChange with the sources in ascending order (never empty). stop() cancels a pending
// delivery and forgets the batch, the routes and the stream; a pending batch is never delivered.
//
// Main thread only. The pending delivery belongs to the monitor (a ScheduledCall), so destroying
// the monitor cancels it; destroying it also stops its stream. onChange may call start() or
// stop().

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/shell/monitors/FileEventStream.h"
#include "app/shell/monitors/Scheduler.h"
#include "auditcore/ChangeRoutes.h"
#include "contracts/AppLogger.h"

namespace zorvan::shell {

class ChangeMonitor {
 public:
  static constexpr std::chrono::milliseconds kQuiet{500};
  static constexpr std::chrono::milliseconds kBatchCap{2000};
  // The flags that make a batch "dropped".
  static constexpr unsigned kDroppedFlags = FileEvent::kMustScanSubdirectories |
                                            FileEvent::kUserDropped | FileEvent::kKernelDropped |
                                            FileEvent::kRootChanged;

  using ChangeHandler = std::function<void(const std::vector<std::string>& sources)>;

  // `home` is the user's home folder for the routes. The streams, scheduler and logger must
  // outlive the monitor.
  ChangeMonitor(FileEventStreams& streams, Scheduler& scheduler, contracts::AppLogger& logger,
                std::string home);
  ~ChangeMonitor();
  ChangeMonitor(const ChangeMonitor&) = delete;
  ChangeMonitor& operator=(const ChangeMonitor&) = delete;

  void start(bool deep);
  void stop();

  ChangeHandler onChange;

  bool hasStream() const { return m_stream != nullptr; }

 private:
  void handleEvents(const std::vector<FileEvent>& events);
  void handleChanges(const std::vector<std::string>& paths, bool dropped);
  void deliver();

  FileEventStreams& m_streams;
  Scheduler& m_scheduler;
  contracts::AppLogger& m_logger;
  const std::string m_home;

  std::unique_ptr<FileEventStream> m_stream;
  ScheduledCall m_task;
  std::optional<auditcore::ChangeRoutes> m_routes;
  bool m_missed = false;
  std::optional<Scheduler::TimePoint> m_batchStart;
  std::set<std::string> m_pending;
};

}  // namespace zorvan::shell
