/*
 * Mirrors the login-item service's status into m_status and the user's choice into preferences,
 * with signals raised only from refreshStatus() and setHasError(). synchronize() calls
 * setEnabled(true) only when no value is stored. setEnabled() calls the service only when the
 * wanted state differs from the registered one, and then always reads the status back.
 */
#include "app/shell/installation/LaunchAtLoginManager.h"

#include "app/shell/platform/XdgAutostartService.h"
#include "app/shell/preferences/SettingsPreferences.h"
#include "app/shell/runtime/MainThread.h"
#include "contracts/ResourceBundle.h"

namespace zorvan::shell {

// The first status is read here, so a later refresh signals only a real change.
LaunchAtLoginManager::LaunchAtLoginManager(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_dependencies(dependencies), m_status(m_dependencies.service.status()) {}

LaunchAtLoginManager& LaunchAtLoginManager::shared() {
  // With no known executable the service gets an empty path.
  static XdgAutostartService* const service =
      new XdgAutostartService(XdgAutostartService::userAutostartFolder(),
                              contracts::runningExecutable().value_or(std::filesystem::path()));
  static LaunchAtLoginManager* const manager = new LaunchAtLoginManager(Dependencies{
      .preferences = userPreferences(),
      .logger = contracts::AppLogger::shared(),
      .service = *service,
  });
  return *manager;
}

void LaunchAtLoginManager::synchronize() {
  assertMainThread();
  // Any stored value counts as a choice made: only a first launch turns the item on.
  if (!m_dependencies.preferences.contains(kStorageKey)) {
    setEnabled(true);
    return;
  }
  refreshStatus();
}

void LaunchAtLoginManager::setEnabled(bool enabled) {
  assertMainThread();
  // Waiting for approval already counts as registered: turning the item on then registers nothing,
  // and turning it off unregisters it.
  const LoginItemStatus current = m_dependencies.service.status();
  const bool registered =
      current == LoginItemStatus::enabled || current == LoginItemStatus::requiresApproval;
  bool succeeded = true;
  if (enabled && !registered) succeeded = m_dependencies.service.registerItem();
  if (!enabled && registered) succeeded = m_dependencies.service.unregisterItem();
  if (succeeded) {
    m_dependencies.preferences.setBoolean(kStorageKey, enabled);
    setHasError(false);
  } else {
    setHasError(true);
    m_dependencies.logger.event("login_item.update_failed", {});
  }
  refreshStatus();
  // Logged after the refresh, so the number is the status just read.
  m_dependencies.logger.event("login_item.status", {{"status", static_cast<int>(m_status)}});
}

void LaunchAtLoginManager::refreshStatus() {
  const LoginItemStatus status = m_dependencies.service.status();
  if (status == m_status) return;
  m_status = status;
  emit statusChanged();
}

void LaunchAtLoginManager::setHasError(bool hasError) {
  if (hasError == m_hasError) return;
  m_hasError = hasError;
  emit hasErrorChanged();
}

}  // namespace zorvan::shell
