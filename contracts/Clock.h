#pragma once

#include <cstdint>

namespace zorvan::contracts {

struct Clock {
  // The wall-clock time as whole milliseconds since 1970-01-01 00:00 UTC, the fraction truncated
  // toward zero: the same number an event line carries as its "time".
  static std::int64_t milliseconds();
};

}  // namespace zorvan::contracts
