#pragma once

// A Scheduler whose delays keep running while the machine sleeps: a wait of 300 s started before
// a night of sleep is over at the first moment after waking. Qt's timers and steady_clock stop
// during suspend, so each call here gets a timerfd on CLOCK_BOOTTIME, watched on the main thread
// through a QSocketNotifier.
//
// now() is CLOCK_BOOTTIME carried in a steady_clock time point: compare it only with other values
// of the same scheduler. Everything else is as Scheduler.h states: calls run once on the main
// thread from the event loop, never inside after(); dropping the handle cancels the call.
//
// When no timer descriptor can be had (the process is out of descriptors) or it cannot be armed,
// that one call waits on a Qt timer of the monotonic clock instead, which needs no descriptor: it
// still runs, only a sleep during its wait does not count. The next call asks for a descriptor
// again. Calls of the two kinds due at the same moment may run in either order.
//
// Main thread only; needs the QCoreApplication.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/shell/monitors/Scheduler.h"
#include "base/UniqueFd.h"

class QSocketNotifier;

namespace zorvan::shell {

class BootTimeScheduler final : public QObject, public Scheduler {
 public:
  // Makes one unarmed timer descriptor, or an invalid one when none can be had.
  using TimerSource = std::function<base::UniqueFd()>;

  // Timers from timerfd_create on CLOCK_BOOTTIME.
  explicit BootTimeScheduler(QObject* parent = nullptr);
  explicit BootTimeScheduler(TimerSource timers, QObject* parent = nullptr);
  ~BootTimeScheduler() override;

  TimePoint now() const override;
  [[nodiscard]] ScheduledCall after(Duration delay, std::function<void()> call) override;

 protected:
  void cancel(std::uint64_t id) override;

 private:
  struct Pending;
  void fire(std::uint64_t id);

  TimerSource m_timers;
  QtScheduler m_fallback;
  std::uint64_t m_nextId = 1;
  std::map<std::uint64_t, std::unique_ptr<Pending>> m_pending;
  std::vector<std::unique_ptr<QSocketNotifier>> m_retired;
};

}  // namespace zorvan::shell
