// A self-pipe that wakes a thread waiting in poll(): wake() from any thread makes `readable()`
// ready. Both ends are non-blocking and close-on-exec; the bytes are never read, a ready pipe
// stays ready.
#pragma once

#include <system_error>

#include "base/UniqueFd.h"

namespace zorvan::base {

class WakePipe {
 public:
  std::error_code open();
  int readable() const { return m_read.get(); }
  void wake() const;

 private:
  UniqueFd m_read;
  UniqueFd m_write;
};

}  // namespace zorvan::base
