/*
 * Tracks update state for the UI and forwards the automatic-check choice to an UpdateFramework
 * that it builds on demand. start() succeeds at most once and only from an application bundle. It
 * creates the framework through makeFramework, passes the automatic flag before startUpdater(),
 * and reads the last check date. The framework answers through the delegate methods below, which
 * map each outcome onto a State and a last-checked time. setState() and setLastChecked() emit only
 * on a change.
 */
#include "app/shell/installation/NativeUpdateController.h"

#include <QDesktopServices>

#include "app/shell/installation/ApplicationBundle.h"
#include "app/shell/platform/ManifestUpdateFramework.h"
#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/runtime/MainThread.h"
#include "contracts/ResourceBundle.h"

namespace zorvan::shell {
namespace {

// With no choice stored, automatic checks are on.
bool storedChoice(const Preferences& preferences) {
  // Only a stored Boolean counts: a text or number left by something else means "no choice".
  return preferences.storedBoolean(NativeUpdateController::kAutomaticChecksKey).value_or(true);
}

}  // namespace

NativeUpdateController::NativeUpdateController(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      m_dependencies(std::move(dependencies)),
      m_automatic(storedChoice(m_dependencies.preferences)) {}

NativeUpdateController::~NativeUpdateController() = default;

NativeUpdateController& NativeUpdateController::shared() {
  static NativeUpdateController* const controller = new NativeUpdateController(Dependencies{
      .preferences = userPreferences(),
      .logger = contracts::AppLogger::shared(),
      .quitFlag = QuitFlag::quitRequestedFromMenu(),
      .executable = contracts::runningExecutable().value_or(std::filesystem::path()),
      .makeFramework = [](UpdaterDelegate& delegate) -> std::unique_ptr<UpdateFramework> {
        // One scheduler for the process, made with the first framework and never destroyed.
        static QtScheduler* const scheduler = new QtScheduler();
        return std::make_unique<ManifestUpdateFramework>(
            ManifestUpdateFramework::productOptions(),
            ManifestUpdateFramework::Dependencies{
                .delegate = delegate,
                .preferences = userPreferences(),
                .scheduler = *scheduler,
                .open = [](const QUrl& address) { QDesktopServices::openUrl(address); },
            });
      },
  });
  return *controller;
}

void NativeUpdateController::setAutomaticallyChecksForUpdates(bool on) {
  assertMainThread();
  // The choice is stored even when unchanged, and it reaches the framework only after start();
  // before that, start() passes m_automatic.
  m_dependencies.preferences.setBoolean(kAutomaticChecksKey, on);
  if (m_started) m_framework->setAutomaticallyChecksForUpdates(on);
  if (on == m_automatic) return;
  m_automatic = on;
  emit automaticallyChecksForUpdatesChanged(on);
}

void NativeUpdateController::start() {
  assertMainThread();
  if (m_started) return;
  // Outside a bundle nothing starts and m_started stays false, so checkForUpdates() reports
  // failed.
  if (!runsFromApplicationBundle(m_dependencies.executable)) return;
  // If makeFramework returns null, m_started stays false and the next start() calls it again.
  if (!m_framework && m_dependencies.makeFramework) {
    m_framework = m_dependencies.makeFramework(*this);
  }
  if (!m_framework) return;
  m_framework->setAutomaticallyChecksForUpdates(m_automatic);
  m_framework->startUpdater();
  m_started = true;
  setLastChecked(m_framework->lastUpdateCheckDate());
}

void NativeUpdateController::checkForUpdates() {
  assertMainThread();
  start();
  if (!m_started) {
    setState(State::of(State::Kind::failed));
    return;
  }
  // The state becomes checking only when the framework says it can check now; the request is
  // logged and passed on either way.
  if (m_framework->canCheckForUpdates()) setState(State::of(State::Kind::checking));
  m_dependencies.logger.event("updates.request", {});
  m_framework->checkForUpdates();
}

void NativeUpdateController::updaterDidFindValidUpdate(const QString& displayVersion) {
  setState(State::available(displayVersion));
  m_dependencies.logger.event("updates.available", {});
  setLastChecked(m_dependencies.now());
}

void NativeUpdateController::updaterDidNotFindUpdate() {
  setState(State::of(State::Kind::current));
  m_dependencies.logger.event("updates.current", {});
  setLastChecked(m_dependencies.now());
}

void NativeUpdateController::userDidCancelDownload() { setState(State::of(State::Kind::idle)); }

void NativeUpdateController::updaterDidAbort(const UpdateError& error) {
  const bool ours = error.domain == QLatin1String(kUpdaterErrorDomain);
  // The updater's own no-update abort counts as current, with a fresh check time. A cancelled or
  // postponed installation returns to idle without logging. Any other error becomes failed and is
  // logged with its code.
  if (ours && error.code == kNoUpdateErrorCode) {
    setState(State::of(State::Kind::current));
    setLastChecked(m_dependencies.now());
    return;
  }
  if (ours && (error.code == kInstallationCanceledErrorCode ||
               error.code == kInstallationPostponedErrorCode)) {
    setState(State::of(State::Kind::idle));
    return;
  }
  setState(State::of(State::Kind::failed));
  m_dependencies.logger.event("updates.failed", {{"code", error.code}});
}

void NativeUpdateController::updaterDidFinishUpdateCycle(const std::optional<UpdateError>& error) {
  // Closes a check that got no other answer: a cycle that ends without error while still checking
  // returns to idle, and every other state stays as it is.
  if (!error && m_state.kind == State::Kind::checking) setState(State::of(State::Kind::idle));
}

// Sets the quit flag before the updater relaunches the application.
void NativeUpdateController::updaterWillRelaunchApplication() { m_dependencies.quitFlag.set(); }

void NativeUpdateController::setState(State state) {
  if (state == m_state) return;
  m_state = std::move(state);
  emit stateChanged();
}

void NativeUpdateController::setLastChecked(std::optional<QDateTime> when) {
  if (when == m_lastChecked) return;
  m_lastChecked = std::move(when);
  emit lastCheckedChanged();
}

}  // namespace zorvan::shell
