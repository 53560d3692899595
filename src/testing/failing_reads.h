// Reads that fail part-way through a file, for the fault tests: linked into
// a test program, this replaces the C library's read and pread for the whole
// program. Reads of the armed file fail with EIO at and after one offset, as
// they would at a bad block there; a read that reaches it stops short of it.
// Every other file reads as ever. Arm and disarm from one thread at a time.
#ifndef SKYL_TESTING_FAILING_READS_H_
#define SKYL_TESTING_FAILING_READS_H_

#include <string>

namespace skyl::testing {

// Makes reads of the file at path (whatever descriptor it is open on) fail
// from offset on. Returns false when path cannot be examined.
bool FailReadsOf(const std::string& path, long long offset);
// Every file reads as ever again.
void StopFailingReads();

}  // namespace skyl::testing

#endif  // SKYL_TESTING_FAILING_READS_H_
