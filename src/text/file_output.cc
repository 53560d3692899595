/*
 * Opens files for appending and writes whole texts to a descriptor, carrying on after interrupted
 * calls.
 */
#include "text/file_output.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace skyl::text {

int OpenForAppending(const char* path) {
  return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part; the loop offers the rest again.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace skyl::text
