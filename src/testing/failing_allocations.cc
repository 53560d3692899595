/*
 * Routes the global new and delete operators through one allocating and one releasing function, so
 * that a single countdown can decide which request is refused. Arming stores the settings and then
 * raises a flag; each allocation tests that flag first, and while it is down nothing is counted
 * towards a failure. A refusal takes the same path as a null from the heap, so the new-handler and
 * the exception behave alike for both. The block counters are separate from this: they run armed
 * or not, and arming doesn't reset them.
 */
#include "testing/failing_allocations.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// The armed failure. Read by every allocation on every thread, hence atomic;
// left counts down the allocations to go, and goes on below zero.
std::atomic<bool> g_armed{false};
std::atomic<bool> g_persistent{false};
std::atomic<bool> g_nothrow_only{false};
std::atomic<long long> g_left{0};
std::atomic<bool> g_reached{false};

std::atomic<long long> g_blocks{0};
std::atomic<long long> g_nothrow_arrays{0};
std::atomic<long long> g_releases{0};
std::atomic<long long> g_array_releases{0};

}  // namespace

#if !defined(SKYL_NO_ALLOCATION_SEAMS)

namespace {

// Whether this allocation is one that must fail.
bool MustFail(bool nothrow) {
  // Acquire pairs with the release store in FailAllocations: a thread that sees the flag raised
  // also sees the settings stored before it.
  if (!g_armed.load(std::memory_order_acquire)) return false;
  if (!nothrow && g_nothrow_only.load(std::memory_order_relaxed)) return false;
  const bool persistent = g_persistent.load(std::memory_order_relaxed);
  // Past the one failure of a transient run: no more counting.
  if (!persistent && g_left.load(std::memory_order_relaxed) <= 0) return false;
  // The old value picks the failing call, so two threads can't both take the same turn. With Nth
  // 3, successive calls get 3, 2 and 1, and the third fails.
  const long long left = g_left.fetch_sub(1, std::memory_order_relaxed);
  // A transient run can still get 0 or less here, when several threads passed the check above
  // together; those calls succeed. In a persistent run they fail.
  if (left > 1 || (!persistent && left < 1)) return false;
  g_reached.store(true, std::memory_order_relaxed);
  return true;
}

// As the C++ runtime allocates: what the heap refuses goes to the
// new-handler, which makes room, throws or ends the program; without one,
// std::bad_alloc. A retry after the handler counts as another allocation.
void* Allocate(std::size_t size, std::align_val_t align, bool nothrow) {
  // malloc(0) may return null, which would pass for a failure; new must return a real pointer even
  // for no bytes.
  if (size == 0) size = 1;
  const std::size_t alignment = static_cast<std::size_t>(align);
  for (;;) {
    void* block = nullptr;
    if (!MustFail(nothrow)) {
      // aligned_alloc is given a multiple of the alignment: 100 bytes aligned to 64 become 128.
      block = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    if (block != nullptr) {
      g_blocks.fetch_add(1, std::memory_order_relaxed);
      return block;
    }
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* AllocateOrNull(std::size_t size, std::align_val_t align) noexcept {
  // The handler or Allocate may throw, and an exception leaving a noexcept function would end the
  // program.
  try {
    return Allocate(size, align, true);
  } catch (...) {
    return nullptr;
  }
}

void Release(void* block, bool array) noexcept {
  // Deleting null is legal and gives nothing back, so it isn't counted.
  if (block == nullptr) return;
  g_releases.fetch_add(1, std::memory_order_relaxed);
  if (array) g_array_releases.fetch_add(1, std::memory_order_relaxed);
  // free takes blocks of malloc and aligned_alloc alike, so the delete forms can ignore size and
  // alignment.
  std::free(block);
}

constexpr std::align_val_t kPlain{alignof(std::max_align_t)};

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size, kPlain, false);
}
void* operator new[](std::size_t size) {
  return Allocate(size, kPlain, false);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return Allocate(size, align, false);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return Allocate(size, align, false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  void* block = AllocateOrNull(size, kPlain);
  if (block != nullptr) g_nothrow_arrays.fetch_add(1, std::memory_order_relaxed);
  return block;
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return AllocateOrNull(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  void* block = AllocateOrNull(size, align);
  if (block != nullptr) g_nothrow_arrays.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void operator delete(void* block) noexcept {
  Release(block, false);
}
void operator delete[](void* block) noexcept {
  Release(block, true);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block, false);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block, true);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block, false);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block, true);
}
void operator delete(void* block, std::align_val_t) noexcept {
  Release(block, false);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  Release(block, true);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  Release(block, false);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  Release(block, true);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(block, false);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  Release(block, true);
}

#endif  // !SKYL_NO_ALLOCATION_SEAMS

namespace skyl::testing {

void FailAllocations(const AllocationFailure& failure) {
  // Lowered first, so that the settings aren't changed under a raised flag.
  g_armed.store(false, std::memory_order_release);
  g_persistent.store(failure.Persistent, std::memory_order_relaxed);
  g_nothrow_only.store(failure.NothrowOnly, std::memory_order_relaxed);
  g_left.store(failure.Nth, std::memory_order_relaxed);
  g_reached.store(false, std::memory_order_relaxed);
  g_armed.store(kAllocationsCanFail, std::memory_order_release);
}

void StopFailingAllocations() {
  // g_reached is kept, so a test may still ask after disarming.
  g_armed.store(false, std::memory_order_release);
}

bool AllocationFailureReached() {
  return g_reached.load(std::memory_order_relaxed);
}

AllocationCounts CountedAllocations() {
  // Four separate loads: the counts agree with each other only while no other thread allocates or
  // releases.
  return {g_blocks.load(), g_nothrow_arrays.load(), g_releases.load(), g_array_releases.load()};
}

}  // namespace skyl::testing
