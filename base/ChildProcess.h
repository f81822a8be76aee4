// One started program: the single place where this project calls posix_spawn. runProcess
// (Process.h) and StreamingProcess (StreamingProcess.h) are built on it; use those.
//
// Starting (start()):
//   - `program` must be an absolute path (a relative one is ENOENT, never resolved); it is
//     started directly, never through a shell or a PATH search, with argv = [program, arguments...]
//     and exactly `environment`;
//   - each standard stream is the null device, or a pipe whose other end is ours (non-blocking,
//     close-on-exec); every other descriptor is closed in the child;
//   - the child gets an empty signal mask and every signal at its default action (SIGPIPE
//     included), and leads a new process group, so that signals to the group reach what it starts.
//   A pipe or spawn failure is returned as the platform error; nothing is left running.
//
// Ending: signalGroup() signals the child's whole group, but only while the child has not been
// reaped, so a recycled process id is never signalled. The child is observed with
// waitid(WNOWAIT) and reaped last, under the same lock. This relies on nobody else reaping it
// (SIGCHLD not ignored, no waitpid(-1) elsewhere). Destroying an unreaped ChildProcess kills its
// group with SIGKILL and reaps it; a child that has not died kReapGrace later is left to a thread
// of its own to reap, so no destructor waits longer and no zombie is left.
//
// Thread rules: signalGroup() may be called from any thread at any time; everything else belongs
// to one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/Result.h"
#include "base/UniqueFd.h"

namespace zorvan::base {

enum class StreamTarget { null, pipe };

struct LaunchOptions {
  std::string program;                   // absolute path
  std::vector<std::string> arguments;    // argv[1...]
  std::vector<std::string> environment;  // exactly these "NAME=value" entries
  StreamTarget input = StreamTarget::null;
  StreamTarget output = StreamTarget::pipe;
  StreamTarget errors = StreamTarget::null;
};

// How a child ended, as waitid reports it.
struct ExitStatus {
  bool signalled = false;  // ended by a signal: `code` is the signal's number
  int code = 0;            // else the exit status

  bool exited(int status) const { return !signalled && code == status; }
  bool operator==(const ExitStatus&) const = default;
};

// What the child (and the children it waited for) used, as wait4 reports it.
struct ResourceUse {
  double cpuSeconds = 0;  // user + system
  long maxRssKib = 0;
};

class ChildProcess {
 public:
  static constexpr std::chrono::milliseconds kReapGrace{500};

  static Result<std::unique_ptr<ChildProcess>, std::error_code> start(const LaunchOptions& options);

  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return m_pid; }
  // Our ends of the pipes; invalid for a stream that is not a pipe or was closed.
  UniqueFd& input() { return m_input; }
  UniqueFd& output() { return m_output; }
  UniqueFd& errors() { return m_errors; }
  // Readable once the child has ended (a pidfd); -1 where the kernel has none.
  int endNotifier() const { return m_pidfd.get(); }

  // The exit status once the child has ended (it stays unreaped); none while it runs. An error
  // when it cannot be waited for (someone else reaped it: ECHILD).
  Result<std::optional<ExitStatus>, std::error_code> checkEnded();
  // checkEnded, polling the end notifier (or every few milliseconds without one) until `until`.
  Result<std::optional<ExitStatus>, std::error_code> waitEnded(
      std::chrono::steady_clock::time_point until);

  void signalGroup(int signal);

  bool reaped() const;
  // Reaps an ended child (checkEnded saw its end): its status and resource use.
  Result<ExitStatus, std::error_code> reap();
  const std::optional<ResourceUse>& usage() const { return m_usage; }

  // For a child that may still run: SIGKILL to the group, then reaped as the destructor does.
  // Its exit status; ended by SIGKILL when a thread of its own reaps it (SIGKILL is pending, the
  // only end left to it); none when it was not this process's child to wait for any more.
  std::optional<ExitStatus> kill();

 private:
  ChildProcess(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd errors);

  const pid_t m_pid;
  UniqueFd m_input;
  UniqueFd m_output;
  UniqueFd m_errors;
  UniqueFd m_pidfd;
  mutable std::mutex m_mutex;  // guards m_reaped against signalGroup() from other threads
  bool m_reaped = false;
  std::optional<ResourceUse> m_usage;
};

}  // namespace zorvan::base
