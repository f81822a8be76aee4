#include "app/shell/platform/BootTimeScheduler.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdint>

#include "app/shell/runtime/MainThread.h"

namespace zorvan::shell {

struct BootTimeScheduler::Pending {
  std::shared_ptr<ScheduledCall::Slot> slot;
  std::function<void()> call;
  base::UniqueFd fd;
  // Destroyed before the descriptor is closed.
  std::unique_ptr<QSocketNotifier> notifier;
};

namespace {

base::UniqueFd bootTimeTimer() {
  return base::UniqueFd(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK));
}

}  // namespace

BootTimeScheduler::BootTimeScheduler(QObject* parent) : BootTimeScheduler(bootTimeTimer, parent) {}

BootTimeScheduler::BootTimeScheduler(TimerSource timers, QObject* parent)
    : QObject(parent), m_timers(std::move(timers)) {}

BootTimeScheduler::~BootTimeScheduler() {
  for (auto& [id, pending] : m_pending) pending->slot->owner = nullptr;
}

Scheduler::TimePoint BootTimeScheduler::now() const {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return TimePoint(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

ScheduledCall BootTimeScheduler::after(Duration delay, std::function<void()> call) {
  assertMainThread();
  base::UniqueFd fd = m_timers();
  // Without a descriptor the periodic loop would stop for good: a wait that misses a sleep is
  // the lesser harm.
  if (!fd) return m_fallback.after(delay, std::move(call));
  // A zero it_value would disarm the timer: the shortest wait is one nanosecond.
  const auto ms = std::max<Duration::rep>(delay.count(), 0);
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  spec.it_value.tv_nsec = static_cast<long>((ms % 1000) * 1'000'000);
  if (ms == 0) spec.it_value.tv_nsec = 1;
  if (::timerfd_settime(fd.get(), 0, &spec, nullptr) != 0) {
    return m_fallback.after(delay, std::move(call));
  }

  auto slot = std::make_shared<ScheduledCall::Slot>();
  const std::uint64_t id = m_nextId++;
  auto pending = std::make_unique<Pending>();
  pending->notifier.reset(new QSocketNotifier(fd.get(), QSocketNotifier::Read));
  QObject::connect(pending->notifier.get(), &QSocketNotifier::activated, this,
                   [this, id] { fire(id); });
  pending->fd = std::move(fd);
  pending->slot = slot;
  pending->call = std::move(call);
  slot->owner = this;
  slot->id = id;
  m_pending.emplace(id, std::move(pending));
  return ScheduledCall(std::move(slot));
}

void BootTimeScheduler::cancel(std::uint64_t id) { m_pending.erase(id); }

void BootTimeScheduler::fire(std::uint64_t id) {
  auto found = m_pending.find(id);
  if (found == m_pending.end()) return;
  std::uint64_t expirations = 0;
  if (::read(found->second->fd.get(), &expirations, sizeof expirations) !=
      static_cast<ssize_t>(sizeof expirations)) {
    return;  // not expired after all (EAGAIN): the notifier will tell again
  }
  // Notifiers retired by earlier calls are deleted now, from another notifier's signal.
  m_retired.clear();
  std::unique_ptr<Pending> pending = std::move(found->second);
  m_pending.erase(found);
  pending->slot->owner = nullptr;
  // This notifier's signal is being delivered: it is kept until a later call or the end.
  pending->notifier->setEnabled(false);
  m_retired.push_back(std::move(pending->notifier));
  // Moved out first, so the call may schedule, cancel or drop whatever it likes.
  std::function<void()> call = std::move(pending->call);
  pending.reset();
  call();
}

}  // namespace zorvan::shell
