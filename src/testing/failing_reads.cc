#include "testing/failing_reads.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The armed file, by device and inode, and the offset from which its reads
// fail. Read by the workers of the code under test, hence atomic.
std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_inode{0};
std::atomic<long long> g_fail_at{0};

bool Failing(int fd) {
  const ino_t inode = g_inode.load();
  if (inode == 0) return false;
  struct stat info;
  return ::fstat(fd, &info) == 0 && info.st_ino == inode && info.st_dev == g_device.load();
}

// How many of size bytes from offset may be read; -1 with errno set for none.
ssize_t Allowed(std::size_t size, off_t offset) {
  const long long fail_at = g_fail_at.load();
  if (offset >= fail_at) {
    errno = EIO;
    return -1;
  }
  if (static_cast<long long>(size) > fail_at - offset) {
    size = static_cast<std::size_t>(fail_at - offset);
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
  if (!Failing(fd)) return real(fd, buffer, size);
  const ssize_t allowed = Allowed(size, ::lseek(fd, 0, SEEK_CUR));
  return allowed < 0 ? allowed : real(fd, buffer, static_cast<size_t>(allowed));
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  using Pread = ssize_t (*)(int, void*, size_t, off_t);
  static const Pread real = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, "pread"));
  if (!Failing(fd)) return real(fd, buffer, size, offset);
  const ssize_t allowed = Allowed(size, offset);
  return allowed < 0 ? allowed : real(fd, buffer, static_cast<size_t>(allowed), offset);
}

namespace skyl::testing {

bool FailReadsOf(const std::string& path, long long offset) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  g_fail_at = offset;
  g_device = info.st_dev;
  g_inode = info.st_ino;
  return true;
}

void StopFailingReads() {
  g_inode = 0;
}

}  // namespace skyl::testing
