// Where a data command's output goes: standard output, or a file that is
// replaced whole. A file is written to a temporary file beside it, flushed to
// the disk, and renamed over it only when every byte is written, so that a
// failed run leaves the file as it was; every signal that ends the process
// from outside (files/ending_signals.h) removes the temporary file before the
// process dies of it, and SIGXFSZ is ignored, so that
// a file-size limit is a write error. A name of one of the process's
// descriptors (/dev/stdout, /dev/fd/3, the file that standard output or
// standard error is) is written through that descriptor, after what it holds
// already. Every write, flush and close is checked. Not thread-safe, and one
// target with a temporary file at a time.
#ifndef SKYL_FILES_OUTPUT_TARGET_H_
#define SKYL_FILES_OUTPUT_TARGET_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace skyl::files {

class OutputTarget {
 public:
  OutputTarget();
  // Removes the temporary file of a target that was not finished.
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Opens standard output (no path) or the temporary file for path. A path
  // that names a descriptor, or something other than a regular file (a
  // device, a pipe), is written in place; a file that the caller may not
  // write is refused, as the shell's '>' refuses it. Returns false after
  // printing the reason to err.
  bool Open(std::optional<std::string_view> path, std::FILE* err);

  // Buffers bytes; a write error is remembered and reported by Finish.
  void Write(std::string_view bytes);

  // Writes what is buffered, then for a file flushes, closes and renames it
  // into place. Returns false after printing the reason to err; the
  // temporary file is then gone.
  bool Finish(std::FILE* err);

  // For a run that failed part-way: a stream (standard output, a device)
  // gets what is buffered, so that it holds all that the run made, as far as
  // it can be written; a file is left as it was.
  void Abandon();

  // The name given to Open, or "standard output".
  const std::string& name() const { return name_; }

 private:
  void WriteOut(std::string_view bytes);
  void Flush();
  void RemoveTemporary();
  bool Fail(std::FILE* err, const char* what, int error);

  static constexpr std::size_t kBufferSize = 1 << 16;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int fd_ = -1;
  bool owns_fd_ = false;  // whether Finish closes fd_
  int write_error_ = 0;   // errno of the first failed write
  std::string name_;
  std::string final_path_;  // where the temporary file goes; empty if none
  std::string temp_path_;
};

}  // namespace skyl::files

#endif  // SKYL_FILES_OUTPUT_TARGET_H_
