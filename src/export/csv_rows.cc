#include "export/csv_rows.h"

#include <cstring>

#include "export/fields.h"
#include "export/row_text.h"
#include "text/escapes.h"

namespace skyl::exporting {

namespace {

// The longest line and degree numbers, the longest point and sign names, a
// house and a sector, and the punctuation of a row after its first four
// fields, rounded up.
constexpr std::size_t kCsvRowRest = 10 + 11 + 2 * 11 + kLongitudeMax + 2 * 4 + 18;

// The same of one point in the wide row.
constexpr std::size_t kWidePointMax = 11 + 2 * 11 + 5 + kLongitudeMax + 2 * 4 + 7;

// The first four fields of a row and the comma after them.
char* WriteRowStart(char* out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  out = WriteNumber(out, record);
  *out++ = ',';
  out = text::WriteCsvField(out, NameOf(person));
  *out++ = ',';
  out = text::WriteCsvField(out, file);
  *out++ = ',';
  out = WriteNumber(out, line);
  *out++ = ',';
  return out;
}

// A house or a sector: its number, or nothing when unknown.
char* WriteSmall(char* out, std::int8_t value) {
  return value == 0 ? out : WriteNumber(out, value);
}

// The longitude of entry, or nothing when it lies outside its sign, which R
// and pandas read as missing.
char* WriteLongitudeField(char* out, const chart::PlanetEntry& entry) {
  return chart::InSignRange(entry) ? WriteLongitude(out, entry) : out;
}

// sign,degree,minute,retrograde,longitude of a known position.
char* WritePosition(char* out, const chart::PlanetEntry& entry) {
  out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
  *out++ = ',';
  out = WriteNumber(out, entry.Degree);
  *out++ = ',';
  out = WriteNumber(out, entry.Minute);
  *out++ = ',';
  out = Copy(out, CsvRetrograde(entry));
  *out++ = ',';
  return WriteLongitudeField(out, entry);
}

// ,house,sector of point p.
char* WriteHouseAndSector(char* out, const chart::ChartDetails& details, int p) {
  *out++ = ',';
  out = WriteSmall(out, details.House[p]);
  *out++ = ',';
  return WriteSmall(out, details.Sector[p]);
}

// What a record without details knows: nothing beyond its 19 positions.
constexpr chart::ChartDetails kNoDetails{};

// Point p's position: a planet's from the record, the others' from details.
const chart::PlanetEntry& PointEntry(const chart::PersonRecord& person,
                                     const chart::ChartDetails& details, int p) {
  return p < chart::PlanetCount ? person.Planets[p] : details.Angles[p - chart::PlanetCount];
}

}  // namespace

std::size_t CsvRowsMax(std::size_t file_size) {
  const std::size_t start =
      2 * kNumberMax + text::CsvFieldMax(chart::kPersonNameMax) + text::CsvFieldMax(file_size) + 4;
  return (start + kCsvRowRest) * chart::kPointCount;
}

namespace {

// The long rows of a record with details (kKnown) or without, where every
// house and sector is empty: the road of every datafile written without
// read --full, kept as short as the rows were before.
template <bool kKnown>
char* WriteLongRows(char* out, const chart::PersonRecord& person,
                    const chart::ChartDetails& details, long long record, std::string_view file,
                    long long line) {
  // The first four fields are the same in every row of the person: written
  // once, then copied.
  char* const start = out;
  out = WriteRowStart(out, person, record, file, line);
  const std::size_t prefix = static_cast<std::size_t>(out - start);
  bool first = true;
  const auto write_row = [&](int p, std::string_view name, const chart::PlanetEntry& entry) {
    if (!first) {
      std::memcpy(out, start, prefix);
      out += prefix;
    }
    first = false;
    out = Copy(out, name);
    *out++ = ',';
    out = WritePosition(out, entry);
    if constexpr (kKnown) {
      out = WriteHouseAndSector(out, details, p);
      *out++ = '\n';
    } else {
      out = Copy(out, ",,\n");
    }
  };
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (chart::HasPosition(entry)) {
      write_row(p, chart::PlanetNameTable[static_cast<std::size_t>(p)], entry);
    }
  }
  if constexpr (kKnown) {
    for (int a = 0; a < chart::kAngleCount; ++a) {
      const chart::PlanetEntry& entry = details.Angles[a];
      if (chart::HasPosition(entry)) {
        write_row(chart::PlanetCount + a, chart::AngleNameTable[static_cast<std::size_t>(a)],
                  entry);
      }
    }
  }
  // Nobody disappears: a person without a known point is one row too.
  if (first) out = Copy(out, ",,,,,,,\n");
  return out;
}

}  // namespace

