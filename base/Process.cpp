#include "base/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>

#include "base/Errno.h"
#include "base/PollTimeout.h"
#include "base/WakePipe.h"

namespace zorvan::base {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kEndTick{10};

Clock::time_point later(Clock::time_point at, Clock::duration by) {
  return at > Clock::time_point::max() - by ? Clock::time_point::max() : at + by;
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

// One run of runProcess: the loop that feeds and drains the child under the watchdog, and the end.
class Run {
 public:
  Run(const RunOptions& options, ChildProcess& child, const WakePipe& wake,
      const std::atomic<bool>& stopped)
      : m_options(options), m_child(child), m_wake(wake), m_stopped(stopped) {}

  void loop();
  void finish();
  ProcessRun take() { return std::move(m_result); }

 private:
  struct Stream {
    UniqueFd* fd;
    std::string* bytes;
    bool* overCap;
    std::size_t cap;
  };

  Clock::time_point nextStep() const {
    if (m_options.grace.count() <= 0) return m_options.deadline;
    return later(m_options.deadline, m_options.grace * m_step);
  }
  // Performs the watchdog steps due at `now`; false once it has given up.
  bool runWatchdog(Clock::time_point now);
  bool writeInput();
  // False when the run must end (a read error, or a cap passed with stopAtCap).
  bool readFrom(Stream& stream);
  bool pipesDone() const {
    return !m_child.input().valid() && !m_child.output().valid() && !m_child.errors().valid();
  }

  const RunOptions& m_options;
  ChildProcess& m_child;
  const WakePipe& m_wake;
  const std::atomic<bool>& m_stopped;
  ProcessRun m_result;
  int m_step = 0;  // 0 armed, 1 SIGTERM sent, 2 SIGKILL sent, 3 gave up
  std::size_t m_written = 0;
  std::optional<ExitStatus> m_ended;
  Clock::time_point m_endedAt{};
};

bool Run::runWatchdog(Clock::time_point now) {
  while (m_step < 3 && now >= nextStep()) {
    m_result.timedOut = true;
    if (m_options.grace.count() <= 0) {
      m_child.signalGroup(SIGKILL);
      m_step = 3;
      break;
    }
    if (m_step == 0) m_child.signalGroup(SIGTERM);
    if (m_step == 1) m_child.signalGroup(SIGKILL);
    ++m_step;
  }
  return m_step < 3;
}

bool Run::writeInput() {
  const std::string& input = m_options.input;
  const ssize_t n = writeWithoutSigpipe(m_child.input().get(), input.data() + m_written,
                                        input.size() - m_written);
  if (n >= 0) {
    m_written += static_cast<std::size_t>(n);
    if (m_written == input.size()) m_child.input().reset();
    return true;
  }
  if (errno == EINTR || errno == EAGAIN) return true;
  // A child the watchdog ended cannot take the rest; that is its time-out, not our error.
  if (m_step == 0) {
    m_result.error = lastError();
    m_result.inputFailed = true;
    return false;
  }
  m_child.input().reset();
  return true;
}

bool Run::readFrom(Stream& stream) {
  // Read into a buffer of this thread's stack and append what came: growing the string by a
  // whole chunk first would zero 64 KiB (and hold that much) for every read, however short.
  std::array<char, kReadChunk> chunk;
  const ssize_t n = ::read(stream.fd->get(), chunk.data(), chunk.size());
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    m_result.error = lastError();
    return false;
  }
  if (n == 0) {
    stream.fd->reset();
    return true;
  }
  const auto count = static_cast<std::size_t>(n);
  if (stream.bytes->size() + count > stream.cap) {
    // The chunk that passed the cap is not kept; a writer that goes on meets a broken pipe.
    *stream.overCap = true;
    stream.fd->reset();
    return !m_options.stopAtCap;
  }
  stream.bytes->append(chunk.data(), count);
  return true;
}

void Run::loop() {
  if (m_options.input.empty()) m_child.input().reset();
  std::array<Stream, 2> streams = {
      Stream{&m_child.output(), &m_result.output, &m_result.outputOverCap, m_options.outputCap},
      Stream{&m_child.errors(), &m_result.errors, &m_result.errorsOverCap, m_options.errorsCap},
  };
  for (;;) {
    if (m_stopped.load()) return;
    if (!m_ended) {
      auto ended = m_child.checkEnded();
      if (!ended) {
        m_result.error = ended.error();
        return;
      }
      if (*ended) {
        m_ended = **ended;
        m_endedAt = Clock::now();
      }
    }
    if (m_ended && pipesDone()) return;
    const auto now = Clock::now();
    if (!runWatchdog(now)) return;
    Clock::time_point wakeAt = nextStep();
    if (m_ended && m_options.drainGrace) {
      const auto drained = later(m_endedAt, *m_options.drainGrace);
      if (now >= drained) {
        m_result.streamsHeld = true;
        return;
      }
      wakeAt = std::min(wakeAt, drained);
    }

    std::array<pollfd, 5> fds{};
    std::array<Stream*, 5> owners{};
    nfds_t count = 0;
    fds[count++] = pollfd{m_wake.readable(), POLLIN, 0};
    const bool writing = m_child.input().valid();
    if (writing) fds[count++] = pollfd{m_child.input().get(), POLLOUT, 0};
    for (Stream& stream : streams) {
      if (!stream.fd->valid()) continue;
      owners[count] = &stream;
      fds[count++] = pollfd{stream.fd->get(), POLLIN, 0};
    }
    int timeout = pollTimeout(wakeAt);
    if (!m_ended) {
      if (m_child.endNotifier() >= 0) {
        fds[count++] = pollfd{m_child.endNotifier(), POLLIN, 0};
      } else {
        timeout = std::min(timeout, static_cast<int>(kEndTick.count()));
      }
    }
    if (::poll(fds.data(), count, timeout) < 0) {
      if (errno == EINTR) continue;
      m_result.error = lastError();
      return;
    }
    if (fds[0].revents != 0) return;  // woken: a stop
    // POLLHUP and POLLERR count as ready: the write or read that follows reports them.
    if (writing && fds[1].revents != 0 && !writeInput()) return;
    for (nfds_t i = 0; i < count; ++i) {
      if (owners[i] == nullptr || fds[i].revents == 0) continue;
      if (!readFrom(*owners[i])) return;
    }
  }
}

void Run::finish() {
  m_result.stopped = m_stopped.load();
  m_child.input().reset();
  m_child.output().reset();
  m_child.errors().reset();
  if (!m_ended) {
    // A run that ended early asks the child to go first, as the watchdog would.
    const bool terminateFirst = m_options.grace.count() > 0 && m_step < 2;
    if (terminateFirst) {
      if (m_step == 0 && !m_result.stopped) m_child.signalGroup(SIGTERM);
      m_result.terminatedBy = SIGTERM;
      auto ended = m_child.waitEnded(later(Clock::now(), m_options.grace));
      if (ended && *ended) m_ended = **ended;
    }
    if (!m_ended) {
      m_result.terminatedBy = SIGKILL;
      m_result.exit = m_child.kill();
      if (m_result.exit) m_result.usage = m_child.usage();
      return;
    }
  }
  const bool clean = !m_result.timedOut && !m_result.stopped && !m_result.streamsHeld &&
                     !m_result.error && pipesDone();
  // Whatever is left of the group goes too: a descendant that held the pipes, or one that was
  // still running when the run was cut short.
  if (!clean) m_child.signalGroup(SIGKILL);
  auto status = m_child.reap();
  if (status) {
    m_result.exit = *status;
    m_result.usage = m_child.usage();
  } else if (!m_result.error) {
    m_result.error = status.error();
  }
}

}  // namespace

Result<ProcessRun, std::error_code> runProcess(const RunOptions& options, std::stop_token stop) {
  if (stop.stop_requested()) {
    ProcessRun run;
    run.stopped = true;
    return run;
  }
  WakePipe wake;
  if (const std::error_code error = wake.open()) return failure(error);
  auto started = ChildProcess::start(options.launch);
  if (!started) return failure(started.error());
  ChildProcess& child = **started;

  std::atomic<bool> stopped{false};
  Run run(options, child, wake, stopped);
  {
    const std::stop_callback onStop(stop, [&] {
      stopped.store(true);
      child.signalGroup(SIGTERM);
      wake.wake();
    });
    run.loop();
  }
  run.finish();
  return run.take();
}

}  // namespace zorvan::base
