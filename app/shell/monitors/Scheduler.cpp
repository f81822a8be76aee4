#include "app/shell/monitors/Scheduler.h"

#include <QTimerEvent>
#include <algorithm>
#include <limits>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

ScheduledCall& ScheduledCall::operator=(ScheduledCall&& other) noexcept {
  if (this != &other) {
    cancel();
    m_slot = std::move(other.m_slot);
  }
  return *this;
}

bool ScheduledCall::pending() const { return m_slot && m_slot->owner != nullptr; }

void ScheduledCall::cancel() {
  if (!m_slot) return;
  // Taken first: cancelling may run from inside another handle's call.
  const std::shared_ptr<Slot> slot = std::move(m_slot);
  if (slot->owner == nullptr) return;
  Scheduler* owner = slot->owner;
  slot->owner = nullptr;
  owner->cancel(slot->id);
}

QtScheduler::~QtScheduler() {
  for (auto& [id, pending] : m_pending) pending.slot->owner = nullptr;
}

ScheduledCall QtScheduler::after(Duration delay, std::function<void()> call) {
  assertMainThread();
  // Rounded so that a call never runs before its delay; Qt takes whole milliseconds as an int.
  const auto ms = std::clamp<Duration::rep>(delay.count(), 0, std::numeric_limits<int>::max());
  const int id = startTimer(static_cast<int>(ms), Qt::PreciseTimer);
  auto slot = std::make_shared<ScheduledCall::Slot>();
  if (id == 0) return ScheduledCall(slot);  // no timer to be had: the call never runs
  slot->owner = this;
  slot->id = static_cast<std::uint64_t>(id);
  m_pending[slot->id] = Pending{slot, std::move(call)};
  return ScheduledCall(std::move(slot));
}

void QtScheduler::cancel(std::uint64_t id) {
  if (m_pending.erase(id) > 0) killTimer(static_cast<int>(id));
}

void QtScheduler::timerEvent(QTimerEvent* event) {
  const auto id = static_cast<std::uint64_t>(event->timerId());
  const auto found = m_pending.find(id);
  if (found == m_pending.end()) return;
  killTimer(event->timerId());
  Pending pending = std::move(found->second);
  m_pending.erase(found);
  pending.slot->owner = nullptr;
  pending.call();
}

}  // namespace zorvan::shell