char* WriteCsvRows(char* out, const chart::PersonRecord& person, const chart::ChartDetails* details,
                   long long record, std::string_view file, long long line) {
  return details == nullptr ? WriteLongRows<false>(out, person, kNoDetails, record, file, line)
                            : WriteLongRows<true>(out, person, *details, record, file, line);
}

void AppendCsvRows(std::string& out, const chart::PersonRecord& person,
                   const chart::ChartDetails* details, long long record, std::string_view file,
                   long long line) {
  const std::size_t start = out.size();
  out.resize(start + CsvRowsMax(file.size()));
  char* const end = WriteCsvRows(out.data() + start, person, details, record, file, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

const std::string& WideCsvHeader() {
  static const std::string header = [] {
    std::string text =
        "record,name,file,line,birth_date,birth_time,daylight,zone,place,"
        "place_longitude,place_latitude,house_system";
    for (int h = 1; h <= chart::kHouseCount; ++h) text += ",cusp_" + std::to_string(h);
    for (int p = 0; p < chart::kPointCount; ++p) {
      for (const char* field :
           {"sign", "degree", "minute", "retrograde", "longitude", "house", "sector"}) {
        text += ',';
        text += chart::PointName(p);
        text += '_';
        text += field;
      }
    }
    return text + '\n';
  }();
  return header;
}

std::size_t WideCsvRowMax(std::size_t file_size) {
  const std::size_t start =
      2 * kNumberMax + text::CsvFieldMax(chart::kPersonNameMax) + text::CsvFieldMax(file_size) + 4;
  const std::size_t birth = 4 * kBirthFieldMax + text::CsvFieldMax(chart::kPlaceMax) +
                            2 * kLongitudeMax + text::CsvFieldMax(chart::kHouseSystemSize) + 8;
  return start + birth + chart::kHouseCount * (kLongitudeMax + 1) +
         chart::kPointCount * kWidePointMax + 2;
}

char* WriteWideCsvRow(char* out, const chart::PersonRecord& person,
                      const chart::ChartDetails* details, long long record, std::string_view file,
                      long long line) {
  const chart::ChartDetails& known = details == nullptr ? kNoDetails : *details;
  out = WriteRowStart(out, person, record, file, line);
  const chart::BirthData& birth = known.Birth;
  if (birth.Known) {
    out = WriteBirthDate(out, birth);
    *out++ = ',';
    out = WriteClockTime(out, birth);
    *out++ = ',';
    out = Copy(out, CsvLogical(birth.Daylight));
    *out++ = ',';
    out = WriteZone(out, birth);
    *out++ = ',';
    out = text::WriteCsvField(out, {birth.Place, strnlen(birth.Place, sizeof birth.Place)});
    *out++ = ',';
    out = WriteDegrees(out, birth.LongitudeMinutes);
    *out++ = ',';
    out = WriteDegrees(out, birth.LatitudeMinutes);
  } else {
    out = Copy(out, ",,,,,,");
  }
  *out++ = ',';
  out = text::WriteCsvField(
      out, {known.HouseSystem, strnlen(known.HouseSystem, sizeof known.HouseSystem)});
  for (const chart::PlanetEntry& cusp : known.Cusps) {
    *out++ = ',';
    if (chart::HasPosition(cusp)) out = WriteLongitudeField(out, cusp);
  }
  for (int p = 0; p < chart::kPointCount; ++p) {
    const chart::PlanetEntry& entry = PointEntry(person, known, p);
    *out++ = ',';
    out = chart::HasPosition(entry) ? WritePosition(out, entry) : Copy(out, ",,,,");
    out = WriteHouseAndSector(out, known, p);
  }
  *out++ = '\n';
  return out;
}

}  // namespace skyl::exporting
