#pragma once

// Where the application posts its user notifications: a small seam over the desktop's
// notification service. Implementations: FreedesktopNotificationCenter (org.freedesktop.
// Notifications over D-Bus, this folder) and the in-memory MemoryUserNotificationCenter (testing/).
//
// Contract, for every implementation:
//  - requestAuthorization() answers granted, denied or failed; add() answers nothing (delivered)
//    or a NotificationFailure.
//  - Each completion runs exactly once, on the main thread, from the event loop: never inside the
//    call that was given it. A completion still pending when the centre is destroyed never runs.
//    Completions hold no reference to their caller: a caller that may go first checks its own
//    lifetime (a QPointer) inside the completion.
//  - A request with the identifier of an earlier one replaces that one on screen.
// Main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace zorvan::shell {

// One notification: delivered at once, with the service's default sound.
struct NotificationRequest {
  QString identifier;  // e.g. "zorvan.changes"; equal identifiers replace each other
  QString title;       // plain text
  QString body;        // plain text

  friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

enum class NotificationAuthorization { granted, denied, failed };

// Why a request was not delivered. The numbers are stable (they may be logged).
enum class NotificationFailure {
  noService = 1,  // nobody owns or can activate the notification service
  timedOut = 2,   // the service did not answer within the time limit
  refused = 3,    // the service answered with an error or an unreadable reply
};

class UserNotificationCenter : public QObject {
  Q_OBJECT

 public:
  using AuthorizationCompletion = std::function<void(NotificationAuthorization)>;
  using AddCompletion = std::function<void(std::optional<NotificationFailure>)>;

  using QObject::QObject;

  // Asks whether notifications (alert and sound) may be shown.
  virtual void requestAuthorization(AuthorizationCompletion completion) = 0;
  // Shows `request`; `completion` (may be empty) hears whether it was handed over.
  virtual void add(const NotificationRequest& request, AddCompletion completion) = 0;
};

}  // namespace zorvan::shell
