// Checked output to files: every byte written or the failure known, so that a
// full disk is never reported as success.
#ifndef SKYL_FILES_FILE_OUTPUT_H_
#define SKYL_FILES_FILE_OUTPUT_H_

#include <cstddef>
#include <string_view>

#include <sys/types.h>

namespace skyl::files {

// Opens path for appending, creating it if need be. Returns the descriptor,
// or -1.
int OpenForAppending(const char* path);

// Writes all of bytes to fd, retrying short writes and interrupted calls.
// Returns the number of bytes written: all of them, or fewer after a failure,
// whose errno goes to error (EIO for a write that took nothing).
std::size_t WriteAllCounted(int fd, std::string_view bytes, int& error);

// WriteAllCounted, for callers that need only whether it all went. Returns
// false on failure.
bool WriteAll(int fd, std::string_view bytes);

// Where the next bytes written to fd will begin, for taking them back: the
// file's length for a descriptor open for appending, its offset for another.
// -1 where fd is no regular file (a pipe, a terminal, a device), whose bytes
// cannot be taken back.
off_t AppendStart(int fd);

// After a write that failed part-way, cuts the file that fd writes back to
// start (from AppendStart), so that it is as long as it was, and leaves fd's
// offset there. Nothing is cut when another writer has appended after this
// descriptor's last byte: those bytes are not this run's to take. Returns
// whether the file is as long as it was. Keeps errno.
bool TakeBackAppend(int fd, off_t start);

// WriteAll, the bytes taken back when they cannot all be written, so that a
// file holds all of them or none. Returns false, with errno set, on failure.
bool WriteWhole(int fd, std::string_view bytes);

}  // namespace skyl::files

#endif  // SKYL_FILES_FILE_OUTPUT_H_
