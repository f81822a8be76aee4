// Running a program to its end: the input written, the output collected, and nothing about the
// program able to keep the caller waiting past its deadline. Built on ChildProcess (start rules,
// signals, reaping); see StreamingProcess.h for a program whose output is read as it comes.
//
// runProcess(options, stop):
//   1. starts options.launch (a start failure is the returned error; a stop requested before
//      starts nothing and ends `stopped`);
//   2. writes `input` to the child's standard input (when that is a pipe) and then closes it,
//      while reading standard output and error (when pipes) in chunks of kReadChunk, both at once,
//      so a child that answers before it has read everything cannot deadlock on a full pipe.
//      Writing to a child that has gone is the error EPIPE (not raised as SIGPIPE in the caller:
//      it is blocked on the writing thread while writing, and one this write raised is consumed);
//      after the watchdog stepped in, that is the time-out's doing and no error;
//   3. a stream whose total passes its cap keeps only what fit below the cap and sets its overCap
//      flag; then either the run ends at once (stopAtCap) or only that pipe is closed, so a child
//      that keeps writing ends on a broken pipe;
//   4. once the child has ended, its pipes get `drainGrace` (when given) to reach their end (a
//      descendant may hold them open); then the run ends with streamsHeld set;
//   5. the run ends when the child has ended and every pipe reached its end.
//   Every wait is a poll bounded by the watchdog: at `deadline` the child's group gets SIGTERM, at
//   deadline + grace SIGKILL, and at deadline + 2 × grace the run stops waiting for an end that may
//   never come (a descendant that left the group and holds a pipe open). With a grace of zero the
//   group gets SIGKILL at the deadline and the run stops waiting right then. A run the watchdog
//   stepped into has timedOut set.
//   A stop requested through `stop` (from any thread) sends SIGTERM to the group and ends the run
//   at once with `stopped` set.
//   When the run ends before the child has, the child's group gets SIGTERM (unless a grace of zero
//   or the watchdog already went further), SIGKILL `grace` later if it still runs, and the child
//   is reaped (by a thread of its own if it has not died ChildProcess::kReapGrace after SIGKILL).
//   When the child has ended but its pipes were held past the drain grace or the watchdog, what
//   is left of its group is killed before the child is reaped. So the caller waits at most until
//   deadline + 2 × grace + kReapGrace (deadline + kReapGrace with a zero grace) and no zombie is
//   left.
//   `exit` is the child's status (ended by SIGKILL when it was left to a reaping thread after
//   SIGKILL); absent when nothing was started or the child was not this process's to wait for.
//   `error` is a read, write, poll or wait failure, which also ends the run at once;
//   `inputFailed` says that it came from writing standard input.
//   `terminatedBy` is the signal with which the run ended a child that it had not yet seen end
//   (SIGTERM, or SIGKILL when the grace passed or is zero); 0 when it sent none. A child that was
//   already on its way out keeps its own status, so an `exit` by exactly this signal is the
//   run's doing and any other `exit` is the child's own.
// Safe to call from several threads at once: no signal handlers, no process-wide state.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include "base/ChildProcess.h"
#include "base/Result.h"

namespace zorvan::base {

inline constexpr std::size_t kReadChunk = 64 * 1024;

struct RunOptions {
  LaunchOptions launch;
  std::string input;  // written to standard input when it is a pipe
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  std::chrono::milliseconds grace{0};
  std::optional<std::chrono::milliseconds> drainGrace;
  std::size_t outputCap = 16 * 1024 * 1024;
  std::size_t errorsCap = 16 * 1024 * 1024;
  bool stopAtCap = false;
};

struct ProcessRun {
  std::string output;
  std::string errors;
  bool outputOverCap = false;
  bool errorsOverCap = false;
  bool timedOut = false;
  bool stopped = false;
  bool streamsHeld = false;
  std::error_code error;
  bool inputFailed = false;
  int terminatedBy = 0;
  std::optional<ExitStatus> exit;
  std::optional<ResourceUse> usage;  // with `exit`
};

Result<ProcessRun, std::error_code> runProcess(const RunOptions& options,
                                               std::stop_token stop = {});

}  // namespace zorvan::base
