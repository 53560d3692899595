#include "files/output_target.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/ending_signals.h"
#include "files/file_output.h"
#include "files/same_file.h"
#include "files/standard_descriptors.h"
#include "text/escapes.h"

namespace skyl::files {

namespace {

// The temporary file being written, for the signal handler: a fixed buffer,
// which nothing changes while the path is marked pending.
char pending_path[PATH_MAX];
std::atomic<bool> path_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Only async-signal-safe calls: it may run on any thread, at any moment.
void RemoveTemporaryAndDie(int signal_number) {
  if (path_pending.load()) ::unlink(pending_path);
  DieOf(signal_number);
}

// The descriptor that a name such as /dev/stdout, /dev/fd/N or
// /proc/self/fd/N stands for, or -1 for any other name.
int DescriptorOfName(std::string_view path) {
  if (path == "/dev/stdin") return STDIN_FILENO;
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  char own[32];
  std::snprintf(own, sizeof own, "/proc/%ld/fd/", static_cast<long>(::getpid()));
  for (const std::string_view prefix :
       {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (!path.starts_with(prefix)) continue;
    const std::string_view digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 9) return -1;
    int fd = 0;
    for (const char digit : digits) {
      if (digit < '0' || digit > '9') return -1;
      fd = fd * 10 + (digit - '0');
    }
    return fd;
  }
  return -1;
}

// The file that path names once the symbolic links of its last component are
// followed, as open(2) follows them to create a file: also where the last
// link leads nowhere yet. Returns false with errno set when that cannot be
// told.
bool FollowLinks(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops <= 40; ++hops) {  // the kernel's limit
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t size = ::readlink(target.c_str(), link, sizeof link);
    if (size < 0) return false;
    if (size == 0 || static_cast<std::size_t>(size) == sizeof link) {
      errno = size == 0 ? ENOENT : ENAMETOOLONG;
      return false;
    }
    std::string next(link, static_cast<std::size_t>(size));
    const std::size_t slash = target.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next.insert(0, target, 0, slash + 1);
    target = std::move(next);
  }
  errno = ELOOP;
  return false;
}

// Makes pattern, for mkostemp, a name beside final_path that fits its
// directory's limit: a name near the limit gives up its end, the temporary
// name having only to be unique. Returns false with errno set when
// final_path's own name is past the limit.
bool TemporaryPattern(const std::string& final_path, std::string& pattern) {
  constexpr std::string_view kSuffix = ".XXXXXX";
  const std::size_t slash = final_path.rfind('/');
  const std::size_t base_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string directory = base_at == 0 ? "." : final_path.substr(0, base_at);
  long name_max = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const std::size_t limit = static_cast<std::size_t>(name_max);
  if (final_path.size() - base_at > limit) {
    errno = ENAMETOOLONG;
    return false;
  }
  const std::size_t room = limit > kSuffix.size() ? limit - kSuffix.size() : 1;
  const std::size_t base_size = std::min(final_path.size() - base_at, room);
  pattern = final_path.substr(0, base_at + base_size) + std::string(kSuffix);
  return true;
}

}  // namespace

OutputTarget::OutputTarget() : buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

OutputTarget::~OutputTarget() {
  RemoveTemporary();
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
}

void OutputTarget::RemoveTemporary() {
  if (temp_path_.empty()) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_path_.c_str());
  path_pending.store(false);
  temp_path_.clear();
}

bool OutputTarget::Fail(std::FILE* err, const char* what, int error) {
  std::fprintf(err, "skyl: %s %s: %s\n", what, text::ShownInMessage(name_).c_str(),
               std::strerror(error));
  RemoveTemporary();
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
  return false;
}

