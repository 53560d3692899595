#include "driver/line_reader.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace skyl::driver {

void OpenTextLines(LineReader& reader, std::string_view text) {
  reader.Fd = -1;
  reader.Error = 0;
  reader.AtEnd = true;
  reader.Data = text.data();
  reader.Begin = 0;
  reader.End = text.size();
}

void OpenFileLines(LineReader& reader, int fd) {
  reader.Fd = fd;
  reader.Error = 0;
  reader.AtEnd = false;
  reader.Data = reader.Storage;
  reader.Begin = 0;
  reader.End = 0;
}

namespace {

// Makes at least want bytes available unless the source ends first.
void Fill(LineReader& reader, std::size_t want) {
  if (reader.AtEnd || reader.End - reader.Begin >= want) return;
  const std::size_t held = reader.End - reader.Begin;
  std::memmove(reader.Storage, reader.Storage + reader.Begin, held);
  reader.Begin = 0;
  reader.End = held;
  while (!reader.AtEnd && reader.End - reader.Begin < want) {
    const ssize_t got =
        ::read(reader.Fd, reader.Storage + reader.End, LineReader::kBufferSize - reader.End);
    if (got > 0) {
      reader.End += static_cast<std::size_t>(got);
    } else if (got == 0) {
      reader.AtEnd = true;
    } else if (errno != EINTR) {
      reader.Error = errno;
      reader.AtEnd = true;
    }
  }
}

}  // namespace

bool ReadLinePiece(LineReader& reader, std::size_t limit, std::string_view& piece) {
  const std::size_t max_text = limit - 1;
  // One byte more than a piece can hold shows whether a line feed (possibly
  // after a carriage return) ends the line right at the limit.
  Fill(reader, max_text + 2);
  if (reader.Error != 0) return false;
  const std::size_t held = reader.End - reader.Begin;
  if (held == 0) return false;

  const char* start = reader.Data + reader.Begin;
  const std::size_t window = held < max_text + 2 ? held : max_text + 2;
  const void* found = std::memchr(start, '\n', window);
  std::size_t length;
  std::size_t consumed;
  if (found != nullptr) {
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - start);
    const std::size_t text = (at > 0 && start[at - 1] == '\r') ? at - 1 : at;
    if (text + 1 <= max_text) {
      length = text;
      consumed = at + 1;
    } else {
      // The line's text fills the piece; its line end comes as the next piece.
      length = max_text;
      consumed = max_text;
    }
  } else {
    length = held < max_text ? held : max_text;
    consumed = length;
  }
  reader.Begin += consumed;

  const void* nul = std::memchr(start, '\0', length);
  if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
  piece = std::string_view(start, length);
  return true;
}

}  // namespace skyl::driver
