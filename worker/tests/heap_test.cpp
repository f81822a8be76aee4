#include "worker/coreworker/audit/model/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

namespace zorvan::worker {
namespace {

// A block the compiler cannot prove unused, so that the calls stay. (Unused under the
// sanitizers, which skip the test.)
[[maybe_unused]] void* allocated(std::size_t size) {
  void* block = std::malloc(size);
  asm volatile("" : : "g"(block) : "memory");
  return block;
}

// Whether a block of `size` got a mapping of its own after a larger one was freed.
[[maybe_unused]] bool mappedAfterALargerOneWasFreed(std::size_t size) {
  const auto mapped = [] { return mallinfo2().hblks; };
  // Freeing a large mapped block is what would raise the C library's bound to its size.
  std::free(allocated(2 * size));
  const std::size_t before = mapped();
  void* block = allocated(size);
  const bool own = mapped() == before + 1;
  std::free(block);
  return own && mapped() == before;
}

TEST(Heap, LargeBlocksStillGetAMappingOfTheirOwnAfterALargerOneWasFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator maps blocks by rules of its own";
#else
  // In a process of its own: the heap of this one may hold free room that other tests left.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        mapLargeBlocksApart();
        const bool own = mappedAfterALargerOneWasFreed(kOwnMappingBytes) &&
                         mappedAfterALargerOneWasFreed(8 << 20);
        std::exit(own ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace zorvan::worker
