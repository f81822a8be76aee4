#include "runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

#include "unique_fd.h"

namespace zorvan::worker {

bool CappedBuffer::write(std::string_view bytes) {
  if (m_over || bytes.size() > m_cap - m_data.size()) {
    m_over = true;
    return false;
  }
  m_data.append(bytes);
  return true;
}

namespace {

using std::chrono::milliseconds;

// How long the output streams may stay open after the program itself has ended.
constexpr auto kDrainGrace = std::chrono::seconds(1);
// How long a killed child gets to die before its reaping is left to a thread of its own.
constexpr auto kReapGrace = milliseconds(500);
// Without a pidfd, how often we look whether the child has ended while its streams stay quiet.
constexpr auto kExitTick = milliseconds(10);
constexpr std::size_t kReadChunk = 64 * 1024;

constexpr std::array<std::string_view, 6> kDeniedWords = {
    "permission", "not permitted", "root", "authorized", "access denied", "unable to open database",
};

bool soundsDenied(const std::string& err, const std::string& out) {
  std::string text = err + out;
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::any_of(kDeniedWords.begin(), kDeniedWords.end(),
                     [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

RunResult notRun(Status status) {
  RunResult r;
  r.status = status;
  return r;
}

// A pipe whose ends both close on exec, so a child started by another thread meanwhile never holds
// them. Ends that landed on 0..2 (our own standard streams were closed) are moved up: dup2 of a
// descriptor onto itself would leave close-on-exec set in the child.
bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  for (UniqueFd* end : {&readEnd, &writeEnd}) {
    if (end->get() > 2) continue;
    const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return false;
    end->reset(moved);
  }
  // Only our end: the write end's flags are shared with the child's stdout.
  const int flags = ::fcntl(readEnd.get(), F_GETFL);
  return flags >= 0 && ::fcntl(readEnd.get(), F_SETFL, flags | O_NONBLOCK) == 0;
}

class SpawnSetup {
 public:
  SpawnSetup() {
    m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0;
    if (m_ok && ::posix_spawnattr_init(&m_attr) != 0) {
      ::posix_spawn_file_actions_destroy(&m_actions);
      m_ok = false;
    }
  }
  ~SpawnSetup() {
    if (!m_ok) return;
    ::posix_spawnattr_destroy(&m_attr);
    ::posix_spawn_file_actions_destroy(&m_actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool prepare(int outFd, int errFd) {
    if (!m_ok) return false;
    if (::posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) != 0 ||
        ::posix_spawn_file_actions_adddup2(&m_actions, outFd, 1) != 0 ||
        ::posix_spawn_file_actions_adddup2(&m_actions, errFd, 2) != 0) {
      return false;
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors that other code opened without close-on-exec stay out of the child as well.
    if (::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) != 0) return false;
#endif
    sigset_t defaults;
    sigset_t mask;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&mask);
    const short flags =
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    return ::posix_spawnattr_setflags(&m_attr, flags) == 0 &&
           ::posix_spawnattr_setpgroup(&m_attr, 0) == 0 &&
           ::posix_spawnattr_setsigdefault(&m_attr, &defaults) == 0 &&
           ::posix_spawnattr_setsigmask(&m_attr, &mask) == 0;
  }

  const posix_spawn_file_actions_t* actions() const { return &m_actions; }
  const posix_spawnattr_t* attr() const { return &m_attr; }

 private:
  bool m_ok = false;
  posix_spawn_file_actions_t m_actions{};
  posix_spawnattr_t m_attr{};
};

// The started program. It leads its own process group, and the group id stays ours to signal for
// as long as the leader is not reaped: ending is observed with WNOWAIT, reaping comes last.
class Child {
 public:
  explicit Child(pid_t pid) : m_pid(pid) {
#ifdef SYS_pidfd_open
    m_pidfd.reset(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { reap(); }

  // Readable once the child has ended; -1 where the kernel has no pidfds.
  int pidfd() const { return m_pidfd.get(); }
  bool ended() const { return m_ended; }
  // -1 unless the child exited normally.
  int exitCode() const { return m_exitCode; }

  bool checkEnded() {
    if (m_ended) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) return false;
      // Not ours to wait for any more (reaped elsewhere): never signal that id again.
      m_ended = true;
      m_reaped = true;
      return true;
    }
    if (info.si_pid != m_pid) return false;
    m_ended = true;
    m_exitCode = info.si_code == CLD_EXITED ? info.si_status : -1;
    return true;
  }

  // Kills everything still in the child's process group.
  void killGroup() {
    if (!m_reaped) ::kill(-m_pid, SIGKILL);
  }

  void reap() {
    if (m_reaped) return;
    m_reaped = true;
    int status = 0;
    if (m_ended) {
      while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
      }
      return;
    }
    const auto giveUp = Clock::now() + kReapGrace;
    for (;;) {
      const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
      if (r == m_pid) {
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return;
      }
      if (r < 0 && errno != EINTR) return;
      if (Clock::now() >= giveUp) break;
      std::this_thread::sleep_for(milliseconds(2));
    }
    // A killed process stuck in the kernel must not hold the caller; it is reaped when it goes.
    const pid_t pid = m_pid;
    try {
      std::thread([pid] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
      }).detach();
    } catch (...) {
    }
  }

 private:
  pid_t m_pid;
  UniqueFd m_pidfd;
  bool m_ended = false;
  bool m_reaped = false;
  int m_exitCode = -1;
};

struct Stream {
  UniqueFd fd;
  CappedBuffer buffer;
};

enum class Drain { more, done, failed };

// Takes what one readable stream holds now. A chunk that would pass the cap closes the stream:
// the program sees a broken pipe on its next write instead of filling memory.
Drain drain(Stream& stream, char* chunk) {
  const ssize_t n = ::read(stream.fd.get(), chunk, kReadChunk);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return Drain::more;
    stream.fd.reset();
    return Drain::failed;
  }
  if (n == 0 || !stream.buffer.write(std::string_view(chunk, static_cast<std::size_t>(n)))) {
    stream.fd.reset();
    return Drain::done;
  }
  return Drain::more;
}

int millisUntil(Clock::time_point when) {
  const auto left = when - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  // Rounded up, so that a wake-up never comes just before the moment it waits for.
  const auto ms = std::chrono::ceil<milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace

RunResult SpawnRunner::run(const Deadline& deadline, Clock::duration limit,
                           const std::string& program, const std::vector<std::string>& args) const {
  const Clock::time_point until = deadline.within(limit);
  if (Clock::now() >= until) return notRun(Status::timeout);
  if (program.empty() || program.front() != '/') return notRun(Status::missing);

  std::array<Stream, 2> streams;  // stdout, stderr
  UniqueFd outWrite;
  UniqueFd errWrite;
  SpawnSetup setup;
  if (!makePipe(streams[0].fd, outWrite) || !makePipe(streams[1].fd, errWrite) ||
      !setup.prepare(outWrite.get(), errWrite.get())) {
    return notRun(Status::error);
  }

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::array<std::string, 4> env = {"LC_ALL=C", "LANG=C", "PATH=/usr/bin:/bin:/usr/sbin:/sbin",
                                    "HOME=" + m_home};
  std::array<char*, 5> envp = {env[0].data(), env[1].data(), env[2].data(), env[3].data(), nullptr};

  pid_t pid = -1;
  const int spawnError =
      ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data());
  outWrite.reset();
  errWrite.reset();
  if (spawnError != 0) return notRun(spawnError == ENOENT ? Status::missing : Status::error);

  Child child(pid);
  std::vector<char> chunk(kReadChunk);
  Clock::time_point endedAt{};
  bool timedOut = false;
  bool failed = false;  // a stream could not be read to its end
  for (;;) {
    if (!child.ended() && child.checkEnded()) endedAt = Clock::now();
    const bool drained = !streams[0].fd.valid() && !streams[1].fd.valid();
    if (child.ended() && drained) break;
    const auto now = Clock::now();
    if (now >= until) {
      timedOut = true;
      break;
    }
    Clock::time_point wakeAt = until;
    if (child.ended()) {
      // A descendant still holds our streams open; it gets a moment, not the whole limit.
      if (now >= endedAt + kDrainGrace) {
        failed = true;
        break;
      }
      wakeAt = std::min(wakeAt, endedAt + kDrainGrace);
    }

    std::array<pollfd, 3> fds{};
    std::array<Stream*, 3> owners{};
    nfds_t count = 0;
    for (Stream& s : streams) {
      if (!s.fd.valid()) continue;
      fds[count] = pollfd{s.fd.get(), POLLIN, 0};
      owners[count++] = &s;
    }
    int timeout = millisUntil(wakeAt);
    if (!child.ended()) {
      if (child.pidfd() >= 0) {
        fds[count++] = pollfd{child.pidfd(), POLLIN, 0};
      } else {
        timeout = std::min(timeout, static_cast<int>(kExitTick.count()));
      }
    }
    const int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (owners[i] == nullptr || fds[i].revents == 0) continue;
      if (drain(*owners[i], chunk.data()) == Drain::failed) failed = true;
    }
  }

  // Whatever is left of the group goes too: on a time-out, and when a descendant held the
  // streams past the grace.
  if (timedOut || failed || !child.ended()) child.killGroup();
  streams[0].fd.reset();
  streams[1].fd.reset();
  child.reap();

  RunResult result;
  result.exitCode = child.exitCode();
  if (timedOut || Clock::now() >= until) {
    result.status = Status::timeout;
  } else if (streams[0].buffer.over() || streams[1].buffer.over()) {
    result.status = Status::limit;
  } else if (child.exitCode() == 0 && !failed) {
    result.status = Status::ok;
    result.out = streams[0].buffer.take();
    result.err = streams[1].buffer.take();
  } else {
    result.status = soundsDenied(streams[1].buffer.data(), streams[0].buffer.data())
                        ? Status::denied
                        : Status::error;
  }
  return result;
}

}  // namespace zorvan::worker
