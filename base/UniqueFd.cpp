#include "base/UniqueFd.h"

#include <unistd.h>

namespace zorvan::base {

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) reset(o.release());
  return *this;
}

UniqueFd::~UniqueFd() { reset(); }

void UniqueFd::reset(int fd) {
  // close() is not retried on EINTR: on Linux the descriptor is already released by then.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = fd;
}

int UniqueFd::close() {
  if (m_fd < 0) return 0;
  return ::close(release());
}

}  // namespace zorvan::base
