// Bounded line reading for the chart and datafile readers: each read yields one
// line, or one piece of a line that is longer than the reader's limit, as a
// text-mode stream with a fixed-size line buffer would. Works on a file or on
// an in-memory buffer; memory use stays fixed whatever the input holds.
#ifndef SKYL_TEXT_LINE_READER_H_
#define SKYL_TEXT_LINE_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skyl::text {

struct LineReader {
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int Fd = -1;         // the file read, or -1 for an in-memory buffer
  int Error = 0;       // errno of a failed read; reading has stopped
  bool AtEnd = false;  // nothing more comes from the source
  const char* Data = nullptr;
  std::size_t Begin = 0;  // first unread byte of Data
  std::size_t End = 0;    // one past the last byte held in Data
  // Line feeds and NULs among the 64 bytes of Data from MaskBase, one bit
  // each, so that short lines are found without a scan of their own.
  std::size_t MaskBase = 0;
  std::uint64_t Mask = 0;
  bool MaskValid = false;
  char Storage[kBufferSize];  // Data for a file
};

// Prepares reader to read the bytes of text, which must outlive it.
void OpenTextLines(LineReader& reader, std::string_view text);
// Prepares reader to read the file open on fd; the caller keeps and closes fd.
void OpenFileLines(LineReader& reader, int fd);

// Bit i set where bytes[i] is a line feed or a NUL, for the 64 bytes at bytes.
std::uint64_t LineEndMask(const char* bytes);

// ReadLinePiece for every case; the inline part only takes short lines.
bool ReadLinePieceSlowly(LineReader& reader, std::size_t limit, std::string_view& piece);

// Reads the next piece of at most limit - 1 characters (limit is the size of
// the line buffer, 2 to 1024). A carriage return right before a line feed is
// dropped first; a line feed ends the piece and is not part of piece. A NUL
// ends the piece's text. Returns false at the end of the input or when a read
// fails (reader.Error is then set).
[[gnu::always_inline]] inline bool ReadLinePiece(LineReader& reader, std::size_t limit,
                                                 std::string_view& piece) {
  // A short line that ends within 64 bytes whose line ends are known, with
  // enough bytes held that no refill is due, is taken here.
  const std::size_t held = reader.End - reader.Begin;
  if ((held < limit + 1 && !reader.AtEnd) || reader.Error != 0) {
    return ReadLinePieceSlowly(reader, limit, piece);
  }
  std::uint64_t ahead = 0;
  if (reader.MaskValid && reader.Begin - reader.MaskBase < 64) {
    ahead = reader.Mask >> (reader.Begin - reader.MaskBase);
  }
  const char* start = reader.Data + reader.Begin;
  if (ahead == 0 && held >= 64) {
    reader.MaskBase = reader.Begin;
    reader.Mask = ahead = LineEndMask(start);
    reader.MaskValid = true;
  }
  if (ahead == 0) return ReadLinePieceSlowly(reader, limit, piece);
  const std::size_t at = static_cast<std::size_t>(std::countr_zero(ahead));
  const std::size_t text = (at > 0 && start[at - 1] == '\r') ? at - 1 : at;
  if (start[at] != '\n' || text + 2 > limit) return ReadLinePieceSlowly(reader, limit, piece);
  reader.Begin += at + 1;
  piece = std::string_view(start, text);
  return true;
}

}  // namespace skyl::text

#endif  // SKYL_TEXT_LINE_READER_H_
