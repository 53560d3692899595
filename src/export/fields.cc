#include "export/fields.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace skyl::exporting {

char* WriteLongitude(char* out, const chart::PlanetEntry& entry) {
  // In whole minutes of arc, then in units of 1/10000 degree: minutes * 500
  // / 3. A third is never a half, so rounding to the nearest has no ties.
  const std::int64_t minutes =
      ((static_cast<std::int64_t>(entry.SignCode) - 1) * 30 + entry.Degree) * 60 + entry.Minute;
  const std::uint64_t magnitude =
      static_cast<std::uint64_t>(minutes < 0 ? -minutes : minutes) * 500;
  const std::uint64_t units = magnitude / 3 + (magnitude % 3 == 2 ? 1 : 0);
  if (minutes < 0 && units != 0) *out++ = '-';
  out = std::to_chars(out, out + 24, units / 10000).ptr;
  const unsigned fraction = static_cast<unsigned>(units % 10000);
  out[0] = '.';
  out[1] = static_cast<char>('0' + fraction / 1000);
  out[2] = static_cast<char>('0' + fraction / 100 % 10);
  out[3] = static_cast<char>('0' + fraction / 10 % 10);
  out[4] = static_cast<char>('0' + fraction % 10);
  return out + 5;
}

bool CsvNeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (!CsvNeedsQuotes(field)) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (const char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

namespace {

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts bytes[at], or 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, a sequence cut short).
std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return IsContinuation(byte(1)) ? 2 : 0;
  const unsigned second = byte(1);
  if (lead < 0xF0) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return second >= low && second <= high && IsContinuation(byte(2)) ? 3 : 0;
  }
  if (lead < 0xF5) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return second >= low && second <= high && IsContinuation(byte(2)) && IsContinuation(byte(3))
               ? 4
               : 0;
  }
  return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      // A run of characters that need nothing, taken whole.
      std::size_t end = at + 1;
      while (end < bytes.size()) {
        const unsigned char d = static_cast<unsigned char>(bytes[end]);
        if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') break;
        ++end;
      }
      out.append(bytes.substr(at, end - at));
      at = end;
      continue;
    }
    if (c < 0x80) {
      out.push_back('\\');
      switch (c) {
        case '"':
        case '\\':
          out.push_back(static_cast<char>(c));
          break;
        case '\b':
          out.push_back('b');
          break;
        case '\f':
          out.push_back('f');
          break;
        case '\n':
          out.push_back('n');
          break;
        case '\r':
          out.push_back('r');
          break;
        case '\t':
          out.push_back('t');
          break;
        default:
          out.append("u00");
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
      }
      ++at;
      continue;
    }
    const std::size_t length = SequenceLength(bytes, at);
    if (length == 0) {
      out.append("\xEF\xBF\xBD");
      ++at;
    } else {
      out.append(bytes.substr(at, length));
      at += length;
    }
  }
  out.push_back('"');
}

}  // namespace skyl::exporting
