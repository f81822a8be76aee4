// A self-pipe that wakes a thread waiting in poll(): wake() from any thread, or from a signal
// handler (it only writes), makes `readable()` ready. Both ends are non-blocking and
// close-on-exec. A ready pipe stays ready until drain() empties it.
#pragma once

#include <system_error>

#include "base/UniqueFd.h"

namespace zorvan::base {

class WakePipe {
 public:
  std::error_code open();
  int readable() const { return m_read.get(); }
  void wake() const;
  // Reads every byte written so far; whether there was any.
  bool drain() const;

 private:
  UniqueFd m_read;
  UniqueFd m_write;
};

}  // namespace zorvan::base
