#include "app/shell/testing/MemoryUserNotificationCenter.h"

#include <QMetaObject>

namespace zorvan::shell {

void MemoryUserNotificationCenter::requestAuthorization(AuthorizationCompletion completion) {
  ++m_authorizationRequests;
  complete([completion = std::move(completion), answer = m_authorization] {
    if (completion) completion(answer);
  });
}

void MemoryUserNotificationCenter::add(const NotificationRequest& request,
                                       AddCompletion completion) {
  m_requests.append(request);
  complete([completion = std::move(completion), failure = m_addFailure] {
    if (completion) completion(failure);
  });
}

int MemoryUserNotificationCenter::completeHeld() {
  // A completion may post again; those wait for the next call.
  auto held = std::exchange(m_held, {});
  for (auto& work : held) work();
  return static_cast<int>(held.size());
}

void MemoryUserNotificationCenter::complete(std::function<void()> work) {
  if (m_hold) {
    m_held.append(std::move(work));
    return;
  }
  // Queued on this object, so a completion never runs inside the call and dies with the centre.
  QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

}  // namespace zorvan::shell
