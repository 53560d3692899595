#include "driver/heap_hint.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace skyl::driver {

void ExpectLargeHeap(std::size_t bytes) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kWorthIt = std::size_t{64} << 20;
  if (bytes < kWorthIt || bytes > std::size_t{1} << 40) return;
  const std::size_t pad = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (pad > static_cast<std::size_t>(INT32_MAX)) return;
  // The heap then grows by the whole amount at once, as one region that the
  // kernel can back with huge pages as it is touched.
  if (mallopt(M_TOP_PAD, static_cast<int>(pad)) == 0) return;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::vector<void*> blocks;
  for (int i = 0; i < 4 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before; ++i) {
    blocks.push_back(std::malloc(64 << 10));  // below the size that malloc maps on its own
  }
  for (void* block : blocks) std::free(block);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (before + kHugePage - 1) / kHugePage * kHugePage;
  if (end > start + kHugePage) {
    madvise(reinterpret_cast<void*>(start), (end - start) / kHugePage * kHugePage, MADV_HUGEPAGE);
  }
#else
  (void)bytes;
#endif
}

}  // namespace skyl::driver
