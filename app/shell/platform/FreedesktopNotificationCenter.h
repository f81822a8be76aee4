#pragma once

// User notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus), for the UserNotificationCenter contract (UserNotificationCenter.h).
//
// requestAuthorization(): GetServerInformation; an answer → granted; nobody owns or can activate
// the name → denied; any other failure (time-out included) → failed.
// add(): GetCapabilities, then Notify as "Zorvan" with the server's default sound and expiry. A
// request whose identifier was posted before replaces that notification (its id as replaces_id).
// Title and body are plain text: escaped for markup when the server announces "body-markup".
// Failures: nobody owns or activates the name → noService; no answer → timedOut; an error reply
// or an answer of the wrong shape → refused.
//
// Every call is asynchronous with a limit of `timeout` (5 s by default). The bus is a parameter,
// so tests can use a private one. Main thread only.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QHash>
#include <chrono>
#include <functional>

#include "app/shell/platform/UserNotificationCenter.h"

namespace zorvan::shell {

class FreedesktopNotificationCenter final : public UserNotificationCenter {
  Q_OBJECT

 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  explicit FreedesktopNotificationCenter(
      QDBusConnection bus, std::chrono::milliseconds timeout = std::chrono::seconds(5),
      QObject* parent = nullptr);

  void requestAuthorization(AuthorizationCompletion completion) override;
  void add(const NotificationRequest& request, AddCompletion completion) override;

 private:
  void notify(const NotificationRequest& request, bool markup, AddCompletion completion);
  // Sends `call` with the time limit; `handle` gets the finished call on the main thread, unless
  // the centre has gone first.
  void callAsync(const QDBusMessage& call, std::function<void(const QDBusPendingCall&)> handle);

  QDBusConnection m_bus;
  int m_timeoutMs;
  QHash<QString, uint> m_shown;  // the server's id of the last notification per identifier
};

}  // namespace zorvan::shell
