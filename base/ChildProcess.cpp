#include "base/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "base/Errno.h"
#include "base/PollTimeout.h"

namespace zorvan::base {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without a pidfd, how often the child is looked at while nothing else wakes the waiter.
constexpr milliseconds kEndTick{10};

// A pipe whose ends both close on exec, so a child started by another thread meanwhile never holds
// them. Ends that landed on 0..2 (our own standard streams were closed) are moved up: dup2 of a
// descriptor onto itself would leave close-on-exec set in the child.
std::error_code makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return lastError();
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  for (UniqueFd* end : {&readEnd, &writeEnd}) {
    if (end->get() > STDERR_FILENO) continue;
    const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) return lastError();
    end->reset(moved);
  }
  return {};
}

// Only our end: the child's end shares its flags with the child's standard stream.
void setNonBlocking(const UniqueFd& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

class SpawnSetup {
 public:
  SpawnSetup() {
    m_actionsReady = ::posix_spawn_file_actions_init(&m_actions) == 0;
    m_attributesReady = ::posix_spawnattr_init(&m_attributes) == 0;
  }
  ~SpawnSetup() {
    if (m_actionsReady) ::posix_spawn_file_actions_destroy(&m_actions);
    if (m_attributesReady) ::posix_spawnattr_destroy(&m_attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // `childEnds` are the child's pipe ends per standard stream, -1 for the null device. 0 or the
  // error number of the first step that failed.
  int prepare(const int (&childEnds)[3]) {
    if (!m_actionsReady || !m_attributesReady) return ENOMEM;
    int rc = 0;
    for (int stream = 0; stream < 3 && rc == 0; ++stream) {
      if (childEnds[stream] >= 0) {
        rc = ::posix_spawn_file_actions_adddup2(&m_actions, childEnds[stream], stream);
      } else {
        rc = ::posix_spawn_file_actions_addopen(&m_actions, stream, "/dev/null",
                                                stream == 0 ? O_RDONLY : O_WRONLY, 0);
      }
    }
    // Descriptors that other code opened without close-on-exec stay out of the child as well.
    if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&m_actions, STDERR_FILENO + 1);
    if (rc != 0) return rc;

    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    rc = ::posix_spawnattr_setflags(
        &m_attributes,
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&m_attributes, 0);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&m_attributes, &none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&m_attributes, &all);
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

ExitStatus statusOf(const siginfo_t& info) {
  ExitStatus status;
  status.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
  status.code = info.si_status;
  return status;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

Result<std::unique_ptr<ChildProcess>, std::error_code> ChildProcess::start(
    const LaunchOptions& options) {
  if (options.program.empty() || options.program.front() != '/') {
    return failure(std::make_error_code(std::errc::no_such_file_or_directory));
  }
  const StreamTarget targets[3] = {options.input, options.output, options.errors};
  UniqueFd ours[3];
  UniqueFd theirs[3];
  int childEnds[3] = {-1, -1, -1};
  for (int stream = 0; stream < 3; ++stream) {
    if (targets[stream] != StreamTarget::pipe) continue;
    UniqueFd& readEnd = stream == 0 ? theirs[stream] : ours[stream];
    UniqueFd& writeEnd = stream == 0 ? ours[stream] : theirs[stream];
    if (const std::error_code error = makePipe(readEnd, writeEnd)) return failure(error);
    childEnds[stream] = theirs[stream].get();
  }
  SpawnSetup setup;
  if (const int rc = setup.prepare(childEnds); rc != 0) {
    return failure(std::error_code(rc, std::generic_category()));
  }

  std::vector<char*> argv;
  argv.reserve(options.arguments.size() + 2);
  argv.push_back(const_cast<char*>(options.program.c_str()));
  for (const std::string& argument : options.arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(options.environment.size() + 1);
  for (const std::string& entry : options.environment) {
    envp.push_back(const_cast<char*>(entry.c_str()));
  }
  envp.push_back(nullptr);

  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, options.program.c_str(), setup.actions(), setup.attributes(),
                               argv.data(), envp.data());
  if (rc != 0) return failure(std::error_code(rc, std::generic_category()));
  for (UniqueFd& end : ours) {
    if (end.valid()) setNonBlocking(end);
  }
  return std::unique_ptr<ChildProcess>(
      new ChildProcess(pid, std::move(ours[0]), std::move(ours[1]), std::move(ours[2])));
}

ChildProcess::ChildProcess(pid_t pid, UniqueFd input, UniqueFd output, UniqueFd errors)
    : m_pid(pid),
      m_input(std::move(input)),
      m_output(std::move(output)),
      m_errors(std::move(errors)) {
#ifdef SYS_pidfd_open
  m_pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
}

ChildProcess::~ChildProcess() {
  m_input.reset();
  m_output.reset();
  m_errors.reset();
  if (!reaped()) kill();
}

Result<std::optional<ExitStatus>, std::error_code> ChildProcess::checkEnded() {
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      if (info.si_pid != m_pid) return std::optional<ExitStatus>();
      return std::optional<ExitStatus>(statusOf(info));
    }
    if (errno != EINTR) return failure(lastError());
  }
}

Result<std::optional<ExitStatus>, std::error_code> ChildProcess::waitEnded(
    Clock::time_point until) {
  for (;;) {
    auto ended = checkEnded();
    if (!ended || *ended || Clock::now() >= until) return ended;
    if (m_pidfd.valid()) {
      pollfd ready{m_pidfd.get(), POLLIN, 0};
      ::poll(&ready, 1, pollTimeout(until));
    } else {
      ::poll(nullptr, 0, std::min(pollTimeout(until), static_cast<int>(kEndTick.count())));
    }
  }
}

void ChildProcess::signalGroup(int signal) {
  std::lock_guard lock(m_mutex);
  if (!m_reaped) ::kill(-m_pid, signal);
}

bool ChildProcess::reaped() const {
  std::lock_guard lock(m_mutex);
  return m_reaped;
}

Result<ExitStatus, std::error_code> ChildProcess::reap() {
  std::lock_guard lock(m_mutex);
  if (m_reaped) return failure(std::make_error_code(std::errc::no_child_process));
  int status = 0;
  rusage use{};
  pid_t got;
  while ((got = ::wait4(m_pid, &status, 0, &use)) < 0 && errno == EINTR) {
  }
  m_reaped = true;
  if (got != m_pid) return failure(lastError());
  m_usage = ResourceUse{seconds(use.ru_utime) + seconds(use.ru_stime), use.ru_maxrss};
  ExitStatus exit;
  exit.signalled = WIFSIGNALED(status);
  exit.code = exit.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
  return exit;
}

std::optional<ExitStatus> ChildProcess::kill() {
  signalGroup(SIGKILL);
  const auto ended = waitEnded(Clock::now() + kReapGrace);
  if (ended && *ended) {
    auto status = reap();
    if (status) return *status;
    return std::nullopt;
  }
  {
    std::lock_guard lock(m_mutex);
    if (m_reaped) return std::nullopt;
    m_reaped = true;  // from here on the id is the reaping thread's: never signalled again
  }
  if (!ended) return std::nullopt;  // not ours to wait for
  // A killed process stuck in the kernel must not hold the caller; it is reaped when it goes.
  const pid_t pid = m_pid;
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
  }
  // A pending SIGKILL is the only way out left to it.
  return ExitStatus{true, SIGKILL};
}

}  // namespace zorvan::base
