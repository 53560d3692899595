#include "driver/output_target.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/file_output.h"

namespace skyl::driver {

OutputTarget::OutputTarget() : buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

OutputTarget::~OutputTarget() {
  if (!temp_path_.empty()) {
    ::close(fd_);
    ::unlink(temp_path_.c_str());
  }
}

bool OutputTarget::Fail(std::FILE* err, const char* what, int error) {
  std::fprintf(err, "skyl: %s %s: %s\n", what, name_.c_str(), std::strerror(error));
  if (!temp_path_.empty()) {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
  fd_ = -1;
  return false;
}

bool OutputTarget::Open(std::optional<std::string_view> path, std::FILE* err) {
  if (!path.has_value()) {
    name_ = "standard output";
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (path->empty()) {
    name_ = "''";
    return Fail(err, "cannot create", ENOENT);
  }
  name_ = std::string(*path);
  struct stat info;
  const bool exists = ::stat(name_.c_str(), &info) == 0;
  if (exists && !S_ISREG(info.st_mode)) {
    // /dev/stdout, a terminal or a pipe: there is nothing to replace.
    fd_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
    return fd_ >= 0 || Fail(err, "cannot open", errno);
  }
  // Through a symbolic link, the file it names is replaced, not the link.
  final_path_ = name_;
  if (exists) {
    char resolved[PATH_MAX];
    if (::realpath(name_.c_str(), resolved) != nullptr) final_path_ = resolved;
  }
  temp_path_ = final_path_ + ".XXXXXX";
  fd_ = ::mkostemp(temp_path_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    temp_path_.clear();
    return Fail(err, "cannot create", error);
  }
  // mkostemp makes the file private; give it the mode that the replaced
  // file had, or that a new file would get.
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

void OutputTarget::Flush() {
  if (used_ != 0 && write_error_ == 0 && !text::WriteAll(fd_, {buffer_.get(), used_})) {
    write_error_ = errno;
  }
  used_ = 0;
}

void OutputTarget::Write(std::string_view bytes) {
  if (kBufferSize - used_ < bytes.size()) Flush();
  if (bytes.size() >= kBufferSize) {
    if (write_error_ == 0 && !text::WriteAll(fd_, bytes)) write_error_ = errno;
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
    // Standard output stays open for the console's own checks; a device
    // opened here is closed, and its close can report a late failure.
    if (fd_ != STDOUT_FILENO && ::close(fd_) != 0) {
      fd_ = -1;
      return Fail(err, "write error on", errno);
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
  temp_path_.clear();
  return true;
}

}  // namespace skyl::driver
