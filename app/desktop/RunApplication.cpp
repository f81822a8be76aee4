/*
 * Runs the desktop application through its whole event loop. It refuses to start without a
 * display, and it hands over to a running instance when the instance lock is held elsewhere.
 * Otherwise it builds the application, the quit coordinator fed by quit signals, the platform
 * services, and the delegate whose factories make the view model and the tray controller. All of
 * these live on this function's stack, so their declaration order decides their destruction order.
 * Launching finishes as the loop's first task, and the loop's exit status is returned.
 */
#include "app/desktop/RunApplication.h"

#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/desktop/ActivationState.h"
#include "app/desktop/AppDelegate.h"
#include "app/desktop/InstanceLock.h"
#include "app/desktop/LaunchMode.h"
#include "app/desktop/MenuBarController.h"
#include "app/desktop/ProductionSettings.h"
#include "app/desktop/QuitCoordinator.h"
#include "app/desktop/QuitSignals.h"
#include "app/desktop/SystemVersion.h"
#include "app/desktop/WidgetErrorPresenter.h"
#include "app/desktop/WidgetSavePanel.h"
#include "app/panel/MainPanelView.h"
#include "app/shell/icons/AppIcon.h"
#include "app/shell/installation/LaunchAtLoginManager.h"
#include "app/shell/installation/NativeUpdateController.h"
#include "app/shell/managers/AppearanceManager.h"
#include "app/shell/managers/LocalizationManager.h"
#include "app/shell/monitors/ActivityMonitor.h"
#include "app/shell/monitors/ChangeMonitor.h"
#include "app/shell/monitors/Scheduler.h"
#include "app/shell/platform/BootTimeScheduler.h"
#include "app/shell/platform/FreedesktopNotificationCenter.h"
#include "app/shell/platform/InotifyEventStream.h"
#include "app/shell/platform/LogindPowerEvents.h"
#include "app/shell/platform/PortalReduceMotion.h"
#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/runtime/MemoryRelief.h"
#include "app/shell/runtime/QuitFlag.h"
#include "app/shell/viewmodel/AppViewModel.h"
#include "app/shell/viewmodel/AuditServiceBackend.h"
#include "app/shell/viewmodel/UrlOpener.h"
#include "base/Files.h"
#include "contracts/AppLogger.h"
#include "contracts/Product.h"
#include "contracts/UserHome.h"

