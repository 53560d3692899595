// Checked output to files: every byte written or the failure known, so that a
// full disk is never reported as success.
#ifndef SKYL_FILES_FILE_OUTPUT_H_
#define SKYL_FILES_FILE_OUTPUT_H_

#include <cstddef>
#include <string_view>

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

}  // namespace skyl::files

#endif  // SKYL_FILES_FILE_OUTPUT_H_
