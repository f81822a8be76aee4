#include "WorkerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace zorvan::auditcore {

namespace {

using Clock = std::chrono::steady_clock;

std::error_code lastError() { return {errno, std::generic_category()}; }

void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Moves a descriptor above the standard ones, so that dup2 onto 0, 1 or 2 in the child never
// meets a descriptor that already sits there (and would keep its close-on-exec flag).
bool keepAboveStandard(int& fd) {
  if (fd > STDERR_FILENO) return true;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  ::close(fd);
  fd = moved;
  return true;
}

bool makePipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  if (keepAboveStandard(fds[0]) && keepAboveStandard(fds[1])) return true;
  const int saved = errno;
  closeQuietly(fds[0]);
  closeQuietly(fds[1]);
  errno = saved;
  return false;
}

bool setNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// write() with SIGPIPE held back on this thread: a child that has gone shows as EPIPE. A SIGPIPE
// that this write raised is consumed before the mask is restored; one that was already pending
// is left alone.
ssize_t writeWithoutSigpipe(int fd, const char* data, std::size_t size) {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;

  const ssize_t written = ::write(fd, data, size);
  const int saved = errno;
  if (written < 0 && saved == EPIPE && !alreadyPending) {
    const timespec noWait{};
    while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  errno = saved;
  return written;
}

int statusNumber(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
  return waitStatus;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    m_actionsReady = posix_spawn_file_actions_init(&m_actions) == 0;
    m_attributesReady = posix_spawnattr_init(&m_attributes) == 0;
  }
  ~SpawnSetup() {
    if (m_actionsReady) posix_spawn_file_actions_destroy(&m_actions);
    if (m_attributesReady) posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the error number of the first step that failed.
  int prepare(int input, int output) {
    if (!m_actionsReady || !m_attributesReady) return ENOMEM;
    int rc = posix_spawn_file_actions_adddup2(&m_actions, input, STDIN_FILENO);
    if (rc == 0) rc = posix_spawn_file_actions_adddup2(&m_actions, output, STDOUT_FILENO);
    if (rc == 0) {
      rc = posix_spawn_file_actions_addopen(&m_actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    if (rc != 0) return rc;

    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    rc = posix_spawnattr_setflags(
        &m_attributes,
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    if (rc == 0) rc = posix_spawnattr_setpgroup(&m_attributes, 0);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&m_attributes, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&m_attributes, &all);
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &m_actions; }
  const posix_spawnattr_t* attributes() const { return &m_attributes; }

 private:
  posix_spawn_file_actions_t m_actions{};
  posix_spawnattr_t m_attributes{};
  bool m_actionsReady = false;
  bool m_attributesReady = false;
};

}  // namespace

Result<std::unique_ptr<WorkerProcess>, std::error_code> WorkerProcess::launch(
    const Options& options) {
  using Launched = Result<std::unique_ptr<WorkerProcess>, std::error_code>;
  if (!options.executable.is_absolute()) {
    return Launched::failure(std::make_error_code(std::errc::no_such_file_or_directory));
  }
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int wake[2] = {-1, -1};
  const auto fail = [&](std::error_code error) {
    for (int* fd : {&input[0], &input[1], &output[0], &output[1], &wake[0], &wake[1]}) {
      closeQuietly(*fd);
    }
    return Launched::failure(error);
  };
  if (!makePipe(input) || !makePipe(output) || !makePipe(wake)) return fail(lastError());

  SpawnSetup setup;
  if (const int rc = setup.prepare(input[0], output[1]); rc != 0) {
    return fail({rc, std::generic_category()});
  }
  const std::string program = options.executable.string();
  std::string homeVariable = "HOME=" + options.home;
  std::string langVariable = "LANG=C";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp = {homeVariable.data(), langVariable.data(), nullptr};

  pid_t pid = -1;
  if (const int rc = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(),
                                 argv.data(), envp.data());
      rc != 0) {
    return fail({rc, std::generic_category()});
  }
  closeQuietly(input[0]);
  closeQuietly(output[1]);
  // Our ends never block: every wait on them is a poll with the watchdog's deadline.
  for (int fd : {input[1], output[0], wake[0], wake[1]}) setNonBlocking(fd);

  return Launched(std::unique_ptr<WorkerProcess>(
      new WorkerProcess(options, pid, input[1], output[0], wake[0], wake[1])));
}

WorkerProcess::WorkerProcess(const Options& options, pid_t pid, int input, int output, int wakeRead,
                             int wakeWrite)
    : m_options(options),
      m_pid(pid),
      m_input(input),
      m_output(output),
      m_wakeRead(wakeRead),
      m_wakeWrite(wakeWrite),
      m_deadline(Clock::now() + options.timeout) {}

WorkerProcess::~WorkerProcess() {
  closeQuietly(m_input);
  closeQuietly(m_output);
  bool reaped;
  {
    std::lock_guard lock(m_mutex);
    reaped = m_reaped;
  }
  if (!reaped) {
    auto exited = hasExited();
    if (exited.ok() && !*exited && m_watchdogStep < 2) {
      signalGroup(SIGTERM);
      const auto giveUp = Clock::now() + m_options.grace;
      while (exited.ok() && !*exited && Clock::now() < giveUp) {
        ::poll(nullptr, 0, 5);
        exited = hasExited();
      }
      if (exited.ok() && !*exited) signalGroup(SIGKILL);
    } else if (exited.ok() && !*exited) {
      signalGroup(SIGKILL);
    }
    if (exited.ok()) {
      // After SIGKILL the exit cannot be refused; this wait is the kernel's teardown only.
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) < 0 &&
             errno == EINTR) {
      }
      reap();
    }
  }
  ::close(m_wakeRead);
  ::close(m_wakeWrite);
}

