#include "app/desktop/CoalescedCall.h"

namespace zorvan::desktop {

void CoalescedCall::schedule() {
  if (m_scheduled) return;
  m_scheduled = true;
  // Queued on this object: a call still in the queue when the object goes is dropped with it.
  QMetaObject::invokeMethod(this, &CoalescedCall::run, Qt::QueuedConnection);
}

void CoalescedCall::run() {
  m_scheduled = false;
  m_call();
}

}  // namespace zorvan::desktop
