// A long-running program whose standard output is read as it comes, such as a log stream: one
// reader thread reads, any thread may stop it, and stopping never blocks.
//
// start(options, grace): starts options (ChildProcess's rules; the output must be a pipe, else
// EINVAL; input and errors are usually the null device).
//
// read(chunk), for one reader thread: waits until the child's output has bytes (up to
// kReadChunk are appended to `chunk`: data), reached its end (endOfOutput: every writer closed
// it, normally because the child ended), stop() was called (stopped, also for every later call),
// or reading failed (failed). A descendant that keeps the output open after the child ended keeps
// read() waiting until stop().
//
// stop(), from any thread and as often as wanted, never waits: it wakes read() and ends the child.
// The child's group gets SIGTERM at once and SIGKILL `grace` later if the child has not ended by
// then; the child is always reaped, and never signalled after it was reaped. The waiting is done
// by a thread of its own, which owns what it needs, so the object may be destroyed at any time
// once no thread is inside read() or waitForExit(). Destroying an object that was not stopped
// stops it.
//
// waitForExit(until), for the reader thread after endOfOutput or stopped (or any thread that owns
// the object): waits until the child has ended and been reaped, or until `until`; its status
// (waitid's exit status or signal number; SIGKILL for a killed child left to a reaping thread),
// or none when it had not ended by then, or was not this process's child to wait for.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/ChildProcess.h"
#include "base/Result.h"

namespace zorvan::base {

class StreamingProcess {
 public:
  enum class Read { data, endOfOutput, stopped, failed };

  static Result<std::unique_ptr<StreamingProcess>, std::error_code> start(
      const LaunchOptions& options, std::chrono::milliseconds grace);

  ~StreamingProcess();
  StreamingProcess(const StreamingProcess&) = delete;
  StreamingProcess& operator=(const StreamingProcess&) = delete;

  pid_t pid() const;
  Read read(std::string& chunk);
  void stop();
  std::optional<ExitStatus> waitForExit(std::chrono::steady_clock::time_point until);

 private:
  struct State;
  explicit StreamingProcess(std::shared_ptr<State> state);

  std::shared_ptr<State> m_state;
};

}  // namespace zorvan::base
