// Bounded line reading for the chart and datafile readers: each read yields one
// line, or one piece of a line that is longer than the reader's limit, as a
// text-mode stream with a fixed-size line buffer would. Works on a file or on
// an in-memory buffer; memory use stays fixed whatever the input holds.
#ifndef SKYL_DRIVER_LINE_READER_H_
#define SKYL_DRIVER_LINE_READER_H_

#include <cstddef>
#include <string_view>

namespace skyl::driver {

struct LineReader {
  static constexpr std::size_t kBufferSize = 64 * 1024;
  int Fd = -1;         // the file read, or -1 for an in-memory buffer
  int Error = 0;       // errno of a failed read; reading has stopped
  bool AtEnd = false;  // nothing more comes from the source
  const char* Data = nullptr;
  std::size_t Begin = 0;      // first unread byte of Data
  std::size_t End = 0;        // one past the last byte held in Data
  char Storage[kBufferSize];  // Data for a file
};

// Prepares reader to read the bytes of text, which must outlive it.
void OpenTextLines(LineReader& reader, std::string_view text);
// Prepares reader to read the file open on fd; the caller keeps and closes fd.
void OpenFileLines(LineReader& reader, int fd);

// Reads the next piece of at most limit - 1 characters (limit is the size of
// the line buffer, 2 to 1024). A carriage return right before a line feed is
// dropped first; a line feed ends the piece and is not part of piece. A NUL
// ends the piece's text. Returns false at the end of the input or when a read
// fails (reader.Error is then set).
bool ReadLinePiece(LineReader& reader, std::size_t limit, std::string_view& piece);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_LINE_READER_H_
