// Writes that fail as on a full disk, or that a signal comes in the middle
// of, for the fault tests: linked into a test program, this replaces the C
// library's write for the whole program. Only writes to the armed file
// (whatever descriptor it is open on) are changed; every other file is
// written as ever. Arm and disarm from one thread at a time.
#ifndef SKYL_TESTING_FAILING_WRITES_H_
#define SKYL_TESTING_FAILING_WRITES_H_

#include <string>

namespace skyl::testing {

// Makes the file at path a file on a disk with room for room bytes: a write
// that would make it longer writes what fits, and one that finds no room
// fails with ENOSPC. Returns false when path cannot be examined.
bool FailWritesOf(const std::string& path, long long room);

// Makes the next write of two bytes or more to the file at path write its
// first half, then raise signal_number in this process, then return the
// half as a short write. Returns false when path cannot be examined.
bool SignalMidWriteOf(const std::string& path, int signal_number);

// Every file is written as ever again.
void StopFailingWrites();

}  // namespace skyl::testing

#endif  // SKYL_TESTING_FAILING_WRITES_H_
