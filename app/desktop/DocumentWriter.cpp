/*
 * Implements the write-everything loop over an OutputChannel, and the descriptor channel that
 * passes on raw write results.
 */
#include "app/desktop/DocumentWriter.h"

#include <unistd.h>

#include <cerrno>

#include "base/Errno.h"

namespace zorvan::desktop {

base::Result<std::size_t, std::error_code> DescriptorChannel::writeSome(std::string_view bytes) {
  // Refused without calling write, so nothing reaches whatever now holds the number of a
  // descriptor closed at start.
  if (m_closedAtStart) return base::failure(base::errorOf(EBADF));
  const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
  if (n < 0) return base::failure(base::lastError());
  return static_cast<std::size_t>(n);
}

WriteOutcome writeDocument(OutputChannel& channel, std::string_view bytes) {
  WriteOutcome outcome;
  while (outcome.written < bytes.size()) {
    const auto taken = channel.writeSome(bytes.substr(outcome.written));
    if (!taken) {
      // EINTR repeats the call with the written count unchanged.
      if (taken.error() == std::errc::interrupted) continue;
      outcome.error = taken.error();
      return outcome;
    }
    // A zero count would loop forever, and a count above the remainder would overrun it; for
    // example 10 bytes left with 12 reported ends with EIO.
    if (*taken == 0 || *taken > bytes.size() - outcome.written) {
      outcome.error = base::errorOf(EIO);
      return outcome;
    }
    outcome.written += *taken;
  }
  return outcome;
}

}  // namespace zorvan::desktop
