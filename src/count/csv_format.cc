/*
 * Builds the CSV text by walking three column tables, for the planet, the cell and the test
 * values. The header and each data row go through the tables in the same five steps and skip the
 * same columns, which keeps each heading above its values.
 */
#include "count/csv_format.h"

#include <span>

#include "count/columns.h"
#include "count/format_pieces.h"

namespace skyl::count {

namespace {

// Append the names of columns, or their values at a place, each after a
// comma but the row's first: the first columns, or with last the CsvLast
// ones.
void AppendNames(std::string& out, std::span<const Column> columns, chart::Grouping by, bool last,
                 bool& first) {
  for (const Column& column : columns) {
    // Both helpers must keep this same test: a column skipped in one alone would shift the later
    // fields against their headings.
    if (column.CsvName.empty() || column.CsvLast != last) continue;
    AppendSeparator(out, ",", first);
    out.append(CsvName(column, by));
  }
}

void AppendValues(std::string& out, std::span<const Column> columns, const ColumnPlace& at,
                  bool last, bool& first) {
  for (const Column& column : columns) {
    if (column.CsvName.empty() || column.CsvLast != last) continue;
    AppendSeparator(out, ",", first);
    AppendCsvValue(out, column.Value(at));
  }
}

}  // namespace

void FormatCsv(const CountReport& report, std::string& out) {
  const chart::Grouping by = report.Result.By;
  bool first = true;
  AppendNames(out, PlanetColumns(), by, false, first);
  AppendNames(out, CellColumns(), by, false, first);
  AppendNames(out, TestColumns(), by, false, first);
  // Cell and test columns marked CsvLast follow all the others, so a table's columns can stand
  // apart in the row.
  AppendNames(out, CellColumns(), by, true, first);
  AppendNames(out, TestColumns(), by, true, first);
  out.push_back('\n');
  for (int p = 0; p < kResultPoints; ++p) {
    if (!report.Result.Listed[p]) continue;
    for (int l = 0; l < report.Result.Levels; ++l) {
      const ColumnPlace at{report, p, l};
      // The appenders clear the flag at a row's first field; without this reset the next row would
      // open with a comma.
      first = true;
      AppendValues(out, PlanetColumns(), at, false, first);
      AppendValues(out, CellColumns(), at, false, first);
      AppendValues(out, TestColumns(), at, false, first);
      AppendValues(out, CellColumns(), at, true, first);
      AppendValues(out, TestColumns(), at, true, first);
      out.push_back('\n');
    }
  }
}

}  // namespace skyl::count
