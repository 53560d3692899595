// A hint to the system that the heap is about to grow large in many small
// blocks, so that it can back it with huge pages (for a million people the
// faults of ordinary pages cost a fifth of the write command's time).
#ifndef SKYL_DRIVER_HEAP_HINT_H_
#define SKYL_DRIVER_HEAP_HINT_H_

#include <cstddef>

#include "work/run_policy.h"

namespace skyl::driver {

// Best effort, for about bytes of small blocks to come; does nothing for
// small amounts or where the C library or the kernel offers no such hint.
// It never makes an allocation fail that would succeed without it: it does
// nothing unless policy lets memory be reserved ahead (not under an
// address-space or data-size limit) nor under strict overcommit, grows the
// heap at most by half the memory available, and only once.
void ExpectLargeHeap(std::size_t bytes, const work::RunPolicy& policy);

// How much of bytes the hint may take on this system now, when policy lets
// it take any; 0 for none.
std::size_t HeapHintBound(std::size_t bytes, const work::RunPolicy& policy);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_HEAP_HINT_H_
