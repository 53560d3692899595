// The export's CSV rows (RFC 4180, LF line ends). The long form: one row per
// person and known point (the 19 planets, then the node, the Ascendant and
// the Midheaven where the record knows them), or one row with empty point
// columns for a person with none. The wide form: one row per person, the
// birth data, the house cusps and every point's fields side by side. Both
// keep the same columns whatever the records know, empty where unknown.
// Plain functions; any thread.
#ifndef SKYL_EXPORT_CSV_ROWS_H_
#define SKYL_EXPORT_CSV_ROWS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chart/chart_details.h"
#include "chart/person.h"

namespace skyl::exporting {

// The long form's header row, line end included.
inline constexpr std::string_view kCsvHeader =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n";

// Room that the long form's rows of one record need at most, for a file name
// of file_size bytes.
std::size_t CsvRowsMax(std::size_t file_size);

// Writes the long form's rows of person, the record numbered record that
// starts at line of file, into out; returns the end of what it wrote.
// details, or nullptr for none, gives the houses, sectors and the three
// further points.
char* WriteCsvRows(char* out, const chart::PersonRecord& person, const chart::ChartDetails* details,
                   long long record, std::string_view file, long long line);

// The same, appended to out.
void AppendCsvRows(std::string& out, const chart::PersonRecord& person,
                   const chart::ChartDetails* details, long long record, std::string_view file,
                   long long line);

// The wide form's header row, line end included:
// record,name,file,line,birth_date,birth_time,daylight,zone,place,
// place_longitude,place_latitude,house_system,cusp_1 to cusp_12, then for
// each point, Sun to Midheaven, POINT_sign, POINT_degree, POINT_minute,
// POINT_retrograde, POINT_longitude, POINT_house and POINT_sector.
const std::string& WideCsvHeader();

// Room that the wide row of one record needs at most, for a file name of
// file_size bytes.
std::size_t WideCsvRowMax(std::size_t file_size);

// Writes the wide row of person, as WriteCsvRows writes its long rows.
char* WriteWideCsvRow(char* out, const chart::PersonRecord& person,
                      const chart::ChartDetails* details, long long record, std::string_view file,
                      long long line);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_CSV_ROWS_H_
