#pragma once

// Follows what the two management daemons write to the system log, while deep scanning is on, and
// hands the view model each recognised delivery or synchronisation as an activity probe record.
//
// start() begins a new run (a new generation) of the log tool:
//   `program` "stream" "--style" "ndjson" "--predicate" kPredicate
// with the null device for input and errors, a pipe for output, its own process group and
// exactly `environment`. Launched: "stream.start" {attempt}. Not launched: "stream.failed" {code:
// the platform error number; 2 where the tool does not exist, as on Linux}, then a retry. A run
// still held is ended first.
//
// Lines are read and parsed (ManagementActivity::parse) off the main thread; each activity comes
// back to the main thread with its generation and counts only while that run is current. At most
// one activity per kind and name passes every kThrottle (the monotonic clock of the scheduler);
// each one that passes is handed to onEvent as Probe::activity(kind, name, now).
//
// A run ends in one of these ways, each acted on only while its generation is current:
//   - end of output: "stream.ended"; the child is ended;
//   - a read error: "stream.read_failed" {code}, "stream.ended"; the child is ended;
//   - the child exits (after either of the above, or by itself): "stream.exit" {exit: the exit
//     code or signal number, reason: 1 exited or 2 signalled, seconds: whole seconds the run
//     lasted}; a run of 60 s or more resets the attempt count; the run is forgotten; a retry.
// A retry waits retrySeconds(attempt) (5, 15, 60, 300 s), counts the attempt up to kMaxAttempt,
// logs "stream.retry" {attempt, seconds}, and starts a run then if its generation is still current.
//
// Ending the child: SIGTERM to its process group, SIGKILL `grace` later when it has not ended;
// it is always reaped and never signalled after reaping; nothing here waits for it.
//
// stop() logs "stream.stop" when a generation exists (also after a launch that failed), clears
// the generation, cancels a pending retry, ends the child (its exit is then never reported),
// resets the attempt count and forgets the throttle. Destroying the monitor does the same without
// the event.
//
// Main thread only; onEvent may call start() or stop().

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/monitors/Scheduler.h"
#include "app/shell/platform/LineStreamProcess.h"
#include "auditcore/ManagementActivity.h"
#include "auditcore/Probe.h"
#include "contracts/AppLogger.h"

namespace zorvan::shell {

class ActivityMonitor {
 public:
  static constexpr std::string_view kProgram = "/usr/bin/log";
  static constexpr std::string_view kPredicate =
      R"(process == "mdmclient" OR process == "remotemanagementd")";
  static constexpr std::chrono::seconds kThrottle{5};
  static constexpr std::int64_t kMaxAttempt = 4;
  // A run this long or longer starts the retry delays afresh.
  static constexpr std::chrono::seconds kSteadyRun{60};

  struct Options {
    std::string program{kProgram};
    std::vector<std::string> environment;  // the child's whole environment
    std::chrono::milliseconds grace{2000};
  };

  using EventHandler = std::function<void(const auditcore::Probe& activity)>;

  // The scheduler and logger must outlive the monitor.
  ActivityMonitor(Scheduler& scheduler, contracts::AppLogger& logger);
  ActivityMonitor(Scheduler& scheduler, contracts::AppLogger& logger, Options options);
  ~ActivityMonitor();
  ActivityMonitor(const ActivityMonitor&) = delete;
  ActivityMonitor& operator=(const ActivityMonitor&) = delete;

  void start();
  void stop();

  EventHandler onEvent;

  // The current run's identity (none when stopped), whether its child is held, and the attempt
  // count: for tests and diagnostics.
  std::optional<std::uint64_t> generation() const { return m_generation; }
  bool running() const { return m_process != nullptr; }
  std::int64_t attempt() const { return m_attempt; }
  // The child of the current run; 0 when none.
  pid_t pid() const { return m_process ? m_process->pid() : 0; }

 private:
  void passOn(std::uint64_t generation, const auditcore::ManagementActivity& activity);
  void endRun(std::uint64_t generation, int readError);
  void handleExit(std::uint64_t generation, Scheduler::TimePoint started, base::ExitStatus status);
  void scheduleRetry(std::uint64_t generation);

  Scheduler& m_scheduler;
  contracts::AppLogger& m_logger;
  const Options m_options;

  std::unique_ptr<LineStreamProcess> m_process;
  ScheduledCall m_retry;
  std::optional<std::uint64_t> m_generation;
  std::uint64_t m_lastGeneration = 0;
  std::map<std::string, Scheduler::TimePoint> m_last;
  std::int64_t m_attempt = 0;
};

}  // namespace zorvan::shell
