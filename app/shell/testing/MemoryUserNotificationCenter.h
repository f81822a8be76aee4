#pragma once

#include <QVector>
#include <functional>
#include <optional>

#include "app/shell/platform/UserNotificationCenter.h"

namespace zorvan::shell {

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
