#include "driver/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "files/file_output.h"
#include "files/output_target.h"
#include "files/standard_descriptors.h"

namespace skyl::driver {

namespace {

int first_write_error = 0;  // errno of the first failed write to descriptor 1

// A short count marks the stream as failed; the first failure's errno is kept.
ssize_t WriteToDescriptorOne(void*, const char* bytes, size_t size) {
  int error = 0;
  const std::size_t done = files::WriteAllCounted(STDOUT_FILENO, {bytes, size}, error);
  if (error != 0 && first_write_error == 0) first_write_error = error;
  return static_cast<ssize_t>(done);
}

// Static, so that console text needs no allocation, even when memory runs out.
char console_buffer[BUFSIZ];

}  // namespace

bool OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    files::MarkClosedAtStart(fd);
    // The lowest free number is fd itself, the ones below being open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      std::fprintf(stderr, "skyl: unable to open /dev/null: %s\n", std::strerror(errno));
      return false;
    }
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return true;
}

void WatchStandardOutput() {
  const cookie_io_functions_t functions{nullptr, WriteToDescriptorOne, nullptr, nullptr};
  std::FILE* watched = ::fopencookie(nullptr, "w", functions);
  if (watched == nullptr) return;
  ::setvbuf(watched, console_buffer, ::isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF,
            sizeof console_buffer);
  // glibc's stdout is an ordinary variable, meant to be set like this.
  stdout = watched;
}

int FinishStandardOutput(int status) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  int error = first_write_error;
  if (error == 0 && !flushed) error = errno;
  bool failed = !flushed || std::ferror(stdout) != 0 || first_write_error != 0;
  // A file system may report a failed write only when the file is closed.
  if (!failed && ::close(STDOUT_FILENO) != 0 && errno != EBADF) {
    failed = true;
    error = errno;
  }
  if (!failed) return status;
  if (error != 0) {
    std::fprintf(stderr, "skyl: write error on standard output: %s\n", std::strerror(error));
  } else {
    std::fputs("skyl: write error on standard output\n", stderr);
  }
  return status == 0 ? 1 : status;
}

int PrintHelp(std::string_view text, std::FILE* err) {
  files::OutputTarget out;
  if (!out.Open(std::nullopt, err)) return 1;
  out.Write(text);
  return out.Finish(err) ? 0 : 1;
}

}  // namespace skyl::driver
