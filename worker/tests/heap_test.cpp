#include "worker/coreworker/audit/model/heap.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

namespace zorvan::worker {
namespace {

// A block the compiler cannot prove unused, so that the calls stay.
void* allocated(std::size_t size) {
  void* block = std::malloc(size);
  asm volatile("" : : "g"(block) : "memory");
  return block;
}

TEST(Heap, LargeBlocksKeepAMappingOfTheirOwnAfterALargerOneWasFreed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' allocator maps blocks by rules of its own";
#else
  mapLargeBlocksApart();
  const auto mapped = [] { return mallinfo2().hblks; };
  // Freeing a large mapped block is what would raise the C library's bound.
  std::free(allocated(4 << 20));
  const std::size_t before = mapped();
  void* block = allocated(kOwnMappingBytes + 4096);
  EXPECT_EQ(mapped(), before + 1);
  std::free(block);
  EXPECT_EQ(mapped(), before);
  std::free(allocated(kOwnMappingBytes / 2));
  EXPECT_EQ(mapped(), before);  // a smaller block still comes from the heap
#endif
}

}  // namespace
}  // namespace zorvan::worker
