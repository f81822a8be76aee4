// Standard input, output and error found closed when the process starts.
//
// Each closed one among 0, 1 and 2 is filled with /dev/null (read-write), so that no file the
// process opens later (the event log, the history database) is given number 1 and receives what
// is meant for standard output. The caller keeps the answer: an output that was closed must
// still count as one that cannot be written (see DescriptorChannel).
#pragma once

#include <array>
#include <system_error>

namespace zorvan::desktop {

struct StandardDescriptors {
  std::array<bool, 3> closedAtStart{};  // indexed by descriptor number
  // Set when a stand-in could not be put in place (the descriptor stays closed).
  std::error_code error;

  bool outputClosed() const { return closedAtStart[1]; }
};

// Call first thing in main(), before any thread or file exists.
StandardDescriptors fillClosedStandardDescriptors();

}  // namespace zorvan::desktop
