/*
 * Runs the log streaming child through LineStreamProcess and restarts it after a delay that grows
 * with failures. Each callback carries the generation of the run that made it, and acts only while
 * that generation is current and a process is held, so work from an ended or stopped run is
 * dropped. Parsed activities pass a per-key throttle before reaching onEvent, and every exit or
 * failed launch goes through scheduleRetry.
 */
#include "app/shell/monitors/ActivityMonitor.h"

#include <algorithm>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

ActivityMonitor::ActivityMonitor(Scheduler& scheduler, contracts::AppLogger& logger)
    : ActivityMonitor(scheduler, logger, Options{}) {}

ActivityMonitor::ActivityMonitor(Scheduler& scheduler, contracts::AppLogger& logger,
                                 Options options)
    : m_scheduler(scheduler), m_logger(logger), m_options(std::move(options)) {}

// The generation is cleared first so late callbacks see a mismatch, then the retry is cancelled,
// then the child object is destroyed.
ActivityMonitor::~ActivityMonitor() {
  m_generation.reset();
  m_retry.cancel();
  m_process.reset();
}

void ActivityMonitor::start() {
  assertMainThread();
  // Any held child is released before the new generation is taken, so its remaining callbacks
  // carry the old number.
  m_process.reset();
  // Generations are never reused: start, stop, start gives 1 then 2, and a late callback tagged 1
  // is ignored.
  const std::uint64_t generation = ++m_lastGeneration;
  m_generation = generation;

  base::LaunchOptions launch;
  launch.program = m_options.program;
  launch.arguments = {"stream", "--style", "ndjson", "--predicate", std::string(kPredicate)};
  launch.environment = m_options.environment;
  launch.input = base::StreamTarget::null;
  launch.output = base::StreamTarget::pipe;
  launch.errors = base::StreamTarget::null;
  const Scheduler::TimePoint started = m_scheduler.now();

  // The handlers run only while the child's object lives, which this monitor owns; the line
  // handler runs on the reader thread and only builds the work for the main thread.
  LineStreamProcess::Handlers handlers;
  handlers.line = [this, generation](std::string_view line) -> LineStreamProcess::MainWork {
    std::optional<auditcore::ManagementActivity> activity =
        auditcore::ManagementActivity::parse(line);
    // A line that does not parse produces no main-thread work.
    if (!activity) return {};
    return [this, generation, found = std::move(*activity)] { passOn(generation, found); };
  };
  handlers.outputEnded = [this, generation](int readError) { endRun(generation, readError); };
  handlers.exited = [this, generation, started](base::ExitStatus status) {
    handleExit(generation, started, status);
  };

  auto launched = LineStreamProcess::start(launch, m_options.grace, std::move(handlers));
  if (!launched) {
    // No process is held, but the generation stays set, so the retry can restart and stop() still
    // logs.
    m_logger.event("stream.failed", {{"code", launched.error().value()}});
    scheduleRetry(generation);
    return;
  }
  m_process = std::move(*launched);
  // The attempt count is the one before this run; it is 0 on a first start.
  m_logger.event("stream.start", {{"attempt", m_attempt}});
}

void ActivityMonitor::stop() {
  assertMainThread();
  if (m_generation) m_logger.event("stream.stop", {});
  m_generation.reset();
  m_retry.cancel();
  m_process.reset();
  // The next start() begins again with the shortest retry delay.
  m_attempt = 0;
  m_last.clear();
}

void ActivityMonitor::passOn(std::uint64_t generation,
                             const auditcore::ManagementActivity& activity) {
  if (m_generation != generation || !m_process) return;
  const Scheduler::TimePoint now = m_scheduler.now();
  const std::string key = activity.kind + activity.name;
  const auto last = m_last.find(key);
  // The same key at t=0 passes, at t=3 s is dropped, and at t=5 s passes again; dropped events do
  // not move the window.
  if (last != m_last.end() && now - last->second < kThrottle) return;
  // The time is recorded even without a handler, so the throttle advances regardless.
  m_last[key] = now;
  if (!onEvent) return;
  // Fails only when the kernel gives no random bytes for the row's identifier.
  auto probe =
      auditcore::Probe::activity(activity.kind, activity.name, std::chrono::system_clock::now());
  // A failed probe drops this activity silently.
  if (probe) onEvent(*probe);
}

void ActivityMonitor::endRun(std::uint64_t generation, int readError) {
  if (m_generation != generation || !m_process) return;
  if (readError != 0) m_logger.event("stream.read_failed", {{"code", readError}});
  m_logger.event("stream.ended", {});
  // The exit is reported later through handleExit.
  m_process->terminate();
}

void ActivityMonitor::handleExit(std::uint64_t generation, Scheduler::TimePoint started,
                                 base::ExitStatus status) {
  if (m_generation != generation || !m_process) return;
  // The duration is truncated to whole seconds: a 59.9 s run counts as 59 and does not reset the
  // attempts.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(m_scheduler.now() - started);
  m_logger.event(
      "stream.exit",
      {{"exit", status.code}, {"reason", status.signalled ? 2 : 1}, {"seconds", seconds.count()}});
  // Reset before scheduleRetry, so a steady run's retry uses retrySeconds(0).
  if (seconds >= kSteadyRun) m_attempt = 0;
  // Released before the wait, so running() is false until the retry starts.
  m_process.reset();
  scheduleRetry(generation);
}

void ActivityMonitor::scheduleRetry(std::uint64_t generation) {
  // The delay uses the count before the increment: attempt 0 waits retrySeconds(0); at kMaxAttempt
  // the count stays at 4, so the delay stops growing.
  const std::int64_t delay = auditcore::ManagementActivity::retrySeconds(m_attempt);
  m_attempt = std::min(m_attempt + 1, kMaxAttempt);
  m_logger.event("stream.retry", {{"attempt", m_attempt}, {"seconds", delay}});
  // Replacing the handle cancels an earlier retry, which could only belong to an older run.
  m_retry = m_scheduler.after(std::chrono::seconds(delay), [this, generation] {
    // A stop() or newer start() since scheduling changes the generation, so this stale retry does
    // nothing.
    if (m_generation == generation) start();
  });
}

}  // namespace zorvan::shell
