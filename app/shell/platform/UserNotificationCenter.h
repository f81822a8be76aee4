#pragma once

// Where the application posts its user notifications: a small seam over the desktop's
// notification service. Implementations: FreedesktopNotificationCenter (org.freedesktop.
// Notifications over D-Bus, this folder) and the in-memory MemoryUserNotificationCenter below.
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
#include <QVector>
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

// The fake for tests: records what it is given and answers as told. By default every completion
// runs on the next turn of the event loop; with holdCompletions(true) they wait for
// completeHeld(), so a test can act while a request is outstanding.
class MemoryUserNotificationCenter final : public UserNotificationCenter {
  Q_OBJECT

 public:
  using UserNotificationCenter::UserNotificationCenter;

  void requestAuthorization(AuthorizationCompletion completion) override;
  void add(const NotificationRequest& request, AddCompletion completion) override;

  void setAuthorization(NotificationAuthorization answer) { m_authorization = answer; }
  void setAddFailure(std::optional<NotificationFailure> failure) { m_addFailure = failure; }
  void holdCompletions(bool hold) { m_hold = hold; }
  // Runs the held completions in the order their calls came; returns how many ran.
  int completeHeld();

  const QVector<NotificationRequest>& requests() const { return m_requests; }
  int authorizationRequests() const { return m_authorizationRequests; }

 private:
  void complete(std::function<void()> work);

  NotificationAuthorization m_authorization = NotificationAuthorization::granted;
  std::optional<NotificationFailure> m_addFailure;
  bool m_hold = false;
  QVector<std::function<void()>> m_held;
  QVector<NotificationRequest> m_requests;
  int m_authorizationRequests = 0;
};

}  // namespace zorvan::shell
