#include "app/desktop/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "app/desktop/QuitRules.h"

namespace zorvan::desktop {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_writeEnd{-1};

extern "C" void onQuitSignal(int signal) {
  const int saved = errno;
  const int fd = g_writeEnd.load(std::memory_order_relaxed);
  const char byte = static_cast<char>(signal);
  // Non-blocking: a full pipe already holds a request, so a lost byte loses nothing.
  if (fd >= 0) [[maybe_unused]]
    const ssize_t ignored = ::write(fd, &byte, 1);
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  m_read.reset(ends[0]);
  m_write.reset(ends[1]);
  g_writeEnd.store(m_write.get());
  struct sigaction action {};
  action.sa_handler = onQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals) ::sigaction(signal, &action, nullptr);
  m_notifier = std::make_unique<QSocketNotifier>(m_read.get(), QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() {
  if (!installed()) return;
  for (const int signal : kQuitSignals) std::signal(signal, SIG_DFL);
  g_writeEnd.store(-1);
}

void QuitSignals::drain() {
  char bytes[64];
  bool any = false;
  while (true) {
    const ssize_t got = ::read(m_read.get(), bytes, sizeof(bytes));
    if (got > 0) {
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;
  }
  if (any) emit quitRequested(kLogOut);
}

}  // namespace zorvan::desktop
