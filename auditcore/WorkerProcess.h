// One run of the audit worker as a child process: the request goes in on standard input, the
// answer comes back on standard output, and nothing about the child can keep the caller waiting
// past its deadline.
//
// Launching (launch()):
//   - posix_spawn of `executable`, which must be an absolute path (no shell, no PATH search),
//     with argv = [executable] and exactly the environment HOME=<home> and LANG=C;
//   - standard input and output are pipes (close-on-exec on our side), standard error is
//     /dev/null, every other descriptor is closed in the child, its signal mask is empty and
//     every signal is at its default action (SIGPIPE included);
//   - the child leads a process group of its own, so that the watchdog reaches its descendants.
//   A pipe or spawn failure comes back as the platform error; nothing is left running.
//
// The exchange (exchange(), once per process):
//   1. writes the whole input and then closes the child's standard input, while
//   2. reading standard output in chunks of at most kChunkBytes until end of file (both at once,
//      so a child that answers before it has read everything cannot deadlock on a full pipe); as
//      soon as more than `outputLimit` bytes are held the exchange ends as `oversize`, so a
//      runaway child costs at most one chunk beyond the limit. Writing to a child that has gone
//      fails with EPIPE; SIGPIPE is never raised in the caller (it is blocked on the writing
//      thread while writing and a pending one is consumed). Errors are std::generic_category;
//   3. waits for the child to exit: the status is its exit code, or the signal's number when a
//      signal ended it.
//   Every wait is a poll bounded by the watchdog: at `timeout` after the launch the whole process
//   group gets SIGTERM, at timeout + grace SIGKILL, and at timeout + 2 × grace the exchange stops
//   waiting for an end of file or an exit that may never come (a descendant that left the group
//   and holds the output open). An exchange the watchdog stepped into ends `finished` with
//   timedOut set and a non-zero status: the child's own non-zero status; SIGTERM's number when it
//   had exited 0 (something it started still held its output); SIGKILL's number when it had not
//   even exited when the watchdog gave up.
//
// terminate() may be called from any thread at any time (a cancellation): it sends SIGTERM to the
// group and makes a running exchange return `stopped` at once; an exchange started afterwards
// returns `stopped` without writing.
//
// Signals go to the group only while the child has not been reaped: it is reaped under the same
// lock, after waitid(WNOWAIT) has seen it exit, so a recycled process id is never signalled.
// Destroying the object closes the pipes and, when the child has not been reaped yet, sends
// SIGTERM (if it still runs), SIGKILL after `grace`, and reaps it: no zombie is left. This relies
// on nobody else reaping the child (SIGCHLD not ignored, no waitpid(-1) elsewhere); if someone
// does, the exchange fails with ECHILD.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

#include "Result.h"

namespace zorvan::auditcore {

class WorkerProcess {
 public:
  static constexpr std::size_t kChunkBytes = 65'536;

  struct Options {
    std::filesystem::path executable;
    std::string home;
    std::chrono::milliseconds timeout{35'000};
    std::chrono::milliseconds grace{2'000};
    std::size_t outputLimit = 25'165'824;
  };

  struct Outcome {
    enum class Kind {
      finished,  // the child exited (or the watchdog gave up on it): see status and timedOut
      oversize,  // more than outputLimit bytes of output
      stopped,   // terminate() was called
      failed,    // a write, close, read, poll or wait error: see error
    };
    Kind kind = Kind::failed;
    int status = 0;
    bool timedOut = false;
    std::error_code error;
    std::string output;
  };

  static Result<std::unique_ptr<WorkerProcess>, std::error_code> launch(const Options& options);

  WorkerProcess(const WorkerProcess&) = delete;
  WorkerProcess& operator=(const WorkerProcess&) = delete;
  ~WorkerProcess();

  Outcome exchange(std::string_view input);
  void terminate();

  pid_t pid() const { return m_pid; }

 private:
  enum class Wait { ready, idle, woken, gaveUp, failed };

  WorkerProcess(const Options& options, pid_t pid, int input, int output, int wakeRead,
                int wakeWrite);

  // Polls `fds` (at most two) and the wake pipe until one of `fds` is ready, `slice` has passed
  // (when given), the exchange was stopped or the watchdog gave up; performs the watchdog's steps
  // as they fall due.
  Wait waitFor(pollfd* fds, nfds_t count, std::chrono::milliseconds slice);
  // Performs the watchdog steps due at `now`; false once it has given up.
  bool runWatchdog(std::chrono::steady_clock::time_point now);
  std::chrono::steady_clock::time_point nextWatchdogStep() const;
  void signalGroup(int signal);
  // Whether the child has exited (it stays unreaped); errno-style failure as an error code.
  Result<bool, std::error_code> hasExited() const;
  // Reaps an exited child under the lock and returns its status (code or signal number).
  Result<int, std::error_code> reap();

  const Options m_options;
  const pid_t m_pid;
  int m_input;
  int m_output;
  const int m_wakeRead;
  const int m_wakeWrite;
  const std::chrono::steady_clock::time_point m_deadline;
  int m_watchdogStep = 0;  // 0 armed, 1 SIGTERM sent, 2 SIGKILL sent, 3 gave up
  std::atomic<bool> m_stopped{false};
  std::mutex m_mutex;  // guards m_reaped against a concurrent terminate()
  bool m_reaped = false;
};

}  // namespace zorvan::auditcore
