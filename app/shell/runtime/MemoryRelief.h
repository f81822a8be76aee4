#pragma once

// Asks the system allocator to hand free memory back to the system, after the panel or the
// settings window has gone (glibc: malloc_trim(0); elsewhere nothing). Any thread; cheap enough
// to call on every close.

namespace zorvan::shell {

void relieveMemoryPressure();

}  // namespace zorvan::shell
