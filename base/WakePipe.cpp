#include "base/WakePipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zorvan::base {

std::error_code WakePipe::open() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return {errno, std::generic_category()};
  m_read.reset(fds[0]);
  m_write.reset(fds[1]);
  return {};
}

void WakePipe::wake() const {
  // A full pipe already wakes the poll: a failed write loses nothing.
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(m_write.get(), &byte, 1);
}

bool WakePipe::drain() const {
  char bytes[64];
  bool any = false;
  while (true) {
    const ssize_t got = ::read(m_read.get(), bytes, sizeof(bytes));
    if (got > 0) {
      any = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return any;
  }
}

}  // namespace zorvan::base
