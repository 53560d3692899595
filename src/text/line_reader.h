// Bounded line reading for the chart and datafile readers: each read yields one
// line, or one piece of a line that is longer than the reader's limit, as a
// text-mode stream with a fixed-size line buffer would. A LineCursor walks
// bytes held in memory and is small; a FileLineReader reads a file through a
// 64 KiB buffer of its own. Memory use stays fixed whatever the input holds.
// Neither is thread-safe; each may be used by one thread at a time.
#ifndef SKYL_TEXT_LINE_READER_H_
#define SKYL_TEXT_LINE_READER_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skyl::text {

// The line pieces of bytes in memory, which must outlive the cursor.
struct LineCursor {
  const char* Data = nullptr;
  std::size_t Begin = 0;  // first unread byte of Data
  std::size_t End = 0;    // one past the last byte of Data
  // Line feeds and NULs among the 64 bytes of Data from MaskBase, one bit
  // each, so that short lines are found without a scan of their own.
  std::size_t MaskBase = 0;
  std::uint64_t Mask = 0;
  bool MaskValid = false;
};

// Puts cursor at the start of text.
void OpenTextLines(LineCursor& cursor, std::string_view text);

// The line pieces of a file, read through a buffer that the reader holds.
struct FileLineReader {
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int Fd = -1;
  int Error = 0;       // errno of a failed read; reading has stopped
  bool AtEnd = false;  // nothing more comes from the file
  LineCursor Lines;    // over Storage
  char Storage[kBufferSize];
};

// Prepares reader to read the file open on fd; the caller keeps and closes fd.
void OpenFileLines(FileLineReader& reader, int fd);

// Bit i set where bytes[i] is a line feed or a NUL, for the 64 bytes at bytes.
std::uint64_t LineEndMask(const char* bytes);

// The piece at the cursor, for every case, when the bytes after Begin are all
// there are or enough for a piece and its line end (limit + 1 of them).
bool TakeLinePiece(LineCursor& cursor, std::size_t limit, std::string_view& piece);
// ReadLinePiece of a file for every case; the inline part only takes short
// lines.
bool ReadFilePieceSlowly(FileLineReader& reader, std::size_t limit, std::string_view& piece);

// A short line that ends within 64 bytes whose line ends are known: taken
// here when it is, else false and the cursor as it was. Only with enough
// bytes held that no refill is due.
[[gnu::always_inline]] inline bool TakeShortLine(LineCursor& cursor, std::size_t limit,
                                                 std::string_view& piece) {
  const std::size_t held = cursor.End - cursor.Begin;
  std::uint64_t ahead = 0;
  if (cursor.MaskValid && cursor.Begin - cursor.MaskBase < 64) {
    ahead = cursor.Mask >> (cursor.Begin - cursor.MaskBase);
  }
  const char* start = cursor.Data + cursor.Begin;
  if (ahead == 0 && held >= 64) {
    cursor.MaskBase = cursor.Begin;
    cursor.Mask = ahead = LineEndMask(start);
    cursor.MaskValid = true;
  }
  if (ahead == 0) return false;
  const std::size_t at = static_cast<std::size_t>(std::countr_zero(ahead));
  const std::size_t text = (at > 0 && start[at - 1] == '\r') ? at - 1 : at;
  if (start[at] != '\n' || text + 2 > limit) return false;
  cursor.Begin += at + 1;
  piece = std::string_view(start, text);
  return true;
}

// Reads the next piece of at most limit - 1 characters (limit is the size of
// the line buffer, 2 to 1024). A carriage return right before a line feed is
// dropped first; a line feed ends the piece and is not part of piece. A NUL
// ends the piece's text. Returns false at the end of the input.
[[gnu::always_inline]] inline bool ReadLinePiece(LineCursor& cursor, std::size_t limit,
                                                 std::string_view& piece) {
  return TakeShortLine(cursor, limit, piece) || TakeLinePiece(cursor, limit, piece);
}

// The same for a file; false also when a read fails (reader.Error is then
// set).
[[gnu::always_inline]] inline bool ReadLinePiece(FileLineReader& reader, std::size_t limit,
                                                 std::string_view& piece) {
  const std::size_t held = reader.Lines.End - reader.Lines.Begin;
  if ((held >= limit + 1 || reader.AtEnd) && reader.Error == 0 &&
      TakeShortLine(reader.Lines, limit, piece)) {
    return true;
  }
  return ReadFilePieceSlowly(reader, limit, piece);
}

}  // namespace skyl::text

#endif  // SKYL_TEXT_LINE_READER_H_
