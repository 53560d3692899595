#include "count/json_format.h"

#include <span>
#include <vector>

#include "count/columns.h"
#include "text/escapes.h"

namespace skyl::count {

namespace {

void AppendValue(std::string& out, const ColumnValue& value) {
  switch (value.Type) {
    case ColumnValue::Kind::kEmpty:
      out.append("null");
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
      text::AppendJsonString(out, value.Text);
      break;
  }
}

// The members "name": value of columns at a place, without the braces.
void AppendMembers(std::string& out, std::span<const Column> columns, const ColumnPlace& at) {
  bool first = true;
  for (const Column& column : columns) {
    if (!first) out.append(", ");
    first = false;
    text::AppendJsonString(out, JsonName(column, at.Report.Result.By));
    out.append(": ");
    AppendValue(out, column.Value(at));
  }
}

void AppendUnsignedOrNull(std::string& out, std::uint64_t value, bool applies) {
  if (applies) {
    AppendUnsigned(out, value);
  } else {
    out.append("null");
  }
}

void AppendStrings(std::string& out, const std::vector<std::string>& texts) {
  out.push_back('[');
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 0) out.append(", ");
    text::AppendJsonString(out, texts[i]);
  }
  out.push_back(']');
}

}  // namespace

void AppendJsonGroup(std::string& out, const GroupDescription& group, bool with_overlap) {
  out.append("{\"patterns\": ");
  AppendStrings(out, group.Patterns);
  out.append(", \"files\": ");
  AppendStrings(out, group.Files);
  // Only with conditions, so that the output without them stays as it was.
  if (!group.Where.empty()) {
    out.append(", \"where\": ");
    AppendStrings(out, group.Where);
  }
  out.append(", \"records\": ");
  AppendUnsigned(out, group.Tally.Records);
  if (!group.Where.empty()) {
    out.append(", \"selected\": ");
    AppendUnsigned(out, group.Tally.Selected);
  }
  out.append(", \"duplicates\": ");
  AppendUnsigned(out, group.Tally.Duplicates);
  out.append(", \"counted\": ");
  AppendUnsigned(out, group.Tally.Counted);
  out.append(", \"overlap\": ");
  AppendUnsignedOrNull(out, group.Tally.Overlap, with_overlap);
  out.push_back('}');
}

void FormatJson(const CountReport& report, std::string& out) {
  const CountResult& result = report.Result;
  const bool control = report.HasControl;
  out.append("{\n  \"group\": ");
  AppendJsonGroup(out, report.Group, control);
  out.append(",\n  \"control\": ");
  if (control) {
    AppendJsonGroup(out, report.Control, false);
  } else {
    out.append("null");
  }
  out.append(",\n  \"unique\": ").append(report.Unique ? "true" : "false");
  const bool given = result.Base == Baseline::kGiven;
  out.append(",\n  \"baseline\": ");
  text::AppendJsonString(out, control ? "control" : given ? "given" : "uniform");
  out.append(",\n  \"baseline_note\": ");
  if (given) {
    text::AppendJsonString(out, GivenNote(result.By, report.ExpectedFile));
  } else {
    text::AppendJsonString(out, control ? ControlNote(result.By) : UniformNote(result.By));
  }
  out.append(",\n  \"expected_file\": ");
  if (given) {
    text::AppendJsonString(out, report.ExpectedFile);
  } else {
    out.append("null");
  }
  out.append(",\n  \"alpha\": ");
  AppendReal(out, kAlpha);
  out.append(",\n  \"confidence\": ");
  AppendReal(out, result.Confidence);
  // The Monte Carlo p's number of simulations and seed, null without them.
  const bool simulated = result.Simulations != 0;
  out.append(",\n  \"simulations\": ");
  AppendUnsignedOrNull(out, result.Simulations, simulated);
  out.append(",\n  \"seed\": ");
  AppendUnsignedOrNull(out, result.Seed, simulated);
  out.append(",\n  \"tested_cells\": ");
  AppendUnsigned(out, static_cast<std::uint64_t>(result.TestedCells));
  out.append(",\n  \"tested_planets\": ");
  AppendUnsigned(out, static_cast<std::uint64_t>(result.TestedPlanets));
  out.append(",\n  \"planets\": [");
  for (int p = 0; p < chart::PlanetCount; ++p) {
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
