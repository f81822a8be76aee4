#include "app/desktop/RunApplication.h"

#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/desktop/InstanceLock.h"
#include "app/desktop/LaunchMode.h"
#include "app/desktop/QuitCoordinator.h"
#include "app/desktop/QuitSignals.h"
#include "app/shell/QuitFlag.h"
#include "app/shell/platform/LogindPowerEvents.h"
#include "base/Files.h"
#include "contracts/AppLogger.h"
#include "contracts/Product.h"

namespace zorvan::desktop {
namespace {

// How long a second launch waits for the first one to listen (it may have only just started).
constexpr std::chrono::milliseconds kReopenPatience{3000};

}  // namespace

int runApplication(int argc, char** argv) {
  if (!hasDisplay([](const char* name) { return std::getenv(name); })) {
    base::writeAll(STDERR_FILENO, kNoDisplayMessage);
    return 1;
  }
  // Decided before any window or log line: a second launch only hands over and leaves.
  const std::filesystem::path folder =
      instanceFolder(std::getenv("XDG_RUNTIME_DIR"), contracts::Product::dataDirectory());
  const InstanceLock lock = InstanceLock::acquire(folder);
  if (lock.state() == InstanceLock::State::heldElsewhere) {
    sendReopen(folder, kReopenPatience);
    return 0;
  }
  // The tray and placed popups need X11 (Wayland sessions run it through XWayland).
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }

  QApplication application(argc, argv);
  // A tray application has no main window: closing the last window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  QuitCoordinator quit(contracts::AppLogger::shared(), shell::QuitFlag::quitRequestedFromMenu());
  QuitSignals quitSignals;
  QObject::connect(&quitSignals, &QuitSignals::quitRequested, &quit,
                   [&quit](std::uint32_t reason) { quit.request(reason); });
  shell::LogindPowerEvents power(QDBusConnection::systemBus());
  QObject::connect(&power, &shell::PowerEvents::willPowerOff, &quit,
                   [&quit] { quit.powerOffAnnounced(); });

  // Without a lock (no folder could be made) the application still runs, only not guarded.
  std::optional<ReopenListener> reopen;
  std::unique_ptr<QSocketNotifier> reopenNotifier;
  if (lock.state() == InstanceLock::State::held) {
    if (auto listener = ReopenListener::listen(folder)) reopen.emplace(std::move(*listener));
  }
  if (reopen) {
    reopenNotifier = std::make_unique<QSocketNotifier>(reopen->fd(), QSocketNotifier::Read);
    // The newcomer is let through; showing the settings window comes with the tray controller.
    QObject::connect(reopenNotifier.get(), &QSocketNotifier::activated, &quit,
                     [&reopen] { reopen->acceptReopen(); });
  }
  return QApplication::exec();
}

}  // namespace zorvan::desktop
