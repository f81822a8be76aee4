#include "app/desktop/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/Errno.h"

namespace zorvan::desktop {

StandardDescriptors fillClosedStandardDescriptors() {
  StandardDescriptors found;
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    found.closedAtStart[static_cast<std::size_t>(fd)] = true;
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened < 0) {
      if (!found.error) found.error = base::lastError();
      continue;
    }
    // open() takes the lowest free number, which is `fd` unless a lower one is still closed
    // because its own stand-in failed; then move it where it belongs.
    if (opened != fd) {
      if (::dup2(opened, fd) < 0 && !found.error) found.error = base::lastError();
      ::close(opened);
    }
  }
  return found;
}

}  // namespace zorvan::desktop
