#include "driver/memory_reserve.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace skyl::driver {

namespace {

// Enough for several exception objects and what unwinding allocates.
constexpr std::size_t kReserveBytes = 64 * 1024;

std::atomic<void*> g_reserve{nullptr};

// Called by operator new when the system has refused it; any thread may be
// the first.
void GiveBackReserve() {
  std::free(g_reserve.exchange(nullptr));
  throw std::bad_alloc();
}

}  // namespace

bool KeepMemoryReserve() {
  // Kept already, by an earlier run in the same process.
  if (g_reserve.load() != nullptr) return true;
  void* reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) return false;
  g_reserve.store(reserve);
  std::set_new_handler(GiveBackReserve);
  return true;
}

}  // namespace skyl::driver
