/*
 * Builds one person's JSON line by moving a cursor through a caller's buffer: the helpers write at
 * out and return the position after their last byte, without checking for room. JsonLineMax is the
 * matching bound, so a key or value added to WriteJsonLine has to be counted there too.
 * AppendJsonLine joins the two: it grows a string to the bound, writes into it and cuts it back to
 * the real end.
 */
#include "export/jsonl_rows.h"

#include <cstring>

#include "export/fields.h"
#include "export/row_text.h"
#include "text/escapes.h"

namespace skyl::exporting {

namespace {

// The longest degree numbers, the longest point and sign names, a house, a
// sector and the punctuation of a point, rounded up.
constexpr std::size_t kJsonPointMax = 10 + 11 + 2 * 11 + kLongitudeMax + 2 * 4 + 100;

// The birth data and the houses, beyond their texts, rounded up.
constexpr std::size_t kJsonBirthAndHousesMax =
    4 * kBirthFieldMax + 2 * kLongitudeMax + 120 + chart::kHouseCount * (kLongitudeMax + 1) + 40;

// What a record without details knows: nothing beyond its 19 positions.
constexpr chart::ChartDetails kNoDetails{};

// A house or a sector: its number, or null when unknown.
char* WriteSmall(char* out, std::int8_t value) {
  return value == 0 ? Copy(out, "null") : WriteNumber(out, value);
}

// A longitude, or null for a position outside its sign, which keeps every
// point's keys the same for jq and pandas.
char* WriteLongitudeValue(char* out, const chart::PlanetEntry& entry) {
  return chart::InSignRange(entry) ? WriteLongitude(out, entry) : Copy(out, "null");
}

// Reads at most size bytes, so a text that fills its field without a terminator ends at the
// field's edge.
char* WriteText(char* out, const char* text, std::size_t size) {
  return text::WriteJsonString(out, {text, strnlen(text, size)});
}

char* WriteBirth(char* out, const chart::BirthData& birth) {
  // One flag decides for the whole object: without it no single birth field is written, not even
  // as null.
  if (!birth.Known) return Copy(out, "null");
  out = Copy(out, "{\"date\":\"");
  out = WriteBirthDate(out, birth);
  out = Copy(out, "\",\"time\":\"");
  out = WriteClockTime(out, birth);
  out = Copy(out, birth.Daylight ? "\",\"daylight\":true,\"zone\":\""
                                 : "\",\"daylight\":false,\"zone\":\"");
  out = WriteZone(out, birth);
  out = Copy(out, "\",\"place\":");
  // The place goes through the JSON string writer, which brings its own quotes; the literal before
  // it therefore ends at the colon, unlike the one before the zone.
  out = WriteText(out, birth.Place, sizeof birth.Place);
  out = Copy(out, ",\"longitude\":");
  out = WriteDegrees(out, birth.LongitudeMinutes);
  out = Copy(out, ",\"latitude\":");
  out = WriteDegrees(out, birth.LatitudeMinutes);
  *out++ = '}';
  return out;
}

char* WriteHouses(char* out, const chart::ChartDetails& details) {
  bool any = details.HouseSystem[0] != '\0';
  // A house system's name or a single cusp with a position is enough for an object; null needs
  // both to be lacking.
  for (const chart::PlanetEntry& cusp : details.Cusps) any = any || chart::HasPosition(cusp);
  if (!any) return Copy(out, "null");
  out = Copy(out, "{\"system\":");
  out = details.HouseSystem[0] == '\0'
            ? Copy(out, "null")
            : WriteText(out, details.HouseSystem, sizeof details.HouseSystem);
  out = Copy(out, ",\"cusps\":[");
  for (int h = 0; h < chart::kHouseCount; ++h) {
    if (h != 0) *out++ = ',';
    const chart::PlanetEntry& cusp = details.Cusps[h];
    // An unknown cusp keeps its slot as null, so the array's fourth entry is Cusps[3] whichever
    // others are known.
    out = chart::HasPosition(cusp) ? WriteLongitudeValue(out, cusp) : Copy(out, "null");
  }
  return Copy(out, "]}");
}

}  // namespace

// The name, file, place and house system are counted through JsonStringMax because escaping can
// make a text longer than its bytes. Points are counted as if every one were present.
std::size_t JsonLineMax(std::size_t file_size) {
  return 2 * kNumberMax + text::JsonStringMax(chart::kPersonNameMax) +
         text::JsonStringMax(file_size) + 64 + kJsonPointMax * chart::kPointCount +
         kJsonBirthAndHousesMax + text::JsonStringMax(chart::kPlaceMax) +
         text::JsonStringMax(chart::kHouseSystemSize);
}

char* WriteJsonLine(char* out, const chart::PersonRecord& person,
                    const chart::ChartDetails* details, long long record, std::string_view file,
                    long long line) {
  // Both arms are lvalues of the same type, so this binds to one of them without copying the
  // details.
  const chart::ChartDetails& known = details == nullptr ? kNoDetails : *details;
  out = Copy(out, "{\"record\":");
  out = WriteNumber(out, record);
  out = Copy(out, ",\"name\":");
  out = text::WriteJsonString(out, NameOf(person));
  out = Copy(out, ",\"file\":");
  out = text::WriteJsonString(out, file);
  out = Copy(out, ",\"line\":");
  out = WriteNumber(out, line);
  out = Copy(out, ",\"planets\":{");
  // Shared by both loops below, since skipped points make the index useless for placing commas:
  // with planets 0 and 1 unknown, planet 2 comes first and gets none.
  bool first = true;
  // Captures by reference, so each call advances the outer out. p indexes House and Sector, which
  // hold the planets first and then the angles.
  const auto write_point = [&](int p, std::string_view name, const chart::PlanetEntry& entry) {
    if (!first) *out++ = ',';
    first = false;
    *out++ = '"';
    out = Copy(out, name);
    out = Copy(out, "\":{\"sign\":\"");
    // Sign codes count from 1: code 1 takes entry 0, while a code of 0 would wrap to a huge index.
    // Both loops test HasPosition before they call this.
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out = Copy(out, "\",\"degree\":");
    out = WriteNumber(out, entry.Degree);
    out = Copy(out, ",\"minute\":");
    out = WriteNumber(out, entry.Minute);
    out = entry.Retrograde != 0 ? Copy(out, ",\"retrograde\":true,\"longitude\":")
                                : Copy(out, ",\"retrograde\":false,\"longitude\":");
    // Only the longitude turns null for a position outside its sign; the degree and minute above
    // stay as stored.
    out = WriteLongitudeValue(out, entry);
    out = Copy(out, ",\"house\":");
    out = WriteSmall(out, known.House[p]);
    out = Copy(out, ",\"sector\":");
    out = WriteSmall(out, known.Sector[p]);
    *out++ = '}';
  };
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (chart::HasPosition(entry)) {
      write_point(p, chart::PlanetNameTable[static_cast<std::size_t>(p)], entry);
    }
  }
  for (int a = 0; a < chart::kAngleCount; ++a) {
    const chart::PlanetEntry& entry = known.Angles[a];
    if (chart::HasPosition(entry)) {
      // Angles follow the planets in the shared numbering: with 19 planets, angle 0 is point 19.
      write_point(chart::PlanetCount + a, chart::AngleNameTable[static_cast<std::size_t>(a)],
                  entry);
    }
  }
  out = Copy(out, "},\"birth\":");
  out = WriteBirth(out, known.Birth);
  out = Copy(out, ",\"houses\":");
  out = WriteHouses(out, known);
  return Copy(out, "}\n");
}

void AppendJsonLine(std::string& out, const chart::PersonRecord& person,
                    const chart::ChartDetails* details, long long record, std::string_view file,
                    long long line) {
  const std::size_t start = out.size();
  // This may move the string's storage, so file must not be a view into out, and the write pointer
  // is taken only afterwards.
  out.resize(start + JsonLineMax(file.size()));
  char* const end = WriteJsonLine(out.data() + start, person, details, record, file, line);
  // The length is measured from the string's beginning, so it includes what was there before: 100
  // old bytes and a line of 900 give 1000.
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace skyl::exporting
