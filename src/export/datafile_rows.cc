#include "export/datafile_rows.h"

#include <charconv>
#include <cstring>

#include "export/row_text.h"

namespace skyl::exporting {

namespace {

// The longest number that a field can hold, and the longest planet name.
constexpr std::size_t kFieldMax = 11;
constexpr std::size_t kPlanetNameMax = 10;
// A planet line: name, '=', degree, sign, minute, " R\n".
constexpr std::size_t kPlanetLineMax = kPlanetNameMax + 1 + kFieldMax + 3 + kFieldMax + 3;

// A value right-aligned in two characters, padded with a space, as the
// datafile writer's "%2d".
char* WriteTwoWide(char* out, std::int32_t value) {
  if (value >= 0 && value <= 99) {
    *out++ = value < 10 ? ' ' : static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
  }
  // Two characters or more already.
  return std::to_chars(out, out + kFieldMax, value).ptr;
}

}  // namespace

std::size_t DatafileRecordMax() {
  return 6 + chart::kPersonNameSize + 1 + kPlanetLineMax * chart::PlanetCount + 5;
}

char* WriteDatafileRecord(char* out, const chart::PersonRecord& person) {
  out = Copy(out, "\nName=");
  out = Copy(out, {person.PersonName, strnlen(person.PersonName, sizeof person.PersonName)});
  *out++ = '\n';
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    // Codes outside 1 to 12 name no sign: such an entry has no line.
    if (!IsKnown(entry)) continue;
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    *out++ = '=';
    out = WriteTwoWide(out, entry.Degree);
    out = Copy(out, chart::SignAbbrevTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out = WriteTwoWide(out, entry.Minute);
    out = Copy(out, entry.Retrograde != 0 ? " R\n" : " \n");
  }
  return Copy(out, "End\n\n");
}

}  // namespace skyl::exporting
