// Room kept back for the news of lack of memory. When an allocation fails,
// the C++ runtime must allocate the std::bad_alloc that it throws; its own
// emergency room is taken at start and is missing when memory was short from
// the first byte, and then the run would end in std::terminate. With the
// reserve, the first failed allocation gives it back before the exception is
// thrown, so that the exception can be made and the run can say why it stops.
#ifndef SKYL_DRIVER_MEMORY_RESERVE_H_
#define SKYL_DRIVER_MEMORY_RESERVE_H_

namespace skyl::driver {

// Takes the reserve and installs the new-handler that gives it back. Returns
// false when not even the reserve can be had: the run must stop at once.
bool KeepMemoryReserve();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_MEMORY_RESERVE_H_
