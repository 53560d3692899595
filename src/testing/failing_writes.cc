#include "testing/failing_writes.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// The armed file, by device and inode; its room, or -1 for none; and the
// signal to raise in its next write, or 0.
std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_inode{0};
std::atomic<long long> g_room{-1};
std::atomic<int> g_signal{0};

bool Armed(int fd) {
  const ino_t inode = g_inode.load();
  if (inode == 0) return false;
  struct stat info;
  return ::fstat(fd, &info) == 0 && info.st_ino == inode && info.st_dev == g_device.load();
}

// Where a write to fd lands: the end of the file for a descriptor open for
// appending, its offset for another.
long long WhereWriteLands(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  struct stat info;
  if (flags >= 0 && (flags & O_APPEND) != 0 && ::fstat(fd, &info) == 0) return info.st_size;
  return ::lseek(fd, 0, SEEK_CUR);
}

bool Arm(const std::string& path, long long room, int signal_number) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  g_room = room;
  g_signal = signal_number;
  g_device = info.st_dev;
  g_inode = info.st_ino;
  return true;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(::dlsym(RTLD_NEXT, "write"));
  if (!Armed(fd)) return real(fd, bytes, size);
  if (const int signal_number = g_signal.load(); signal_number != 0 && size >= 2) {
    g_signal = 0;
    const ssize_t half = real(fd, bytes, size / 2);
    ::raise(signal_number);
    return half;
  }
  const long long room = g_room.load();
  if (room < 0) return real(fd, bytes, size);
  const long long left = room - WhereWriteLands(fd);
  if (left <= 0) {
    errno = ENOSPC;
    return -1;
  }
  return real(fd, bytes, static_cast<long long>(size) > left ? static_cast<size_t>(left) : size);
}

namespace skyl::testing {

bool FailWritesOf(const std::string& path, long long room) {
  return Arm(path, room, 0);
}

bool SignalMidWriteOf(const std::string& path, int signal_number) {
  return Arm(path, -1, signal_number);
}

void StopFailingWrites() {
  g_inode = 0;
}

}  // namespace skyl::testing