bool OutputTarget::Open(std::optional<std::string_view> path, std::FILE* err) {
  // Past a file-size limit a write then fails with EFBIG, and the run ends
  // as on any write error, its temporary file removed.
  ::signal(SIGXFSZ, SIG_IGN);
  if (!path.has_value()) {
    name_ = "standard output";
    // Closed at start, it stands on /dev/null: the data would vanish.
    if (ClosedAtStart(STDOUT_FILENO)) return Fail(err, "write error on", EBADF);
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (path->empty()) {
    name_ = "''";
    return Fail(err, "cannot create", ENOENT);
  }
  name_ = std::string(*path);
  // One of the process's descriptors is written through, after what it
  // holds: replacing the file behind it would lose what the caller wrote
  // there before and after this run.
  const int named = DescriptorOfName(name_);
  if (named >= 0) {
    if (ClosedAtStart(named) || ::fcntl(named, F_GETFD) == -1) {
      return Fail(err, "cannot open", EBADF);
    }
    fd_ = named;
    return true;
  }
  struct stat info;
  const bool exists = ::stat(name_.c_str(), &info) == 0;
  if (exists) {
    const FileId id{info.st_dev, info.st_ino, true};
    for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
      if (!ClosedAtStart(standard) && SameFile(id, FileIdOfDescriptor(standard))) {
        fd_ = standard;
        return true;
      }
    }
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A terminal, a pipe or a device: there is nothing to replace.
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
    owns_fd_ = fd_ >= 0;
    return fd_ >= 0 || Fail(err, "cannot open", errno);
  }
  // Through a symbolic link, the file it names is replaced (or made), not
  // the link.
  std::string target;
  if (!FollowLinks(name_, target)) return Fail(err, "cannot create", errno);
  // Refused as the shell's '>' refuses it: a file that the caller may not
  // write (root may write any) is not replaced either.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    return Fail(err, "cannot create", errno);
  }
  std::string temporary;
  if (!TemporaryPattern(target, temporary)) return Fail(err, "cannot create", errno);
  final_path_ = target;
  CatchEndingSignals(RemoveTemporaryAndDie);
  // No ending signal between the file's creation and its name's publication
  // (the workers start later).
  const sigset_t ending = EndingSignals();
  sigset_t before;
  ::pthread_sigmask(SIG_BLOCK, &ending, &before);
  fd_ = ::mkostemp(temporary.data(), O_CLOEXEC);
  const int error = errno;
  if (fd_ >= 0) {
    temp_path_ = std::move(temporary);  // no allocation while the signals wait
    if (temp_path_.size() < sizeof pending_path) {
      std::memcpy(pending_path, temp_path_.c_str(), temp_path_.size() + 1);
      path_pending.store(true);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fd_ < 0) return Fail(err, "cannot create", error);
  // mkostemp makes the file private to its maker; give it the owner, group
  // and mode that the replaced file had, or the mode that a new file would
  // get. Only root may give a file to another owner, and a user may give it
  // only a group of their own: where that is not allowed, it stays the
  // caller's.
  if (exists && ::fchown(fd_, info.st_uid, info.st_gid) != 0) {
    if (errno != EPERM) return Fail(err, "cannot create", errno);
    if (::fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0 && errno != EPERM) {
      return Fail(err, "cannot create", errno);
    }
  }
  mode_t mode = 0;
  if (exists) {
    mode = info.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) return Fail(err, "cannot create", errno);
  return true;
}

void OutputTarget::WriteOut(std::string_view bytes) {
  if (write_error_ != 0) return;
  // What the process put in stdio's buffer for the same descriptor comes
  // first; a failure there is the console's, told at its end.
  if (fd_ == STDOUT_FILENO) std::fflush(stdout);
  if (fd_ == STDERR_FILENO) std::fflush(stderr);
  if (!WriteAll(fd_, bytes)) write_error_ = errno;
}

void OutputTarget::Flush() {
  if (used_ != 0) WriteOut({buffer_.get(), used_});
  used_ = 0;
}

void OutputTarget::Write(std::string_view bytes) {
  if (kBufferSize - used_ < bytes.size()) Flush();
  if (bytes.size() >= kBufferSize) {
    WriteOut(bytes);
    return;
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutputTarget::Abandon() {
  if (temp_path_.empty() && fd_ >= 0) Flush();
}

bool OutputTarget::Finish(std::FILE* err) {
  Flush();
  if (write_error_ != 0) return Fail(err, "write error on", write_error_);
  if (temp_path_.empty()) {
    // The process's own descriptors stay open (standard output for the
    // console's own checks); a device opened here is closed, and its close
    // can report a late failure.
    if (owns_fd_) {
      const int closed = ::close(fd_);
      fd_ = -1;
      owns_fd_ = false;
      if (closed != 0) return Fail(err, "write error on", errno);
    }
    fd_ = -1;
    return true;
  }
  if (::fsync(fd_) != 0) return Fail(err, "write error on", errno);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) return Fail(err, "write error on", errno);
  if (::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
    return Fail(err, "cannot replace", errno);
  }
  // A signal from here on finds no temporary file to remove.
  path_pending.store(false);
  temp_path_.clear();
  return true;
}

}  // namespace skyl::files
