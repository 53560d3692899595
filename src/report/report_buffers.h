// Output side of the report writer: where the report's bytes go (a file or a
// string), and the fixed-size line ends and moves that let an entry line be
// written without a length-dependent copy. An Output is used from one thread;
// a LineEndTable, once made, may be read from any.
#ifndef SKYL_REPORT_REPORT_BUFFERS_H_
#define SKYL_REPORT_REPORT_BUFFERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "report/report_text.h"

namespace skyl::report {

// Where report text goes: a file, or the end of a string.
class Output {
 public:
  // Appends to *text when text is not null, else writes to fd.
  Output(std::string* text, int fd) : text_(text), fd_(fd) {}

  // Makes room for bytes more, so that writing them cannot fail for lack of
  // memory. Throws std::bad_alloc.
  void Reserve(std::size_t bytes);
  // Sends later writes to fd.
  void SetDescriptor(int fd) { fd_ = fd; }
  // Writes bytes; once a write to the file has failed, later ones are dropped.
  void Write(std::string_view bytes);
  // Whether a write to the file has failed, and its errno.
  bool failed() const { return failed_; }
  int error() const { return error_; }

 private:
  std::string* text_;
  int fd_;
  bool failed_ = false;
  int error_ = 0;
};

// The line ends of every degree that fits in a byte, direct and retrograde,
// made once, and make itself for the other degrees.
class LineEndTable {
 public:
  using Maker = LineEnd (*)(std::int32_t degree, bool retrograde);
  explicit LineEndTable(Maker make);
  const LineEnd& operator()(std::int8_t degree, bool retrograde) const {
    return ends_[retrograde ? 1 : 0][degree + 128];
  }
  LineEnd Make(std::int32_t degree, bool retrograde) const { return make_(degree, retrograde); }
  // Bytes of the line end of any degree.
  std::size_t Length(std::int32_t degree, bool retrograde) const {
    if (degree >= INT8_MIN && degree <= INT8_MAX) {
      return (*this)(static_cast<std::int8_t>(degree), retrograde).Length;
    }
    return make_(degree, retrograde).Length;
  }

 private:
  Maker make_;
  LineEnd ends_[2][256];
};

// Copies kBytes, a multiple of 16, in 16-byte moves: a plain copy of this
// size may become a string instruction that costs more than the copy.
template <std::size_t kBytes>
void CopyInBlocks(char* to, const char* from) {
  static_assert(kBytes % 16 == 0);
  for (std::size_t i = 0; i < kBytes; i += 16) {
    char block[16];
    std::memcpy(block, from + i, 16);
    std::memcpy(to + i, block, 16);
  }
}

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_BUFFERS_H_
