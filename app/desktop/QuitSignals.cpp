/*
 * Installs handlers for SIGTERM, SIGHUP and SIGINT that only write to a self-pipe. A notifier on
 * the pipe's read end turns each drained batch into one quitRequested(kLogOut) on the event loop.
 */
#include "app/desktop/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include "app/desktop/QuitRules.h"

namespace zorvan::desktop {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<const base::WakePipe*> g_pipe{nullptr};

extern "C" void onQuitSignal(int /*signal*/) {
  // errno is saved and restored so that the interrupted code does not see it changed by the pipe
  // write.
  const int saved = errno;
  // A full pipe already holds a request, so a lost byte loses nothing.
  if (const base::WakePipe* pipe = g_pipe.load(std::memory_order_relaxed)) pipe->wake();
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  if (m_pipe.open()) return;
  // The pipe is published before sigaction runs, so a signal that arrives right after installation
  // finds it.
  g_pipe.store(&m_pipe);
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
  m_notifier = std::make_unique<QSocketNotifier>(m_pipe.readable(), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() {
  if (!installed()) return;
  for (const int signal : kQuitSignals) std::signal(signal, SIG_DFL);
  g_pipe.store(nullptr);
}

void QuitSignals::drain() {
  if (m_pipe.drain()) emit quitRequested(kLogOut);
}

}  // namespace zorvan::desktop
