// Putting a document on an output in full: short writes and interrupted writes are resumed until
// every byte is out or the output refuses with an error.
//
// The writer reports how many bytes went out before the error, because the caller must not glue
// a second document to a half-written first one.
#pragma once

#include <cstddef>
#include <string_view>
#include <system_error>

#include "base/Result.h"

namespace zorvan::desktop {

// One output, written a piece at a time.
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  // Writes a prefix of `bytes` (not empty): how many bytes were taken (at least 1), or the error.
  // EINTR means nothing was taken and the call may be repeated.
  virtual base::Result<std::size_t, std::error_code> writeSome(std::string_view bytes) = 0;
};

// A descriptor of this process. A channel made for an output that was closed when the process
// started refuses every write with EBADF: its number now belongs to a stand-in (/dev/null).
class DescriptorChannel : public OutputChannel {
 public:
  explicit DescriptorChannel(int fd, bool closedAtStart = false)
      : m_fd(fd), m_closedAtStart(closedAtStart) {}
  base::Result<std::size_t, std::error_code> writeSome(std::string_view bytes) override;

 private:
  int m_fd;
  bool m_closedAtStart;
};

struct WriteOutcome {
  std::size_t written = 0;  // bytes that went out, also when an error ended the write
  std::error_code error;    // none when every byte went out

  bool complete() const { return !error; }
};

// Writes all of `bytes`, repeating after short writes and EINTR. A channel that takes no byte
// without naming an error ends the write with EIO, so a broken channel cannot spin forever.
WriteOutcome writeDocument(OutputChannel& channel, std::string_view bytes);

}  // namespace zorvan::desktop
