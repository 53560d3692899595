// The process's standard streams, for main: descriptors 0 to 2 kept from
// being taken by data files, and standard output checked as coreutils checks
// it, so that console text lost to a full disk or a closed pipe is never
// reported as success. Not thread-safe.
#ifndef SKYL_DRIVER_CONSOLE_H_
#define SKYL_DRIVER_CONSOLE_H_

#include <cstdio>
#include <string_view>

namespace skyl::driver {

// Writes text, a help or the version, to standard output. Returns 0, or 1
// after printing to err why the write failed.
int PrintHelp(std::string_view text, std::FILE* err);

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later gets their numbers; which were closed is recorded in
// files/standard_descriptors.h. Returns false, after printing the
// reason to standard error, when that cannot be done.
bool OpenClosedStandardDescriptors();

// Makes stdout a stream over descriptor 1 that keeps the reason of its first
// failed write, buffered as stdout would be. Leaves stdout as it is when no
// such stream can be made.
void WatchStandardOutput();

// Flushes and closes standard output. When any write to it failed, prints
// "skyl: write error on standard output: REASON" to standard error and
// returns 1 if status was 0; otherwise returns status.
int FinishStandardOutput(int status);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_CONSOLE_H_
