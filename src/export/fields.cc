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

std::string_view CsvRetrograde(const chart::PlanetEntry& entry) {
  return entry.Retrograde != 0 ? "TRUE" : "FALSE";
}

}  // namespace skyl::exporting
