#include "contracts/Clock.h"

#include <chrono>

namespace zorvan::contracts {

std::int64_t Clock::milliseconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace zorvan::contracts
