// The run policy of a command, decided once when the command starts and
// handed down to everything it runs: how many worker threads it starts and
// whether it may reserve memory ahead for speed. Nothing below the driver
// looks at the environment or the limits for this.
#ifndef SKYL_DRIVER_RUN_POLICY_H_
#define SKYL_DRIVER_RUN_POLICY_H_

#include "work/run_policy.h"

namespace skyl::driver {

// The threads a run may use, its own among them: threads_setting (the value
// of SKYL_THREADS, or null) when it is a number from 1 to 1024, else cores
// when it is at least 1, else 1.
int ThreadCount(const char* threads_setting, int cores);

// The policy of a run given threads_setting and cores as above, and whether
// the process has neither an address-space nor a data-size limit. Only then
// may a run reserve address space that it may not use: a padded heap, tables
// sized ahead, or worker threads with their stacks and malloc arenas (some 70
// MB each), which under a limit can make a run fail that one thread passes.
// So the workers are one less than ThreadCount, or none under a limit. The
// tuning numbers are the defaults.
work::RunPolicy MakeRunPolicy(const char* threads_setting, int cores, bool address_space_unlimited);

// MakeRunPolicy for this process: SKYL_THREADS from its environment, the
// cores of its affinity mask, its limits.
work::RunPolicy ProcessRunPolicy();

// The cores that the process may run on; 0 when they cannot be told.
int AffinityCores();

// Whether the process has neither an address-space nor a data-size limit.
bool AddressSpaceUnlimited();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_RUN_POLICY_H_
