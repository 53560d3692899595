#include "driver/heap_hint.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace skyl::driver {

namespace {

constexpr std::size_t kWorthIt = std::size_t{64} << 20;

// The first number after key in a /proc file, or -1.
long long ProcNumber(const char* path, const char* key) {
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return -1;
  char line[256];
  long long value = -1;
  const std::size_t key_length = std::strlen(key);
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, key, key_length) == 0) {
      value = std::strtoll(line + key_length, nullptr, 10);
      break;
    }
  }
  std::fclose(file);
  return value;
}

}  // namespace

std::size_t HeapHintBound(std::size_t bytes, const work::RunPolicy& policy) {
  // Under a limit, room reserved for the heap is room that other blocks (and
  // the blocks malloc maps on its own) no longer have.
  if (!policy.ReserveAhead) return 0;
  // Strict accounting charges the whole reservation at once.
  const long long overcommit = ProcNumber("/proc/sys/vm/overcommit_memory", "");
  if (overcommit != 0 && overcommit != 1) return 0;
  const long long available_kib = ProcNumber("/proc/meminfo", "MemAvailable:");
  if (available_kib <= 0) return 0;
  const std::size_t half = static_cast<std::size_t>(available_kib) * 1024 / 2;
  return std::min(bytes, half);
}

void ExpectLargeHeap(std::size_t bytes, const work::RunPolicy& policy) {
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr int kDefaultTopPad = 128 << 10;
  if (bytes < kWorthIt) return;
  bytes = HeapHintBound(bytes, policy);
  if (bytes < kWorthIt) return;
  const std::size_t pad = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (pad > static_cast<std::size_t>(INT_MAX)) return;
  // The heap then grows by the whole amount at once, as one region that the
  // kernel can back with huge pages as it is touched. It is kept: a trim
  // would hand it back at the first free near its end.
  if (mallopt(M_TRIM_THRESHOLD, INT_MAX) == 0) return;
  if (mallopt(M_TOP_PAD, static_cast<int>(pad)) == 0) return;
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* blocks[4] = {};
  for (int i = 0; i < 4 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == before; ++i) {
    blocks[i] = std::malloc(64 << 10);  // below the size that malloc maps on its own
  }
  for (void* block : blocks) std::free(block);
  // Only this one growth is padded: later ones take what they need.
  mallopt(M_TOP_PAD, kDefaultTopPad);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t start = (before + kHugePage - 1) / kHugePage * kHugePage;
  if (end > start + kHugePage) {
    madvise(reinterpret_cast<void*>(start), (end - start) / kHugePage * kHugePage, MADV_HUGEPAGE);
  }
#else
  (void)bytes;
  (void)policy;
#endif
}

}  // namespace skyl::driver
