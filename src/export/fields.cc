#include "export/fields.h"

#include <algorithm>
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

// A field of the birth data as two digits. The readers keep them in range;
// a value outside 0 to 99 is held to it rather than read out of the table.
unsigned Clamp99(int value) {
  return static_cast<unsigned>(std::clamp(value, 0, 99));
}

}  // namespace

char* WriteLongitude(char* out, const chart::PlanetEntry& entry) {
  return WriteDegrees(
      out,
      ((static_cast<std::int64_t>(entry.SignCode) - 1) * 30 + entry.Degree) * 60 + entry.Minute);
}

char* WriteDegrees(char* out, std::int64_t minutes) {
  // In units of 1/10000 degree: minutes * 500 / 3, rounded to the nearest
  // as (minutes * 1000 + 3) / 6. A third is never a half, so there are no
  // ties.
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

char* WriteBirthDate(char* out, const chart::BirthData& birth) {
  const std::int32_t year = birth.Year;
  if (year >= 0 && year <= 9999) {
    out = WritePair(out, static_cast<unsigned>(year / 100));
    out = WritePair(out, static_cast<unsigned>(year % 100));
  } else {
    // The readers keep years of at most six digits; a wider one is written
    // whole all the same.
    const std::uint32_t size =
        year < 0 ? 0u - static_cast<std::uint32_t>(year) : static_cast<std::uint32_t>(year);
    *out++ = year < 0 ? '-' : '+';
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof digits, size).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits);
    for (std::size_t pad = length; pad < 6; ++pad) *out++ = '0';
    std::memcpy(out, digits, length);
    out += length;
  }
  *out++ = '-';
  out = WritePair(out, Clamp99(birth.Month));
  *out++ = '-';
  return WritePair(out, Clamp99(birth.Day));
}

char* WriteClockTime(char* out, const chart::BirthData& birth) {
  out = WritePair(out, Clamp99(birth.Hour));
  *out++ = ':';
  return WritePair(out, Clamp99(birth.Minute));
}

char* WriteZone(char* out, const chart::BirthData& birth) {
  if (birth.LocalMeanTime) {
    std::memcpy(out, "LMT", 3);
    return out + 3;
  }
  const std::int32_t zone = birth.ZoneMinutes;
  const std::uint32_t size =
      zone < 0 ? 0u - static_cast<std::uint32_t>(zone) : static_cast<std::uint32_t>(zone);
  *out++ = zone < 0 ? '-' : '+';
  out = WritePair(out, static_cast<unsigned>(std::min<std::uint32_t>(size / 60, 99)));
  *out++ = ':';
  return WritePair(out, static_cast<unsigned>(size % 60));
}

std::string_view CsvRetrograde(const chart::PlanetEntry& entry) {
  return entry.Retrograde != 0 ? "TRUE" : "FALSE";
}

}  // namespace skyl::exporting
