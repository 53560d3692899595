// Reference models of the text rules that the readers follow, written as
// plainly as possible and without the code they check, so that the tests and
// the fuzz targets can compare the fast code with them; and the random line
// damage that both use to reach odd inputs. Nothing here depends on another
// folder of the program, so any test may include it.
#ifndef SKYL_TESTING_REFERENCE_MODELS_H_
#define SKYL_TESTING_REFERENCE_MODELS_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::testing {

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

// The index of the first keyword of table that text contains, letter case
// aside, or -1.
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

// A planet line of the shape the datafile writer makes,
// "<planet>=<degree><sign>12 R" or with " " for the mark, of keywords drawn
// from the tables given.
inline std::string WriterShapedLine(std::mt19937& random, std::span<const std::string_view> planets,
                                    std::span<const std::string_view> signs) {
  std::string line(planets[random() % planets.size()]);
  line += "=" + std::to_string(random() % 30);
  line += signs[random() % signs.size()];
  line += random() % 2 != 0 ? "12 R" : "12 ";
  return line;
}

// Up to max_edits random edits of text, each one of: a byte of alphabet
// inserted, a byte removed, a byte replaced by one of alphabet, or the case of
// a byte flipped (0x20), which turns letters into their other case.
inline void Damage(std::string& text, std::mt19937& random, std::string_view alphabet,
                   int max_edits) {
  for (int edits = static_cast<int>(random() % (max_edits + 1)); edits > 0; --edits) {
    const std::size_t at = random() % (text.size() + 1);
    const unsigned kind = random() % 4;
    if (kind == 0) {
      text.insert(at, 1, alphabet[random() % alphabet.size()]);
    } else if (at == text.size()) {
      continue;
    } else if (kind == 1) {
      text.erase(at, 1);
    } else if (kind == 2) {
      text[at] = alphabet[random() % alphabet.size()];
    } else {
      text[at] = static_cast<char>(text[at] ^ 0x20);
    }
  }
}

}  // namespace skyl::testing

#endif  // SKYL_TESTING_REFERENCE_MODELS_H_
