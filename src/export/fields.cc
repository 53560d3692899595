#include "export/fields.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace skyl::exporting {

namespace {

// "00" to "99", for writing two digits at a time.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

char* WritePair(char* out, unsigned value) {
  std::memcpy(out, &kDigitPairs[2 * value], 2);
  return out + 2;
}

}  // namespace

char* WriteLongitude(char* out, const chart::PlanetEntry& entry) {
  // In whole minutes of arc, then in units of 1/10000 degree: minutes * 500
  // / 3, rounded to the nearest as (minutes * 1000 + 3) / 6. A third is
  // never a half, so there are no ties.
  const std::int64_t minutes =
      ((static_cast<std::int64_t>(entry.SignCode) - 1) * 30 + entry.Degree) * 60 + entry.Minute;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(minutes < 0 ? -minutes : minutes);
  const std::uint64_t units = (magnitude * 1000 + 3) / 6;
  if (minutes < 0 && units != 0) *out++ = '-';
  const std::uint64_t whole = units / 10000;
  if (whole < 10) {
    *out++ = static_cast<char>('0' + whole);
  } else if (whole < 100) {
    out = WritePair(out, static_cast<unsigned>(whole));
  } else if (whole < 1000) {
    *out++ = static_cast<char>('0' + whole / 100);
    out = WritePair(out, static_cast<unsigned>(whole % 100));
  } else {
    out = std::to_chars(out, out + 24, whole).ptr;
  }
  const unsigned fraction = static_cast<unsigned>(units % 10000);
  *out++ = '.';
  out = WritePair(out, fraction / 100);
  return WritePair(out, fraction % 100);
}

bool CsvNeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

char* WriteCsvField(char* out, std::string_view field) {
  if (!CsvNeedsQuotes(field)) {
    if (!field.empty()) std::memcpy(out, field.data(), field.size());
    return out + field.size();
  }
  *out++ = '"';
  for (const char c : field) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

namespace {

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at) {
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

char* WriteJsonString(char* out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      *out++ = static_cast<char>(c);
      ++at;
      continue;
    }
    if (c < 0x80) {
      *out++ = '\\';
      switch (c) {
        case '"':
        case '\\':
          *out++ = static_cast<char>(c);
          break;
        case '\b':
          *out++ = 'b';
          break;
        case '\f':
          *out++ = 'f';
          break;
        case '\n':
          *out++ = 'n';
          break;
        case '\r':
          *out++ = 'r';
          break;
        case '\t':
          *out++ = 't';
          break;
        default:
          std::memcpy(out, "u00", 3);
          out[3] = kHex[c >> 4];
          out[4] = kHex[c & 15];
          out += 5;
      }
      ++at;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(bytes, at);
    if (length == 0) {
      std::memcpy(out, "\xEF\xBF\xBD", 3);
      out += 3;
      ++at;
    } else {
      std::memcpy(out, bytes.data() + at, length);
      out += length;
      at += length;
    }
  }
  *out++ = '"';
  return out;
}

void AppendCsvField(std::string& out, std::string_view field) {
  const std::size_t start = out.size();
  out.resize(start + CsvFieldMax(field.size()));
  out.resize(static_cast<std::size_t>(WriteCsvField(out.data() + start, field) - out.data()));
}

void AppendJsonString(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + JsonStringMax(bytes.size()));
  out.resize(static_cast<std::size_t>(WriteJsonString(out.data() + start, bytes) - out.data()));
}

}  // namespace skyl::exporting
