// One run of the audit worker as a child process: the request goes in on standard input, the
// answer comes back on standard output, and nothing about the child can keep the caller waiting
// past its deadline. The launching, the watchdog and the reaping are base::runProcess's; this is
// what the worker gets:
//   - `executable` must be an absolute path; argv = [executable] and exactly the environment
//     HOME=<home> and LANG=C; standard error is /dev/null;
//   - the input is written while the output is read; more than `outputLimit` bytes of output end
//     the run as `oversize` at once;
//   - the watchdog: SIGTERM to the worker's process group at `timeout` after the start, SIGKILL at
//     timeout + grace, and at timeout + 2 × grace the run stops waiting for an end of file or an
//     exit that may never come (a descendant that left the group and holds the output open);
//   - a stop requested through `stop` sends SIGTERM to the group and ends the run as `stopped`;
//     a child that has not ended gets SIGKILL a grace later and is reaped;
//   - a request that cannot be written (the worker went without reading it: EPIPE) is a run
//     `finished` with the worker's status when the worker ended with a non-zero status of its own,
//     as it would be had the worker gone a moment later; it is `failed` with the write error only
//     while the worker still runs (the run then ends it) or when it ended with 0. So a worker
//     that exits at once gets the same diagnosis whichever came first, its exit or the write.
//     Closing the input once it is written reports no error.
// A start failure (the file is missing, not executable, or a pipe cannot be made) is returned as
// the platform error; nothing is left running, and no zombie is left after any run.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

#include "base/Result.h"

namespace zorvan::auditcore {

class WorkerProcess {
 public:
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
      stopped,   // the stop was requested
      failed,    // a write (see above), read, poll or wait error: see error
    };
    Kind kind = Kind::failed;
    // finished: the exit status, or the number of the signal that ended the child. After the
    // watchdog stepped in (timedOut) it is never 0: the child's own non-zero status; SIGTERM's
    // number when it had exited 0 (something it started still held its output); SIGKILL's number
    // when it had not even exited when the watchdog gave up.
    int status = 0;
    bool timedOut = false;
    std::error_code error;
    std::string output;
  };

  static base::Result<Outcome, std::error_code> run(const Options& options, std::string_view input,
                                                    std::stop_token stop = {});

  WorkerProcess() = delete;
};

}  // namespace zorvan::auditcore
