// The export's CSV rows: long form, one row per person and known planet, or
// one row with empty planet columns for a person with none (RFC 4180, LF line
// ends). Plain functions; any thread.
#ifndef SKYL_EXPORT_CSV_ROWS_H_
#define SKYL_EXPORT_CSV_ROWS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chart/person.h"

namespace skyl::exporting {

// The CSV header row, line end included.
inline constexpr std::string_view kCsvHeader =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n";

// Room that the CSV rows of one record need at most, for a file name of
// file_size bytes.
std::size_t CsvRowsMax(std::size_t file_size);

// Writes the CSV rows of person, the record numbered record that starts at
// line of file, into out; returns the end of what it wrote.
char* WriteCsvRows(char* out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line);

// The same, appended to out.
void AppendCsvRows(std::string& out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_CSV_ROWS_H_
