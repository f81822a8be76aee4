#pragma once

// A long-running program whose standard output is read line by line off the main thread, and
// whose end is reported on the main thread: the log tool's child on Linux. Built on
// base::StreamingProcess, which starts, signals and reaps the child.
//
// start(options, grace, handlers) starts the program as base::ChildProcess does (absolute path,
// given environment, no shell; options.output must be a pipe) in a process group of its own, and
// a reader thread of its own:
//   - `line` runs on the reader thread for every line (without its "\n"), lines being cut by
//     auditcore::LineReader: a line of ManagementActivity::kMaxLineBytes bytes or more is skipped
//     while it is read, so the reader never holds that much of one line. It returns work for the
//     main thread, or nothing; it must not touch main-thread state itself;
//   - `outputEnded` runs on the main thread when the output has ended: with 0 at its end, else
//     with the error number of the failed read;
//   - `exited` runs on the main thread once the child has ended and been reaped, with its status
//     (the exit code, or the number of the signal that ended it); a child that is not gone even
//     a moment after SIGKILL counts as ended by SIGKILL (base reaps it when it goes).
// The child's end is noticed even while a descendant keeps the output open: `grace` after the
// child ended, its group is ended as by terminate(); when the output has not ended, the child is
// not reaped yet, so the signal reaches what it started. Work and handlers run in the order the
// reader produced them (lines, then outputEnded, then exited), and a handler may destroy the
// object.
//
// terminate(), from the main thread, never waits: SIGTERM to the child's group now, SIGKILL
// `grace` later if the child has not ended; the reader stops reading. The child is always reaped
// and never signalled after it was reaped (base::StreamingProcess). exited follows as usual.
//
// Destroying the object terminates the child; no work or handler runs after the destructor. The
// reader thread is detached and ends by itself once the child has been reaped.
//
// Limit: a descendant that ignores SIGTERM outlives a child that ended at SIGTERM, because the
// group is not signalled again once the child has been reaped.

#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>

#include "app/shell/runtime/MainThreadMailbox.h"
#include "base/ChildProcess.h"
#include "base/Result.h"
#include "base/StreamingProcess.h"
#include "base/UniqueFd.h"

namespace zorvan::shell {

class LineStreamProcess {
 public:
  using MainWork = std::function<void()>;
  struct Handlers {
    std::function<MainWork(std::string_view line)> line;
    std::function<void(int readError)> outputEnded;
    std::function<void(base::ExitStatus status)> exited;
  };

  // Main thread, after the QCoreApplication exists. The launch's platform error on failure.
  static base::Result<std::unique_ptr<LineStreamProcess>, std::error_code> start(
      const base::LaunchOptions& options, std::chrono::milliseconds grace, Handlers handlers);

  ~LineStreamProcess();
  LineStreamProcess(const LineStreamProcess&) = delete;
  LineStreamProcess& operator=(const LineStreamProcess&) = delete;

  pid_t pid() const { return m_process->pid(); }
  void terminate();

 private:
  LineStreamProcess(std::shared_ptr<base::StreamingProcess> process,
                    std::chrono::milliseconds grace, Handlers handlers);
  void watchEnd();
  void ended(int readError);
  void exited(base::ExitStatus status);

  std::shared_ptr<base::StreamingProcess> m_process;
  Handlers m_handlers;
  std::shared_ptr<MainThreadMailbox> m_mailbox;
  base::UniqueFd m_endFd;
  std::unique_ptr<QSocketNotifier> m_endNotifier;
  QTimer m_settle;
};

}  // namespace zorvan::shell
