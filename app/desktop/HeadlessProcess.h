// The headless diagnostics mode as the whole process: runDiagnostics() on the calling (main)
// thread while a thread of its own only waits for a quit signal. Never returns.
//
// First SIGINT, SIGTERM and SIGHUP are blocked (every later thread inherits the mask, so only the
// waiting thread's sigwait receives them) and SIGPIPE is ignored, so a reader that went away is
// the write error EPIPE, not a silent death. Children get the default mask and actions back (see
// base/ChildProcess.h).
//
// The process ends through exactly one of:
//   - exit(status) with runDiagnostics()'s status;
//   - a quit signal while the document is being written: _exit(128 + signal) at once, since the
//     write may be blocked on a reader that never reads (the folder is gone by then);
//   - a quit signal before that stops the run, which removes its folder and exits 128 + signal.
// Call it from main() only, before any other thread exists, with what
// fillClosedStandardDescriptors() found.
#pragma once

#include "app/desktop/StandardDescriptors.h"

namespace zorvan::desktop {

[[noreturn]] void runHeadlessProcess(const StandardDescriptors& descriptors);

}  // namespace zorvan::desktop
