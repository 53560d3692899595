#include "export/csv_rows.h"

#include <cstring>

#include "export/fields.h"
#include "export/row_text.h"
#include "text/escapes.h"

namespace skyl::exporting {

namespace {

// The longest line and degree numbers, the longest planet and sign names and
// the punctuation of a row after its first four fields, rounded up.
constexpr std::size_t kCsvRowRest = 10 + 11 + 2 * 11 + kLongitudeMax + 16;

}  // namespace

std::size_t CsvRowsMax(std::size_t file_size) {
  const std::size_t start =
      2 * kNumberMax + text::CsvFieldMax(chart::kPersonNameMax) + text::CsvFieldMax(file_size) + 4;
  return (start + kCsvRowRest) * chart::PlanetCount;
}

char* WriteCsvRows(char* out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  // The first four fields are the same in every row of the person: written
  // once, then copied.
  char* const start = out;
  out = WriteNumber(out, record);
  *out++ = ',';
  out = text::WriteCsvField(out, NameOf(person));
  *out++ = ',';
  out = text::WriteCsvField(out, file);
  *out++ = ',';
  out = WriteNumber(out, line);
  *out++ = ',';
  const std::size_t prefix = static_cast<std::size_t>(out - start);
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!chart::HasPosition(entry)) continue;
    if (!first) {
      std::memcpy(out, start, prefix);
      out += prefix;
    }
    first = false;
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    *out++ = ',';
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    *out++ = ',';
    out = WriteNumber(out, entry.Degree);
    *out++ = ',';
    out = WriteNumber(out, entry.Minute);
    *out++ = ',';
    out = Copy(out, CsvRetrograde(entry));
    *out++ = ',';
    // A degree or minute outside the sign gives no longitude: the field is
    // left empty, which R and pandas read as missing.
    if (chart::InSignRange(entry)) [[likely]] {
      out = WriteLongitude(out, entry);
    }
    *out++ = '\n';
  }
  // Nobody disappears: a person without a known planet is one row too.
  if (first) out = Copy(out, ",,,,,\n");
  return out;
}

void AppendCsvRows(std::string& out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  const std::size_t start = out.size();
  out.resize(start + CsvRowsMax(file.size()));
  char* const end = WriteCsvRows(out.data() + start, person, record, file, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace skyl::exporting
