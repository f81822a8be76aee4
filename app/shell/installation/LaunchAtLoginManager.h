#pragma once

// Keeps the application registered as a login item of the user: on the first launch it turns
// the item on, afterwards it only follows the user's choice (the settings window's switch).
//
// synchronize() (at launch): no value at all under storageKey → setEnabled(true); otherwise the
// service's status is read into status() and nothing is registered or unregistered.
// setEnabled(W): W true registers unless the item is enabled or waiting for approval; W false
// unregisters only when it is. A call that succeeded, or none needed, stores W under storageKey
// and clears hasError; a failed call sets hasError, logs "login_item.update_failed" and leaves
// the stored choice alone. In every case the status is read again and "login_item.status" is
// logged with "status" = its number.
// isEnabled(): status enabled or requires approval.
// refreshStatus(): reads the service's status again (the settings pane, each time it is shown).
// statusChanged / hasErrorChanged come after the new value is in place, only on a change.
//
// Main thread only. The preferences, logger and service must outlive the manager.

#include <QObject>

#include "app/shell/platform/LoginItemService.h"
#include "app/shell/preferences/Preferences.h"
#include "contracts/AppLogger.h"

namespace zorvan::shell {

class LaunchAtLoginManager final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kStorageKey = "com.zorvan.launchAtLogin";

  struct Dependencies {
    Preferences& preferences;
    contracts::AppLogger& logger;
    LoginItemService& service;
  };

  // Reads the service's status.
  explicit LaunchAtLoginManager(Dependencies dependencies, QObject* parent = nullptr);

  // The process-wide manager: userPreferences(), AppLogger::shared() and the XDG autostart entry
  // of the running executable. Made at first use, never destroyed.
  static LaunchAtLoginManager& shared();

  LoginItemStatus status() const { return m_status; }
  bool hasError() const { return m_hasError; }
  QString storageKey() const { return kStorageKey; }
  bool isEnabled() const {
    return m_status == LoginItemStatus::enabled || m_status == LoginItemStatus::requiresApproval;
  }

  void synchronize();
  void setEnabled(bool enabled);
  void refreshStatus();

 signals:
  void statusChanged();
  void hasErrorChanged();

 private:
  void setHasError(bool hasError);

  Dependencies m_dependencies;
  LoginItemStatus m_status;
  bool m_hasError = false;
};

}  // namespace zorvan::shell
