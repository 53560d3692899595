/*
 * Turns the SKYL_THREADS text, the process's affinity mask and two resource limits into a
 * RunPolicy. ProcessRunPolicy gathers the three and passes them to MakeRunPolicy, which works from
 * its arguments alone, so that a test can give it combinations that the machine does not have.
 */
#include "driver/run_policy.h"

#include <sched.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace skyl::driver {

namespace {

bool Unlimited(int resource) {
  rlimit limit;
  // A getrlimit that fails counts as a limit, which leads to the careful policy: no workers,
  // nothing reserved ahead.
  return ::getrlimit(resource, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

}  // namespace

int ThreadCount(const char* threads_setting, int cores) {
  if (threads_setting != nullptr) {
    int value = 0;
    const char* end = threads_setting + std::strlen(threads_setting);
    const auto [at, error] = std::from_chars(threads_setting, end, value);
    // from_chars takes neither a leading space nor a plus sign, and at == end refuses trailing
    // text, so " 4", "+4" and "3x" all fall back to cores. So does 1025: it is not cut down to
    // 1024.
    if (error == std::errc() && at == end && value >= 1 && value <= 1024) return value;
  }
  return cores >= 1 ? cores : 1;
}

work::RunPolicy MakeRunPolicy(const char* threads_setting, int cores,
                              bool address_space_unlimited) {
  work::RunPolicy policy;
  // The calling thread is one of the count: 8 threads are 7 workers.
  policy.Workers = address_space_unlimited ? ThreadCount(threads_setting, cores) - 1 : 0;
  policy.ReserveAhead = address_space_unlimited;
  return policy;
}

work::RunPolicy ProcessRunPolicy() {
  return MakeRunPolicy(std::getenv("SKYL_THREADS"), AffinityCores(), AddressSpaceUnlimited());
}

int AffinityCores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return 0;
  return CPU_COUNT(&cores);
}

bool AddressSpaceUnlimited() {
  return Unlimited(RLIMIT_AS) && Unlimited(RLIMIT_DATA);
}

}  // namespace skyl::driver
