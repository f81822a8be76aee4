#include "base/StreamingProcess.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/Process.h"
#include "base/WakePipe.h"

namespace zorvan::base {

namespace {

using Clock = std::chrono::steady_clock;

// How often waitForExit looks whether the ending thread has settled the child meanwhile.
constexpr std::chrono::milliseconds kSettleTick{50};

}  // namespace

struct StreamingProcess::State {
  std::unique_ptr<ChildProcess> child;
  WakePipe wake;
  std::chrono::milliseconds grace{0};
  std::atomic<bool> stopped{false};
  bool outputEnded = false;  // the reader's own

  std::mutex mutex;
  std::condition_variable settledChanged;
  bool settled = false;  // the child was reaped (or given to a reaping thread)
  std::optional<ExitStatus> exit;

  void settle(std::optional<ExitStatus> status) {
    {
      std::lock_guard lock(mutex);
      if (settled) return;
      settled = true;
      exit = status;
    }
    settledChanged.notify_all();
  }

  // Reaps the child once it has ended; false when someone else reaped it first.
  bool reapEnded() {
    auto status = child->reap();
    if (!status) return false;
    settle(*status);
    return true;
  }

  // The ending thread's work: SIGTERM was sent; SIGKILL after the grace, and the reaping.
  void end() {
    const auto ended = child->waitEnded(Clock::now() + grace);
    if (ended && *ended && reapEnded()) return;
    settle(child->kill());
  }
};

Result<std::unique_ptr<StreamingProcess>, std::error_code> StreamingProcess::start(
    const LaunchOptions& options, std::chrono::milliseconds grace) {
  if (options.output != StreamTarget::pipe) {
    return failure(std::make_error_code(std::errc::invalid_argument));
  }
  auto state = std::make_shared<State>();
  state->grace = grace;
  if (const std::error_code error = state->wake.open()) return failure(error);
  auto started = ChildProcess::start(options);
  if (!started) return failure(started.error());
  state->child = std::move(*started);
  return std::unique_ptr<StreamingProcess>(new StreamingProcess(std::move(state)));
}

StreamingProcess::StreamingProcess(std::shared_ptr<State> state) : m_state(std::move(state)) {}

StreamingProcess::~StreamingProcess() {
  bool settled;
  {
    std::lock_guard lock(m_state->mutex);
    settled = m_state->settled;
  }
  if (!settled) stop();
}

pid_t StreamingProcess::pid() const { return m_state->child->pid(); }

StreamingProcess::Read StreamingProcess::read(std::string& chunk) {
  State& state = *m_state;
  for (;;) {
    if (state.stopped.load()) return Read::stopped;
    if (state.outputEnded) return Read::endOfOutput;
    pollfd fds[2] = {{state.wake.readable(), POLLIN, 0}, {state.child->output().get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return Read::failed;
    }
    if (fds[0].revents != 0 || state.stopped.load()) return Read::stopped;
    if (fds[1].revents == 0) continue;
    const std::size_t held = chunk.size();
    chunk.resize(held + kReadChunk);
    const ssize_t n = ::read(state.child->output().get(), chunk.data() + held, kReadChunk);
    const int saved = errno;
    chunk.resize(held + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) return Read::data;
    if (n == 0) {
      state.outputEnded = true;
      return Read::endOfOutput;
    }
    if (saved != EINTR && saved != EAGAIN) return Read::failed;
  }
}

void StreamingProcess::stop() {
  if (m_state->stopped.exchange(true)) return;
  m_state->child->signalGroup(SIGTERM);
  m_state->wake.wake();
  try {
    std::thread([state = m_state] { state->end(); }).detach();
  } catch (...) {
    // No thread to wait with: the child is killed and reaped here, which takes at most
    // ChildProcess::kReapGrace.
    m_state->settle(m_state->child->kill());
  }
}

std::optional<ExitStatus> StreamingProcess::waitForExit(Clock::time_point until) {
  State& state = *m_state;
  for (;;) {
    {
      std::unique_lock lock(state.mutex);
      if (state.settled) return state.exit;
    }
    const auto slice = std::min(until, Clock::now() + kSettleTick);
    const auto ended = state.child->waitEnded(slice);
    if (ended && *ended && state.reapEnded()) continue;
    std::unique_lock lock(state.mutex);
    if (!ended || (*ended && !state.settled)) {
      // Reaped by the ending thread, which settles it in a moment.
      state.settledChanged.wait_until(lock, until, [&] { return state.settled; });
    }
    if (state.settled) return state.exit;
    if (Clock::now() >= until) return std::nullopt;
  }
}

}  // namespace zorvan::base