void WorkerProcess::terminate() {
  m_stopped.store(true);
  signalGroup(SIGTERM);
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(m_wakeWrite, &byte, 1);
}

void WorkerProcess::signalGroup(int signal) {
  std::lock_guard lock(m_mutex);
  if (!m_reaped) ::kill(-m_pid, signal);
}

Result<bool, std::error_code> WorkerProcess::hasExited() const {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      return info.si_pid == m_pid;
    }
    if (errno != EINTR) return Result<bool, std::error_code>::failure(lastError());
  }
}

Result<int, std::error_code> WorkerProcess::reap() {
  std::lock_guard lock(m_mutex);
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
  }
  m_reaped = true;
  if (got != m_pid) return Result<int, std::error_code>::failure(lastError());
  return statusNumber(status);
}

Clock::time_point WorkerProcess::nextWatchdogStep() const {
  return m_deadline + m_options.grace * m_watchdogStep;
}

bool WorkerProcess::runWatchdog(Clock::time_point now) {
  while (m_watchdogStep < 3 && now >= nextWatchdogStep()) {
    if (m_watchdogStep == 0) signalGroup(SIGTERM);
    if (m_watchdogStep == 1) signalGroup(SIGKILL);
    ++m_watchdogStep;
  }
  return m_watchdogStep < 3;
}

WorkerProcess::Wait WorkerProcess::waitFor(pollfd* fds, nfds_t count,
                                           std::chrono::milliseconds slice) {
  const auto sliceEnd = Clock::now() + slice;
  for (;;) {
    if (m_stopped.load()) return Wait::woken;
    const auto now = Clock::now();
    if (!runWatchdog(now)) return Wait::gaveUp;
    auto until = nextWatchdogStep();
    if (slice.count() > 0) {
      if (now >= sliceEnd) return Wait::idle;
      until = std::min(until, sliceEnd);
    }
    // Rounded up, so that the poll never wakes just before the step and spins.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    const int timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60'000));

    pollfd all[3] = {{m_wakeRead, POLLIN, 0}, {-1, 0, 0}, {-1, 0, 0}};
    for (nfds_t i = 0; i < count; ++i) all[i + 1] = fds[i];
    const int ready = ::poll(all, count + 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Wait::failed;
    }
    if (all[0].revents != 0) return Wait::woken;
    bool any = false;
    for (nfds_t i = 0; i < count; ++i) {
      fds[i].revents = all[i + 1].revents;
      // POLLHUP and POLLERR count as ready: the read or write that follows reports them.
      any = any || fds[i].revents != 0;
    }
    if (any) return Wait::ready;
  }
}

