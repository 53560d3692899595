// Shared by the fuzz targets: a check that stops the fuzzer with a message,
// and small reference models of the rules that the readers follow, written
// as plainly as possible so that the fast code can be compared with them.
#ifndef SKYL_FUZZ_FUZZ_REFERENCE_H_
#define SKYL_FUZZ_FUZZ_REFERENCE_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/person.h"

namespace skyl::fuzz {

// Unlike assert(), stays on in optimised builds; an abort is a finding.
#define SKYL_FUZZ_CHECK(condition, ...)                                                  \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                 \
      std::fprintf(stderr, "\n");                                                        \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// A text with unprintable bytes escaped, for messages.
inline std::string Shown(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  return out;
}

// The lines that a text-mode stream gives when read with a buffer of limit
// bytes: each CR LF becomes LF, then each read takes up to limit - 1
// characters, stopping after a line feed; a NUL ends what the read gives.
inline std::vector<std::string> TextModePieces(std::string_view raw, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t length = 0;
    bool line_end = false;
    while (at + length < text.size() && length < limit - 1 && !line_end) {
      line_end = text[at + length] == '\n';
      ++length;
    }
    std::string piece = text.substr(at, length);
    at += length;
    if (line_end) piece.pop_back();
    pieces.push_back(piece.substr(0, piece.find('\0')));
  }
  return pieces;
}

// Letters a to z folded to capitals, every other byte left alone.
inline std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Where needle first occurs in text, letter case aside, or npos.
inline std::size_t ReferenceFind(std::string_view text, std::string_view needle) {
  return Folded(text).find(Folded(needle));
}

inline int ReferenceFindKeyword(std::string_view text, std::span<const std::string_view> table) {
  const std::string folded = Folded(text);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (folded.find(Folded(table[i])) != std::string::npos) return static_cast<int>(i);
  }
  return -1;
}

// atoi over the (at most two) characters of line from column on.
inline std::int32_t ReferenceNumber(std::string_view line, std::size_t column) {
  std::string field = column < line.size() ? std::string(line.substr(column, 2)) : std::string();
  return static_cast<std::int32_t>(std::atoi(field.c_str()));
}

inline char ReferenceColumn(std::string_view line, std::size_t column) {
  return column < line.size() ? line[column] : '\0';
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
inline bool IsWellFormedUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::uint32_t value;
    std::size_t length;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      value = (value << 6) | (c & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    i += length;
  }
  return true;
}

// The checks every record must pass, whoever made it: a terminated name and
// entries that are either empty or hold a sign code of 1 to 12, two-character
// numbers and a 0 or 1 retrograde flag.
inline void CheckRecordShape(const chart::PersonRecord& person) {
  SKYL_FUZZ_CHECK(std::memchr(person.PersonName, '\0', sizeof person.PersonName) != nullptr,
                  "PersonName not terminated within its %zu bytes", sizeof person.PersonName);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& e = person.Planets[p];
    if (e.SignCode == 0) {
      SKYL_FUZZ_CHECK(e.Degree == 0 && e.Minute == 0 && e.Retrograde == 0,
                      "planet %d has no sign but a position", p);
      continue;
    }
    SKYL_FUZZ_CHECK(e.SignCode >= 1 && e.SignCode <= chart::SignCount, "planet %d sign code %d", p,
                    e.SignCode);
    SKYL_FUZZ_CHECK(e.Degree >= -9 && e.Degree <= 99 && e.Minute >= -9 && e.Minute <= 99,
                    "planet %d degree %d minute %d", p, e.Degree, e.Minute);
    SKYL_FUZZ_CHECK(e.Retrograde == 0 || e.Retrograde == 1, "planet %d retrograde %d", p,
                    e.Retrograde);
  }
}

}  // namespace skyl::fuzz

#endif  // SKYL_FUZZ_FUZZ_REFERENCE_H_
