// One call per pass of the event loop, however often it is asked for: schedule() queues the call
// when none is queued yet; it runs on the next pass of the owning thread's event loop, and
// scheduling again from inside it queues the next one. Destroying the object drops a queued
// call. Belongs to the thread that made it (needs a running QCoreApplication to deliver).
#pragma once

#include <QObject>
#include <functional>

namespace zorvan::desktop {

class CoalescedCall final : public QObject {
  Q_OBJECT

 public:
  explicit CoalescedCall(std::function<void()> call, QObject* parent = nullptr)
      : QObject(parent), m_call(std::move(call)) {}

  void schedule();
  bool scheduled() const { return m_scheduled; }

 private:
  void run();

  std::function<void()> m_call;
  bool m_scheduled = false;
};

}  // namespace zorvan::desktop
