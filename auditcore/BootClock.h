// A monotonic clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME): the clock of
// the rule refresh's once-a-day rule, which must not stretch across a night of sleep.
#pragma once

#include <chrono>

namespace zorvan::auditcore {

struct BootClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<BootClock>;
  static constexpr bool is_steady = true;

  static time_point now() noexcept;
};

}  // namespace zorvan::auditcore
