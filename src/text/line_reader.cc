#include "text/line_reader.h"

#include <bit>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skyl::text {

void OpenTextLines(LineCursor& cursor, std::string_view text) {
  cursor.Data = text.data();
  cursor.Begin = 0;
  cursor.End = text.size();
  cursor.MaskValid = false;
}

void OpenFileLines(FileLineReader& reader, int fd) {
  reader.Fd = fd;
  reader.Error = 0;
  reader.AtEnd = false;
  reader.Lines = {reader.Storage, 0, 0, 0, 0, false};
}

namespace {

// Makes at least want bytes available unless the file ends first.
void Refill(FileLineReader& reader, std::size_t want) {
  LineCursor& lines = reader.Lines;
  lines.MaskValid = false;  // the bytes move
  const std::size_t held = lines.End - lines.Begin;
  std::memmove(reader.Storage, reader.Storage + lines.Begin, held);
  lines.Begin = 0;
  lines.End = held;
  while (!reader.AtEnd && lines.End - lines.Begin < want) {
    const ssize_t got =
        ::read(reader.Fd, reader.Storage + lines.End, FileLineReader::kBufferSize - lines.End);
    if (got > 0) {
      lines.End += static_cast<std::size_t>(got);
    } else if (got == 0) {
      reader.AtEnd = true;
    } else if (errno != EINTR) {
      reader.Error = errno;
      reader.AtEnd = true;
    }
  }
}

struct LineEndScan {
  std::size_t LineFeed;  // position of the first line feed, or size
  std::size_t Nul;       // position of the first NUL before it, or size
};

// Finds the first line feed in the size bytes at start and the first NUL
// before it, sixteen bytes at a time where the machine can.
LineEndScan ScanLineEnd(const char* start, std::size_t size) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  for (; at + 16 <= size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start + at));
    const unsigned feeds =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feed)));
    const unsigned nuls = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, nul)));
    if ((feeds | nuls) != 0) {
      at += static_cast<std::size_t>(std::countr_zero(feeds | nuls));
      break;
    }
  }
#endif
  for (; at < size; ++at) {
    if (start[at] == '\n') return {at, size};
    if (start[at] == '\0') break;
  }
  if (at == size) return {size, size};
  // A NUL came first: the piece's text ends there, but the piece itself
  // still ends at the line feed.
  const void* feed = std::memchr(start + at, '\n', size - at);
  const std::size_t line_feed_at =
      feed == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(feed) - start);
  return {line_feed_at, at};
}

}  // namespace

// Bit i set where bytes[i] is a line feed or a NUL, for 64 bytes.
std::uint64_t LineEndMask(const char* bytes) {
  std::uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  for (int part = 0; part < 4; ++part) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(b, line_feed), _mm_cmpeq_epi8(b, nul));
    mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits)))
            << (16 * part);
  }
#else
  for (int i = 0; i < 64; ++i) {
    if (bytes[i] == '\n' || bytes[i] == '\0') mask |= std::uint64_t{1} << i;
  }
#endif
  return mask;
}

bool ReadFilePieceSlowly(FileLineReader& reader, std::size_t limit, std::string_view& piece) {
  // One byte more than a piece can hold shows whether a line feed (possibly
  // after a carriage return) ends the line right at the limit.
  const std::size_t want = limit + 1;
  if (!reader.AtEnd && reader.Lines.End - reader.Lines.Begin < want) Refill(reader, want);
  if (reader.Error != 0) return false;
  return TakeLinePiece(reader.Lines, limit, piece);
}

bool TakeLinePiece(LineCursor& cursor, std::size_t limit, std::string_view& piece) {
  const std::size_t max_text = limit - 1;
  const std::size_t held = cursor.End - cursor.Begin;
  if (held == 0) return false;

  const char* start = cursor.Data + cursor.Begin;

  const std::size_t window = held < max_text + 2 ? held : max_text + 2;
  const LineEndScan scan = ScanLineEnd(start, window);
  const std::size_t at = scan.LineFeed;
  const std::size_t nul = scan.Nul;
  std::size_t length;
  std::size_t consumed;
  if (at < window) {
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
  cursor.Begin += consumed;
  if (nul < length) length = nul;
  piece = std::string_view(start, length);
  return true;
}

}  // namespace skyl::text
