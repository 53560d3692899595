// A hint to the system that the heap is about to grow large in many small
// blocks, so that it can back it with huge pages: for a million people the
// faults of ordinary pages cost a fifth of the write command's time.
#ifndef SKYL_DRIVER_HEAP_HINT_H_
#define SKYL_DRIVER_HEAP_HINT_H_

#include <cstddef>

namespace skyl::driver {

// Best effort, for about bytes of small blocks to come; does nothing for
// small amounts or where the C library or the kernel offers no such hint.
void ExpectLargeHeap(std::size_t bytes);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_HEAP_HINT_H_
