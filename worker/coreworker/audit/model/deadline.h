// A point on the monotonic clock after which no command may start or keep running.
#pragma once

#include <chrono>

namespace zorvan::worker {

using Clock = std::chrono::steady_clock;

struct Deadline {
  Clock::time_point at = Clock::time_point::max();

  static Deadline in(Clock::duration d) { return Deadline{Clock::now() + d}; }
  bool passed() const { return Clock::now() >= at; }
  // The earlier of this deadline and `limit` from now.
  Clock::time_point within(Clock::duration limit) const {
    auto own = Clock::now() + limit;
    return own < at ? own : at;
  }
};

}  // namespace zorvan::worker
