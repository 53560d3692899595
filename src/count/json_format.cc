/*
 * Writes a count report as one JSON document, appended piece by piece to the caller's string with
 * no tree built first. FormatJson writes the groups, then the lines that hold for the whole
 * report, then one object per planet with its columns, its test and its levels. AppendMembers
 * fills these three kinds of object from column tables. Brackets and commas are written by hand,
 * so the order of the calls is the layout of the document.
 */
#include "count/json_format.h"

#include <span>

#include "count/columns.h"
#include "count/format_pieces.h"
#include "text/escapes.h"

namespace skyl::count {

namespace {

// The members "name": value of columns at a place, without the braces.
void AppendMembers(std::string& out, std::span<const Column> columns, const ColumnPlace& at) {
  bool first = true;
  for (const Column& column : columns) {
    AppendSeparator(out, ", ", first);
    AppendJsonMember(out, JsonName(column, at.Report.Result.By), column.Value(at));
  }
}

}  // namespace

void FormatJson(const CountReport& report, std::string& out) {
  const CountResult& result = report.Result;
  const bool control = report.HasControl;
  AppendJsonGroups(out, report.Group, control ? &report.Control : nullptr, report.Unique,
                   report.KeepOverlap);
  const bool given = result.Base == Baseline::kGiven;
  // A control wins over the base: with HasControl set this writes "control" even when the base is
  // kGiven.
  AppendJsonLine(out, "baseline", TextValue(control ? "control" : given ? "given" : "uniform"));
  AppendJsonKey(out, "baseline_note");
  text::AppendJsonString(out, BaselineNote(report));
  AppendJsonLine(out, "expected_file", given ? TextValue(report.ExpectedFile) : ColumnValue{});
  AppendJsonLine(out, "alpha", RealValue(kAlpha));
  AppendJsonLine(out, "marked", TruthValue(result.Marked));
  // The counterpart of "marked": it carries a text only when Marked is false, else null.
  AppendJsonLine(out, "not_marked", result.Marked ? ColumnValue{} : TextValue(kUnmarkedUniform));
  AppendJsonLine(out, "confidence", RealValue(result.Confidence));
  // The Monte Carlo p's number of simulations and seed, null without them.
  const bool simulated = result.Simulations != 0;
  AppendJsonLine(out, "simulations", CountValueIf(simulated, result.Simulations));
  AppendJsonLine(out, "seed", CountValueIf(simulated, result.Seed));
  AppendJsonLine(out, "tested_cells", CountValue(static_cast<std::uint64_t>(result.TestedCells)));
  AppendJsonLine(out, "tested_planets",
                 CountValue(static_cast<std::uint64_t>(result.TestedPlanets)));
  AppendJsonKey(out, "planets");
  out.push_back('[');
  for (int p = 0; p < chart::PlanetCount; ++p) {
    // The comma goes before each element but the first, so the list has no trailing comma, which
    // JSON forbids.
    out.append(p == 0 ? "\n" : ",\n");
    out.append("    {");
    AppendMembers(out, PlanetColumns(), {report, p});
    out.append(",\n     \"test\": {");
    AppendMembers(out, TestColumns(), {report, p});
    // The levels under the grouping's plural: "signs", "elements", ...
    out.append("},\n     ");
    text::AppendJsonString(out, chart::GroupingPlural(result.By));
    out.append(": [");
    for (int l = 0; l < result.Levels; ++l) {
      out.append(l == 0 ? "\n" : ",\n");
      out.append("      {");
      AppendMembers(out, CellColumns(), {report, p, l});
      out.push_back('}');
    }
    out.append("]}");
  }
  out.append("\n  ]\n}\n");
}

}  // namespace skyl::count
