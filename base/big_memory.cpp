#include "base/big_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace {
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kWorthIt = size_t{4} << 20;
} // namespace

void memory_prefer_huge_pages(void *p, size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (!p || bytes < kWorthIt) return;
  uintptr_t begin = ((uintptr_t)p + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
  uintptr_t end = ((uintptr_t)p + bytes) & ~(uintptr_t)(kHugePage - 1);
  if (end <= begin) return;
  // Only advice: a kernel that refuses it simply keeps small pages.
  madvise((void *)begin, end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void memory_use_own_mappings_for_large_blocks() {
  // A fixed threshold also stops the allocator from raising it after the
  // first large block is freed, which would put the next protein's tables
  // back on the heap.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
}