WorkerProcess::Outcome WorkerProcess::exchange(std::string_view input) {
  Outcome outcome;
  const auto failedWith = [&](std::error_code error) {
    outcome.kind = Outcome::Kind::failed;
    outcome.error = error;
    return std::move(outcome);
  };
  const auto stopped = [&] {
    outcome.kind = Outcome::Kind::stopped;
    return std::move(outcome);
  };
  // Closes the child's standard input; a close error counts unless the watchdog already ended
  // the child.
  const auto closeInput = [&]() -> bool {
    const int end = m_input;
    m_input = -1;
    return ::close(end) == 0 || errno == EINTR || m_watchdogStep > 0;
  };
  bool gaveUp = false;

  // Writing and reading go together: a child may answer before it has read everything, and
  // neither side must wait on a full pipe.
  std::size_t written = 0;
  if (input.empty() && !closeInput()) return failedWith(lastError());
  std::string& out = outcome.output;
  // A child that closes its output early is still sent the rest of its input (and fails the
  // exchange with EPIPE if it has gone), so a write error never depends on which end was seen
  // first.
  while (m_input >= 0 || m_output >= 0) {
    pollfd fds[2];
    nfds_t count = 0;
    const bool writing = m_input >= 0;
    const bool reading = m_output >= 0;
    if (writing) fds[count++] = {m_input, POLLOUT, 0};
    if (reading) fds[count++] = {m_output, POLLIN, 0};
    const Wait wait = waitFor(fds, count, {});
    if (wait == Wait::woken) return stopped();
    if (wait == Wait::failed) return failedWith(lastError());
    if (wait == Wait::gaveUp) {
      gaveUp = true;
      break;
    }
    const pollfd& outputReady = fds[count - 1];

    if (writing && fds[0].revents != 0) {
      const ssize_t n =
          writeWithoutSigpipe(m_input, input.data() + written, input.size() - written);
      if (n >= 0) {
        written += static_cast<std::size_t>(n);
        if (written == input.size() && !closeInput()) return failedWith(lastError());
      } else if (errno != EINTR && errno != EAGAIN) {
        // A child the watchdog ended cannot take the rest; that is its time-out, not our error.
        if (m_watchdogStep == 0) return failedWith(lastError());
        closeInput();
      }
    }

    if (reading && outputReady.revents != 0) {
      const std::size_t held = out.size();
      out.resize(held + kChunkBytes);
      const ssize_t n = ::read(m_output, out.data() + held, kChunkBytes);
      out.resize(held + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
      if (n < 0 && errno != EINTR && errno != EAGAIN) return failedWith(lastError());
      if (n == 0) {
        closeQuietly(m_output);
      } else if (out.size() > m_options.outputLimit) {
        outcome.kind = Outcome::Kind::oversize;
        return outcome;
      }
    }
  }
  if (m_input >= 0) closeQuietly(m_input);

  std::optional<int> status;
  auto slice = std::chrono::milliseconds(1);
  while (!gaveUp) {
    const auto exited = hasExited();
    if (!exited) return failedWith(exited.error());
    if (*exited) {
      const auto reaped = reap();
      if (!reaped) return failedWith(reaped.error());
      status = *reaped;
      break;
    }
    const Wait wait = waitFor(nullptr, 0, slice);
    if (wait == Wait::woken) return stopped();
    if (wait == Wait::failed) return failedWith(lastError());
    if (wait == Wait::gaveUp) gaveUp = true;
    slice = std::min(slice * 2, std::chrono::milliseconds(32));
  }

  if (gaveUp) {
    // The output may still be held open by a descendant that left the group; the child itself
    // has usually exited by now, and its own status says more than the watchdog's.
    const auto exited = hasExited();
    if (exited.ok() && *exited) {
      const auto reaped = reap();
      if (reaped.ok()) status = *reaped;
    }
  }
  outcome.kind = Outcome::Kind::finished;
  outcome.timedOut = m_watchdogStep > 0;
  if (!outcome.timedOut) {
    outcome.status = status.value_or(0);
  } else if (status && *status != 0) {
    outcome.status = *status;
  } else {
    outcome.status = status ? SIGTERM : SIGKILL;
  }
  return outcome;
}

}  // namespace zorvan::auditcore
