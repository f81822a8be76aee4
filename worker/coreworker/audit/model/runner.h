// Starting macOS command-line tools: the seam every probe goes through to run a program.
//
// Contract of SpawnRunner::run() (the launching itself is base::runProcess's):
// - the program is an absolute path, started directly (never a shell, never a PATH search), with
//   standard input from the null device and an environment of exactly LC_ALL=C, LANG=C,
//   PATH=/usr/bin:/bin:/usr/sbin:/sbin and HOME=<home>, in that order;
// - it runs until the earlier of `deadline` and `limit` from now; then the whole process group
//   it started is killed;
// - after it has ended, the output pipes get at most 1 s more to close (a descendant may hold them
//   open); then they are closed, what is left of the process group is killed, and the run counts
//   as failed. The caller is never held past the limit plus that second (and a short grace);
// - each stream is collected up to kOutputCap bytes: the read that would pass the cap is dropped
//   and the stream is closed, so a writer that keeps going ends on a broken pipe;
// - status, first match wins: timeout (the limit had passed when the run ended, even if the
//   program succeeded; a limit already passed starts nothing), limit, missing (no such file, or a
//   relative path, which is never resolved), ok (exit 0, both streams read to their end), denied
//   (by the text of stderr then stdout), error. Only an "ok" run returns its output;
// - every descriptor but the three standard ones is closed in the child, and the child gets
//   every signal (SIGPIPE too) at its default action and an empty signal mask;
// - safe to call from several threads at once: no signal handlers, no process-wide state.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "worker/coreworker/audit/model/deadline.h"
#include "worker/coreworker/audit/model/status.h"

namespace zorvan::worker {

inline constexpr std::size_t kOutputCap = 16 * 1024 * 1024;

struct RunResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when ended by a signal or never started
  Status status = Status::error;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual RunResult run(const Deadline& deadline, Clock::duration limit, const std::string& program,
                        const std::vector<std::string>& args) const = 0;
};

// The production runner: base::runProcess in a new process group.
class SpawnRunner final : public CommandRunner {
 public:
  explicit SpawnRunner(std::string home) : m_home(std::move(home)) {}
  RunResult run(const Deadline& deadline, Clock::duration limit, const std::string& program,
                const std::vector<std::string>& args) const override;

 private:
  std::string m_home;
};

}  // namespace zorvan::worker
