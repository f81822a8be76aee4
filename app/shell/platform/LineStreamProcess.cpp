#include "app/shell/platform/LineStreamProcess.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <thread>

#include "app/shell/runtime/MainThread.h"
#include "auditcore/LineReader.h"

namespace zorvan::shell {

namespace {

// How long one wait of the reader for the child's end lasts before it looks whether anyone still
// listens. The wait ends at once when the child is reaped, which terminate() guarantees.
constexpr std::chrono::minutes kExitWaitSlice{1};

}  // namespace

base::Result<std::unique_ptr<LineStreamProcess>, std::error_code> LineStreamProcess::start(
    const base::LaunchOptions& options, std::chrono::milliseconds grace, Handlers handlers) {
  assertMainThread();
  auto started = base::StreamingProcess::start(options, grace);
  if (!started) return base::failure(started.error());
  std::shared_ptr<base::StreamingProcess> process(std::move(*started));
  auto self = std::unique_ptr<LineStreamProcess>(
      new LineStreamProcess(process, grace, std::move(handlers)));
  LineStreamProcess* owner = self.get();

  // The thread owns what it uses and reaches the owner only through posted work, which the
  // mailbox drops once the owner is gone.
  auto reader = [process, mailbox = self->m_mailbox, line = self->m_handlers.line, owner] {
    auditcore::LineReader lines;
    const auto onLine = [&](std::string_view text) {
      if (MainWork work = line(text)) mailbox->post(std::move(work));
    };
    std::string chunk;
    for (bool reading = true; reading;) {
      chunk.clear();
      switch (process->read(chunk)) {
        case base::StreamingProcess::Read::data:
          lines.feed(chunk, onLine);
          break;
        case base::StreamingProcess::Read::endOfOutput:
          lines.finish(onLine);
          mailbox->post([owner] { owner->ended(0); });
          reading = false;
          break;
        case base::StreamingProcess::Read::failed: {
          const int error = errno != 0 ? errno : EIO;
          mailbox->post([owner, error] { owner->ended(error); });
          reading = false;
          break;
        }
        case base::StreamingProcess::Read::stopped:
          reading = false;
          break;
      }
    }
    std::optional<base::ExitStatus> status;
    while (!status && mailbox->isOpen()) {
      const auto until = std::chrono::steady_clock::now() + kExitWaitSlice;
      status = process->waitForExit(until);
      if (!status && std::chrono::steady_clock::now() < until) {
        // Settled without a status: the child outlived SIGKILL's reap grace and was left to a
        // reaping thread. Waiting again would return at once, forever.
        status = base::ExitStatus{true, SIGKILL};
      }
    }
    if (status) mailbox->post([owner, exit = *status] { owner->exited(exit); });
  };
  // Before the reader runs: only the reader (after the end of the output) or terminate() lead to
  // the child being reaped, so the descriptor names our child and no recycled process id.
  self->watchEnd();
  try {
    std::thread(std::move(reader)).detach();
  } catch (const std::system_error& error) {
    return base::failure(error.code());  // the destructor of `self` ends the child
  }
  return self;
}

LineStreamProcess::LineStreamProcess(std::shared_ptr<base::StreamingProcess> process,
                                     std::chrono::milliseconds grace, Handlers handlers)
    : m_process(std::move(process)),
      m_handlers(std::move(handlers)),
      m_mailbox(MainThreadMailbox::open()) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(grace);
  QObject::connect(&m_settle, &QTimer::timeout, &m_settle, [this] { terminate(); });
}

LineStreamProcess::~LineStreamProcess() {
  m_mailbox->close();
  m_endNotifier.reset();
  m_settle.stop();
  m_process->stop();
}

void LineStreamProcess::terminate() { m_process->stop(); }

void LineStreamProcess::watchEnd() {
  m_endFd.reset(static_cast<int>(::syscall(SYS_pidfd_open, m_process->pid(), 0)));
  if (!m_endFd.valid()) return;  // an old kernel: the end is seen when the output ends
  m_endNotifier = std::make_unique<QSocketNotifier>(m_endFd.get(), QSocketNotifier::Read);
  QObject::connect(m_endNotifier.get(), &QSocketNotifier::activated, m_endNotifier.get(), [this] {
    m_endNotifier->setEnabled(false);
    // Normally the output ends with the child and the owner hears of both; only a descendant
    // that keeps the output open lets the settle time run out.
    m_settle.start();
  });
}

void LineStreamProcess::ended(int readError) {
  // Copied first: the handler may destroy this object.
  const auto handler = m_handlers.outputEnded;
  if (handler) handler(readError);
}

void LineStreamProcess::exited(base::ExitStatus status) {
  const auto handler = m_handlers.exited;
  if (handler) handler(status);
}

}  // namespace zorvan::shell
