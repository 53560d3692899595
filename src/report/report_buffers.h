// Output buffers of the report writer: the sink that the report goes to, the
// growing text of one sign group, and the fixed-size line ends and moves that
// let an entry line be written without a length-dependent copy. Not
// thread-safe; one set per report.
#ifndef SKYL_REPORT_REPORT_BUFFERS_H_
#define SKYL_REPORT_REPORT_BUFFERS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::report {

// Where report text goes: a file, in large writes, or a string. Short texts
// are gathered in a buffer; long ones go out as they are.
class Sink {
 public:
  // Appends to *text when text is not null, else writes to fd.
  Sink(std::string* text, int fd) : text_(text), fd_(fd) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  // For a sink made before its file was opened.
  void SetDescriptor(int fd) { fd_ = fd; }

  void Put(std::string_view bytes);
  // Puts a long run of bytes without copying it through the buffer.
  void PutLarge(std::string_view bytes);
  void Flush();
  // Whether a write to the file has failed; later writes are dropped.
  bool failed() const { return failed_; }

 private:
  void Write(std::string_view bytes);

  static constexpr std::size_t kBufferSize = 1 << 16;
  std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t used_ = 0;
  std::string* text_;
  int fd_;
  bool failed_ = false;
};

// The end of an entry line after the name: the bracketed annotation, if any,
// and the newline, in the first Length bytes of Text.
struct LineEnd {
  char Text[32];
  std::size_t Length;
};

// The line ends of every degree that fits in a byte, direct and retrograde,
// made once.
class LineEndTable {
 public:
  explicit LineEndTable(LineEnd (*make)(std::int32_t degree, bool retrograde));
  const LineEnd& operator()(std::int8_t degree, bool retrograde) const {
    return ends_[retrograde ? 1 : 0][degree + 128];
  }

 private:
  LineEnd ends_[2][256];
};

// A growing run of text in blocks that never move, appended to with
// fixed-size moves: it always has kLineRoom writable bytes past its end.
class GroupText {
 public:
  static constexpr std::size_t kLineRoom = 128;

  // Returns the end of the text, where kLineRoom bytes may be written; moves
  // to a fresh block first when the current one has less room than that.
  char* ReserveLine() {
    if (filled_.size() == blocks_.size() || kBlockSize - used_ < kLineRoom) NextBlock();
    return blocks_[filled_.size()].get() + used_;
  }
  // Adds to the text the first bytes written at ReserveLine().
  void CommitLine(std::size_t bytes) { used_ += bytes; }
  bool Empty() const { return filled_.empty() && used_ == 0; }

  // Allocates now the blocks of a text of up to bytes, so that appending it
  // allocates nothing.
  void Reserve(std::size_t bytes);

  // Puts the text and empties it, keeping its blocks for reuse.
  void PutAndClear(Sink& sink);

 private:
  void NextBlock();

  static constexpr std::size_t kBlockSize = 1 << 18;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> filled_;  // bytes of each full block; the next one is current
  std::size_t used_ = 0;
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
