#include "count/csv_format.h"

#include <span>

#include "count/columns.h"
#include "text/escapes.h"

namespace skyl::count {

namespace {

void AppendField(std::string& out, const ColumnValue& value) {
  switch (value.Type) {
    case ColumnValue::Kind::kEmpty:
      break;
    case ColumnValue::Kind::kCount:
      AppendUnsigned(out, value.Count);
      break;
    case ColumnValue::Kind::kReal:
      AppendReal(out, value.Real);
      break;
    case ColumnValue::Kind::kTruth:
      out.append(value.Truth ? "true" : "false");
      break;
    case ColumnValue::Kind::kText:
      text::AppendCsvField(out, value.Text);
      break;
  }
}

// Append the names of columns, or their values at a place, each after a
// comma but the row's first: the first columns, or with last the CsvLast
// ones.
void AppendNames(std::string& out, std::span<const Column> columns, chart::Grouping by, bool last,
                 bool& first) {
  for (const Column& column : columns) {
    if (column.CsvName.empty() || column.CsvLast != last) continue;
    if (!first) out.push_back(',');
    first = false;
    out.append(CsvName(column, by));
  }
}

void AppendValues(std::string& out, std::span<const Column> columns, const ColumnPlace& at,
                  bool last, bool& first) {
  for (const Column& column : columns) {
    if (column.CsvName.empty() || column.CsvLast != last) continue;
    if (!first) out.push_back(',');
    first = false;
    AppendField(out, column.Value(at));
  }
}

}  // namespace

void FormatCsv(const CountReport& report, std::string& out) {
  const chart::Grouping by = report.Result.By;
  bool first = true;
  AppendNames(out, PlanetColumns(), by, false, first);
  AppendNames(out, CellColumns(), by, false, first);
  AppendNames(out, TestColumns(), by, false, first);
  AppendNames(out, CellColumns(), by, true, first);
  AppendNames(out, TestColumns(), by, true, first);
  out.push_back('\n');
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int l = 0; l < report.Result.Levels; ++l) {
      const ColumnPlace at{report, p, l};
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
