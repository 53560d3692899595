/*
 * Turns one person record into one line of JSON, written straight into a buffer with no bounds
 * checks on the way. The caller must therefore first make room for the worst case, which depends
 * only on the length of the file name. The appending form does this itself on a string, then trims
 * it.
 */
#include "export/jsonl_rows.h"

#include <cstring>

#include "export/fields.h"
#include "export/row_text.h"
#include "text/escapes.h"

namespace skyl::exporting {

namespace {

// The longest degree numbers, the longest planet and sign names and the
// punctuation of a planet, rounded up.
constexpr std::size_t kJsonPlanetMax = 10 + 11 + 2 * 11 + kLongitudeMax + 80;

}  // namespace

std::size_t JsonLineMax(std::size_t file_size) {
  // The two numbers are the record and the line; the 64 covers the 49 bytes of fixed keys and
  // punctuation outside the planets.
  return 2 * kNumberMax + text::JsonStringMax(chart::kPersonNameMax) +
         text::JsonStringMax(file_size) + 64 + kJsonPlanetMax * chart::PlanetCount;
}

char* WriteJsonLine(char* out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  out = Copy(out, "{\"record\":");
  out = WriteNumber(out, record);
  out = Copy(out, ",\"name\":");
  out = text::WriteJsonString(out, NameOf(person));
  out = Copy(out, ",\"file\":");
  out = text::WriteJsonString(out, file);
  out = Copy(out, ",\"line\":");
  out = WriteNumber(out, line);
  out = Copy(out, ",\"planets\":{");
  // Tracks the first planet written, not p == 0: with Sun skipped, Moon must come without a
  // leading comma.
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!chart::HasPosition(entry)) continue;
    if (!first) *out++ = ',';
    first = false;
    *out++ = '"';
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    out = Copy(out, "\":{\"sign\":\"");
    // Sign codes count from 1: Aries, code 1, is entry 0.
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out = Copy(out, "\",\"degree\":");
    out = WriteNumber(out, entry.Degree);
    out = Copy(out, ",\"minute\":");
    out = WriteNumber(out, entry.Minute);
    out = entry.Retrograde != 0 ? Copy(out, ",\"retrograde\":true,\"longitude\":")
                                : Copy(out, ",\"retrograde\":false,\"longitude\":");
    // Outside the sign, no longitude: null, which keeps every planet's keys
    // the same for jq and pandas.
    out = chart::InSignRange(entry) ? WriteLongitude(out, entry) : Copy(out, "null");
    *out++ = '}';
  }
  return Copy(out, "}}\n");
}

void AppendJsonLine(std::string& out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  const std::size_t start = out.size();
  out.resize(start + JsonLineMax(file.size()));
  char* const end = WriteJsonLine(out.data() + start, person, record, file, line);
  // The length counts from the string's beginning, so 100 bytes already there plus an 80-byte line
  // leave 180.
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace skyl::exporting
