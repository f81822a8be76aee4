#include "worker/coreworker/audit/model/heap.h"

#include <malloc.h>

namespace zorvan::worker {

void mapLargeBlocksApart() {
  // Setting the bound also keeps the C library from moving it. Under the sanitizers, whose
  // allocator ignores the call, nothing changes.
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnMappingBytes));
}

}  // namespace zorvan::worker
