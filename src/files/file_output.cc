#include "files/file_output.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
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

off_t AppendStart(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  return (flags & O_APPEND) != 0 ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
}

bool TakeBackAppend(int fd, off_t start) {
  if (start < 0) return false;
  const int error = errno;
  // The offset follows this descriptor's last byte written; a file longer
  // than that has another writer's bytes after them.
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  struct stat info;
  bool as_it_was = false;
  if (end >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    as_it_was = info.st_size == start;
    if (info.st_size > start && info.st_size == end && ::ftruncate(fd, start) == 0) {
      as_it_was = ::lseek(fd, start, SEEK_SET) == start;
    }
  }
  errno = error;
  return as_it_was;
}

bool WriteWhole(int fd, std::string_view bytes) {
  int error = 0;
  const std::size_t done = WriteAllCounted(fd, bytes, error);
  if (done == bytes.size()) return true;
  // Where the bytes began follows from where they end: nothing is asked of
  // the file before a write that succeeds.
  const off_t end = done == 0 ? -1 : ::lseek(fd, 0, SEEK_CUR);
  if (end >= static_cast<off_t>(done)) TakeBackAppend(fd, end - static_cast<off_t>(done));
  errno = error;
  return false;
}

}  // namespace skyl::files
