// Room kept back for the news of lack of memory. When an allocation fails,
// the C++ runtime must allocate the std::bad_alloc that it throws; its own
// emergency room is taken at start and is missing when memory was short from
// the first byte, and then the run would end in std::terminate. With the
// reserve, the first failed allocation gives it back before the exception is
// thrown, so that the exception can be made and the run can say why it stops.
#ifndef SKYL_DRIVER_MEMORY_RESERVE_H_
#define SKYL_DRIVER_MEMORY_RESERVE_H_

#include <cstdio>
#include <new>

namespace skyl::driver {

// Takes the reserve, unless it is held already, and installs the new-handler
// that gives it back. Returns false when not even the reserve can be had: the
// run must stop at once.
bool KeepMemoryReserve();

// Runs body, a command's work, and returns its status; an allocation that
// fails anywhere in it ends the command after the text printed so far, with
// message on out and status 1, instead of a crash.
template <typename Body>
int EndOnLackOfMemory(std::FILE* out, const char* message, Body&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fputs(message, out);
    return 1;
  }
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_MEMORY_RESERVE_H_
