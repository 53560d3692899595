/*
 * Keeps calling write(2) from where the last call stopped until the bytes are gone or a call
 * fails, and reduces the count to yes or no for WriteAll.
 */
#include "files/file_output.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace skyl::files {

int OpenForAppending(const char* path) {
  return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

std::size_t WriteAllCounted(int fd, std::string_view bytes, int& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // If 5 of 12 bytes went, the next call asks for 7.
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      error = written < 0 ? errno : EIO;
      break;
    }
  }
  return done;
}

bool WriteAll(int fd, std::string_view bytes) {
  int error = 0;
  return WriteAllCounted(fd, bytes, error) == bytes.size();
}

}  // namespace skyl::files
