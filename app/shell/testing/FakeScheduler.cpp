/*
 * Keeps a manual clock: after() files each call in a map under an increasing id with its due time,
 * and time moves only through advance() or runNext(). advance() runs the earliest call due within
 * the span, one at a time, with now() set to that call's due moment, so calls scheduled while
 * running are picked up if they fall inside the span. Each call's slot is shared with the returned
 * handle, and its owner is cleared when the call runs or the scheduler is destroyed.
 */
#include "app/shell/testing/FakeScheduler.h"

#include <algorithm>

namespace zorvan::shell {

FakeScheduler::~FakeScheduler() {
  // Handles that outlive the scheduler are left with a null owner instead of a dangling one.
  for (auto& [id, pending] : m_pending) pending.slot->owner = nullptr;
}

ScheduledCall FakeScheduler::after(Duration delay, std::function<void()> call) {
  auto slot = std::make_shared<ScheduledCall::Slot>();
  slot->owner = this;
  slot->id = m_nextId++;
  m_pending[slot->id] =
      Pending{m_now + std::max(delay, Duration::zero()), delay, slot, std::move(call)};
  return ScheduledCall(std::move(slot));
}

void FakeScheduler::cancel(std::uint64_t id) { m_pending.erase(id); }

bool FakeScheduler::runOneDueBy(TimePoint limit) {
  auto next = m_pending.end();
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    // The strict < keeps the first match in id order, so equal due moments run in scheduling
    // order.
    if (it->second.due <= limit && (next == m_pending.end() || it->second.due < next->second.due)) {
      next = it;
    }
  }
  if (next == m_pending.end()) return false;
  // The entry is taken out before the call runs, so the call can schedule or cancel without
  // touching `next`.
  Pending pending = std::move(next->second);
  m_pending.erase(next);
  m_now = std::max(m_now, pending.due);
  pending.slot->owner = nullptr;
  pending.call();
  return true;
}

void FakeScheduler::advance(Duration by) {
  const TimePoint end = m_now + by;
  while (runOneDueBy(end)) {
  }
  // Time reaches the span's end even when no call fell within it.
  m_now = std::max(m_now, end);
}

bool FakeScheduler::runNext() {
  const std::optional<Duration> wait = untilNext();
  if (!wait) return false;
  advance(*wait);
  return true;
}

std::vector<Scheduler::Duration> FakeScheduler::pendingDelays() const {
  std::vector<const Pending*> order;
  for (const auto& [id, pending] : m_pending) order.push_back(&pending);
  // A stable sort keeps id order for equal due moments.
  std::stable_sort(order.begin(), order.end(),
                   [](const Pending* a, const Pending* b) { return a->due < b->due; });
  std::vector<Duration> delays;
  for (const Pending* pending : order) delays.push_back(pending->delay);
  return delays;
}

std::optional<Scheduler::Duration> FakeScheduler::untilNext() const {
  std::optional<TimePoint> due;
  for (const auto& [id, pending] : m_pending) {
    if (!due || pending.due < *due) due = pending.due;
  }
  if (!due) return std::nullopt;
  return std::chrono::duration_cast<Duration>(*due - m_now);
}

}  // namespace zorvan::shell