namespace zorvan::desktop {
namespace {

// How long a second launch waits for the first one to listen (it may have only just started).
constexpr std::chrono::milliseconds kReopenPatience{3000};

}  // namespace

int runApplication(int argc, char** argv) {
  // getenv is passed in as the lookup, so hasDisplay reads the process environment. Without a
  // display the message is written straight to stderr and the status is 1.
  if (!hasDisplay([](const char* name) { return std::getenv(name); })) {
    base::writeAll(STDERR_FILENO, kNoDisplayMessage);
    return 1;
  }
  // Decided before any window or log line: a second launch only hands over and leaves.
  const std::filesystem::path folder =
      instanceFolder(std::getenv("XDG_RUNTIME_DIR"), contracts::Product::dataDirectory());
  // The lock is taken before QApplication exists and is kept until this function returns.
  const InstanceLock lock = InstanceLock::acquire(folder);
  if (lock.state() == InstanceLock::State::heldElsewhere) {
    // A second launch asks the running instance to reopen, waiting up to kReopenPatience (3 s) for
    // it to listen, and then exits with 0.
    sendReopen(folder, kReopenPatience);
    return 0;
  }
  // The tray and placed popups need X11 (Wayland sessions run it through XWayland).
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") != nullptr) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }

  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  // A tray application has no main window: closing the last window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  contracts::AppLogger& logger = contracts::AppLogger::shared();
  // Made right after the application, because its constructor installs an event filter on it and
  // connects to its commit-data request.
  QuitCoordinator quit(logger, shell::QuitFlag::quitRequestedFromMenu());
  QuitSignals quitSignals;
  // Each drained batch of signals becomes a request with reason kLogOut, which the quit rules
  // honour.
  QObject::connect(&quitSignals, &QuitSignals::quitRequested, &quit,
                   [&quit](std::uint32_t reason) { quit.request(reason); });

  // What the view model stands on; declared before the delegate, so they outlive the model.
  shell::LogindPowerEvents power(QDBusConnection::systemBus());
  shell::FreedesktopNotificationCenter notifications(QDBusConnection::sessionBus());
  WidgetSavePanel savePanel(shell::LocalizationManager::shared());
  WidgetErrorPresenter errors;
  shell::DesktopUrlOpener urls;
  shell::BootTimeScheduler sleepClock;
  shell::PortalReduceMotion motion(QDBusConnection::sessionBus());
  shell::QtScheduler scheduler;
  // streams takes the scheduler declared just above it, so streams is destroyed first.
  shell::InotifyEventStreams streams(scheduler);
  ActivationState activation;

  // The lambdas capture these locals by reference. They stay valid because the delegate holding
  // the lambdas is declared later and is destroyed first.
  AppDelegate::Launch launch{
      .logger = logger,
      .power = power,
      .activation = activation,
      .build = contracts::Product::build(),
      .system = runningSystemVersion(),
      .makeModel =
          [&] {
            // Each call builds a fresh view model; its backend, change monitor and activity
            // monitor are created here and moved into it.
            return std::make_unique<shell::AppViewModel>(shell::AppViewModel::Dependencies{
                .preferences = shell::userPreferences(),
                .logger = logger,
                .localization = shell::LocalizationManager::shared(),
                .updates = shell::NativeUpdateController::shared(),
                .notificationCenter = notifications,
                .power = power,
                .savePanel = savePanel,
                .errors = errors,
                .urls = urls,
                .sleepClock = sleepClock,
                .backend = shell::AuditServiceBackend::makeDefault(logger),
                .monitor = std::make_unique<shell::ChangeMonitor>(
                    streams, scheduler, logger, contracts::userHomeDirectory().string()),
                .stream = std::make_unique<shell::ActivityMonitor>(scheduler, logger),
            });
          },
      .makeMenu =
          [&](shell::AppViewModel& model) {
            // The tray's requestQuit calls QCoreApplication::quit(), which reaches the
            // coordinator's filter as a QEvent::Quit.
            return std::make_unique<MenuBarController>(
                model,
                MenuBarController::Services{
                    .logger = logger,
                    .localization = shell::LocalizationManager::shared(),
                    .appearance = shell::AppearanceManager::shared(),
                    .quitFlag = shell::QuitFlag::quitRequestedFromMenu(),
                    .activation = activation,
                    .scheduler = scheduler,
                    .makePanel = [](shell::AppViewModel& panelModel) -> std::unique_ptr<QWidget> {
                      // Each panel opens on the overview tab.
                      return panel::MainPanelView::create(panelModel, panel::PanelTab::overview);
                    },
                    .makeSettings = productionSettings([&motion] { return motion.reduceMotion(); }),
                    .releaseSettingsIcons = [] { shell::AppIcon::shared().releaseSettingsIcons(); },
                    .relieveMemory = shell::relieveMemoryPressure,
                    .requestQuit = [] { QCoreApplication::quit(); },
                    .trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                    .reportNoTray = [] { base::writeAll(STDERR_FILENO, kNoTrayMessage); },
                });
          },
      .synchronizeLoginItem = [] { shell::LaunchAtLoginManager::shared().synchronize(); },
      .startUpdates = [] { shell::NativeUpdateController::shared().start(); },
  };
  // The delegate holds the coordinator and the launch factories, and it is declared after
  // everything they capture.
  AppDelegate delegate(quit, std::move(launch));

  // Without a lock (no folder could be made) the application still runs, only not guarded.
  std::optional<ReopenListener> reopen;
  std::unique_ptr<QSocketNotifier> reopenNotifier;
  if (lock.state() == InstanceLock::State::held) {
    // A failed listen leaves reopen empty, so the instance runs without taking reopen requests.
    if (auto listener = ReopenListener::listen(folder)) reopen.emplace(std::move(*listener));
  }
  if (reopen) {
    // reopenNotifier is declared after reopen, so it is destroyed first and never outlives the
    // descriptor it watches.
    reopenNotifier = std::make_unique<QSocketNotifier>(reopen->fd(), QSocketNotifier::Read);
    QObject::connect(reopenNotifier.get(), &QSocketNotifier::activated, &delegate,
                     [&reopen, &delegate] {
                       // Each readable event tries to accept a request; delegate.reopen() is
                       // called only when that succeeds.
                       if (reopen->acceptReopen()) delegate.reopen();
                     });
  }
  // Launching finishes once the event loop runs.
  QMetaObject::invokeMethod(
      &delegate, [&delegate] { delegate.finishLaunching(); }, Qt::QueuedConnection);
  // exec() returns the status passed to exit, which is 0 for an honoured quit.
  return QApplication::exec();
}

}  // namespace zorvan::desktop
