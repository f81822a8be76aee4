#pragma once

// A Scheduler whose time moves only when a test moves it: the fake for tests of the monitors and
// the view model. now() starts at an arbitrary fixed instant (not the epoch, so code that takes
// "no instant" for zero is caught).
//
// advance(by) moves time forward step by step: every call due within the span runs at its own due
// moment (now() equals it while it runs), earliest first and in scheduling order for equal
// moments, including calls that the running calls schedule; then now() ends at the span's end.
// Main thread only, like the real one.

#include <optional>
#include <vector>

#include "app/shell/monitors/Scheduler.h"

namespace zorvan::shell {

class FakeScheduler final : public Scheduler {
 public:
  FakeScheduler() = default;
  ~FakeScheduler() override;
  FakeScheduler(const FakeScheduler&) = delete;
  FakeScheduler& operator=(const FakeScheduler&) = delete;

  TimePoint now() const override { return m_now; }
  [[nodiscard]] ScheduledCall after(Duration delay, std::function<void()> call) override;

  void advance(Duration by);
  // Moves to the next pending call and runs it (and any due at the same moment); false when
  // nothing is pending.
  bool runNext();

  // Calls still to run, and the delays they were scheduled with (in due order).
  std::size_t pendingCount() const { return m_pending.size(); }
  std::vector<Duration> pendingDelays() const;
  // Time from now to the next pending call; none when nothing is pending.
  std::optional<Duration> untilNext() const;

 protected:
  void cancel(std::uint64_t id) override;

 private:
  struct Pending {
    TimePoint due;
    Duration delay;
    std::shared_ptr<ScheduledCall::Slot> slot;
    std::function<void()> call;
  };
  // Runs the earliest call due by `limit`; false when there is none.
  bool runOneDueBy(TimePoint limit);

  TimePoint m_now = TimePoint(std::chrono::hours(1000));
  std::uint64_t m_nextId = 1;
  std::map<std::uint64_t, Pending> m_pending;  // by id, which is the scheduling order
};

}  // namespace zorvan::shell
