#pragma once

// Time for the shell's main-thread objects: a monotonic now() and single-shot calls on the main
// thread after a delay. Monitors and the view model take a Scheduler, so that tests drive time by
// hand with FakeScheduler (FakeScheduler.h) instead of waiting for it.
//
// after(delay, call) runs `call` once on the main thread, no earlier than `delay` after now(),
// unless the returned ScheduledCall is cancelled or destroyed first. A handle that is dropped
// therefore cancels its call: an owner that keeps its handles as members can never be called back
// after it is gone. A call may cancel, replace or destroy its own handle and schedule new calls.
// Calls due at the same moment run in the order they were scheduled.
//
// QtScheduler is the real one: now() is std::chrono::steady_clock (CLOCK_MONOTONIC, which stops
// while the machine sleeps), calls run from precise Qt timers of the main thread's event loop
// (needs the QCoreApplication). Everything here belongs to the main thread; a ScheduledCall may
// outlive its scheduler (it then has nothing left to cancel).

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace zorvan::shell {

class Scheduler;

class ScheduledCall {
 public:
  ScheduledCall() = default;
  ScheduledCall(ScheduledCall&& other) noexcept = default;
  // Cancels the call held so far, then takes the other's.
  ScheduledCall& operator=(ScheduledCall&& other) noexcept;
  ScheduledCall(const ScheduledCall&) = delete;
  ScheduledCall& operator=(const ScheduledCall&) = delete;
  ~ScheduledCall() { cancel(); }

  // Whether the call is still to run.
  bool pending() const;
  // The call will not run. Nothing happens when it ran or was cancelled already.
  void cancel();

  // The scheduler's record of one call; shared with the handle so that either may go first.
  struct Slot {
    Scheduler* owner = nullptr;  // none once the call ran, was cancelled or the scheduler went
    std::uint64_t id = 0;
  };
  explicit ScheduledCall(std::shared_ptr<Slot> slot) : m_slot(std::move(slot)) {}

 private:
  std::shared_ptr<Slot> m_slot;
};

class Scheduler {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;
  using Duration = std::chrono::milliseconds;

  virtual ~Scheduler() = default;

  virtual TimePoint now() const = 0;
  [[nodiscard]] virtual ScheduledCall after(Duration delay, std::function<void()> call) = 0;

 protected:
  friend class ScheduledCall;
  virtual void cancel(std::uint64_t id) = 0;
};

class QtScheduler final : public QObject, public Scheduler {
 public:
  explicit QtScheduler(QObject* parent = nullptr) : QObject(parent) {}
  ~QtScheduler() override;

  TimePoint now() const override { return Clock::now(); }
  [[nodiscard]] ScheduledCall after(Duration delay, std::function<void()> call) override;

 protected:
  void cancel(std::uint64_t id) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Pending {
    std::shared_ptr<ScheduledCall::Slot> slot;
    std::function<void()> call;
  };
  std::map<std::uint64_t, Pending> m_pending;  // by Qt timer id
};

}  // namespace zorvan::shell
