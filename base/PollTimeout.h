// The poll() time-out that wakes a waiter at a point on the steady clock.
#pragma once

#include <algorithm>
#include <chrono>

namespace zorvan::base {

// Milliseconds from now until `when`, rounded up so that a wake-up never comes just before the
// moment it waits for; 0 once it has passed, at most a minute (the caller loops).
inline int pollTimeout(std::chrono::steady_clock::time_point when) {
  const auto left = when - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

}  // namespace zorvan::base
