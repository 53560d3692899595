// What a run may reserve for speed: a hint to the system that the heap is
// about to grow large in many small blocks, so that it can back it with huge
// pages (for a million people the faults of ordinary pages cost a fifth of the
// write command's time), and worker threads.
#ifndef SKYL_DRIVER_HEAP_HINT_H_
#define SKYL_DRIVER_HEAP_HINT_H_

#include <cstddef>

namespace skyl::driver {

// Best effort, for about bytes of small blocks to come; does nothing for
// small amounts or where the C library or the kernel offers no such hint.
// It never makes an allocation fail that would succeed without it: it does
// nothing under an address-space or data-size limit or strict overcommit,
// grows the heap at most by half the memory available, and only once.
void ExpectLargeHeap(std::size_t bytes);

// How much of bytes the hint may take on this system now; 0 for none.
std::size_t HeapHintBound(std::size_t bytes);

// Whether the process has neither an address-space nor a data-size limit.
// Only then may a run reserve address space for speed that it may not use: a
// padded heap, or worker threads with their stacks and malloc arenas (some
// 70 MB each), which under a limit can make a run fail that one thread passes.
bool AddressSpaceUnlimited();

// The worker threads a command may start beside its own: one less than
// work::ThreadCount(), or none under a limit (see above).
int WorkerThreads();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_HEAP_HINT_H_
