/*
 * Releases free heap memory to the system on glibc; elsewhere does nothing.
 */
#include "app/shell/runtime/MemoryRelief.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorvan::shell {

void relieveMemoryPressure() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace zorvan::shell
