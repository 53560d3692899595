#include "aspects/aspect_formats.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "count/columns.h"
#include "count/json_format.h"
#include "count/statistics.h"
#include "count/text_format.h"
#include "text/escapes.h"

namespace skyl::aspects {

namespace {

using chart::PlanetNameTable;
using count::AppendReal;
using count::AppendUnsigned;
using count::GroupDescription;
using count::GroupTally;
using count::IsNone;

// One value of a column. kNone does not apply: an empty CSV field, a JSON
// null. kDegrees is a number written as its exact decimal text.
struct Value {
  enum class Kind { kNone, kCount, kReal, kTruth, kText, kDegrees };
  Kind Type = Kind::kNone;
  std::uint64_t Count = 0;
  double Real = 0;
  bool Truth = false;
  std::string Text;
};

Value None() {
  return {};
}
Value Count(std::uint64_t count) {
  Value value;
  value.Type = Value::Kind::kCount;
  value.Count = count;
  return value;
}
Value CountIf(bool applies, std::uint64_t count) {
  return applies ? Count(count) : None();
}
Value Real(double real) {
  Value value;
  if (IsNone(real)) return value;
  value.Type = Value::Kind::kReal;
  value.Real = real;
  return value;
}
Value Text(std::string_view text) {
  Value value;
  value.Type = Value::Kind::kText;
  value.Text = text;
  return value;
}
Value Degrees(std::int64_t units) {
  Value value;
  value.Type = Value::Kind::kDegrees;
  value.Text = DegreesText(units);
  return value;
}

// A pair and an aspect of the report.
struct Place {
  const AspectReport& Report;
  std::size_t Pair;
  std::size_t Aspect;

  const PointPair& Points() const { return Report.Plan.Pairs[Pair]; }
  const aspects::Aspect& Counted() const { return Report.Plan.Aspects[Aspect]; }
  const AspectCell& Cell() const {
    return Report.Result.Cells[Pair * Report.Plan.Aspects.size() + Aspect];
  }
};

struct Column {
  std::string_view Name;  // in CSV and JSON
  bool InCsv;
  Value (*Get)(const Place& at);
};

using At = const Place&;

// In the order of the CSV header.
const Column kColumns[] = {
    {"pair", true, [](At at) { return Text(PairName(at.Points())); }},
    {"point_a", true, [](At at) { return Text(PlanetNameTable[at.Points().A]); }},
    {"point_b", true, [](At at) { return Text(PlanetNameTable[at.Points().B]); }},
    {"aspect", true, [](At at) { return Text(at.Counted().Name); }},
    {"angle", true, [](At at) { return Degrees(at.Counted().Angle); }},
    {"orb", true, [](At at) { return Degrees(at.Counted().Orb); }},
    {"observed", true, [](At at) { return Count(at.Cell().Observed); }},
    {"n", true, [](At at) { return Count(at.Cell().N); }},
    {"percent", true, [](At at) { return Real(at.Cell().Percent); }},
    {"percent_low", true, [](At at) { return Real(at.Cell().PercentLow); }},
    {"percent_high", true, [](At at) { return Real(at.Cell().PercentHigh); }},
    {"expected", true, [](At at) { return Real(at.Cell().Expected); }},
    {"ratio", true, [](At at) { return Real(at.Cell().Ratio); }},
    {"ratio_low", true, [](At at) { return Real(at.Cell().RatioLow); }},
    {"ratio_high", true, [](At at) { return Real(at.Cell().RatioHigh); }},
    {"z", true, [](At at) { return Real(at.Cell().Z); }},
    {"p", true, [](At at) { return Real(at.Cell().P); }},
    {"p_exact", true, [](At at) { return Real(at.Cell().PExact); }},
    {"p_bonferroni", true, [](At at) { return Real(at.Cell().PBonferroni); }},
    {"p_exact_bonferroni", true, [](At at) { return Real(at.Cell().PExactBonferroni); }},
    {"p_bh", true, [](At at) { return Real(at.Cell().PBh); }},
    {"control_observed", true,
     [](At at) { return CountIf(at.Report.HasControl, at.Cell().ControlObserved); }},
    {"control_n", true, [](At at) { return CountIf(at.Report.HasControl, at.Cell().ControlN); }},
    // A cell without a test has no verdict; as count's JSON, CSV leaves it
    // to the p values.
    {"significant", false,
     [](At at) {
       Value value;
       if (IsNone(at.Cell().Z)) return value;
       value.Type = Value::Kind::kTruth;
       value.Truth = at.Cell().Significant;
       return value;
     }},
};

// Calls visit(pair, aspect) in the order of the rows.
template <typename Visit>
void ForEachCell(const AspectReport& report, Visit&& visit) {
  for (std::size_t pair = 0; pair < report.Plan.Pairs.size(); ++pair) {
    for (std::size_t aspect = 0; aspect < report.Plan.Aspects.size(); ++aspect) {
      visit(pair, aspect);
    }
  }
}

// --- text ---

constexpr std::size_t kTextWidth = 100;
constexpr std::size_t kLabel = 10;

std::string Printed(const char* format, double value) {
  if (IsNone(value)) return "-";
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, value);
  return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 63)));
}

std::string Unsigned(std::uint64_t value) {
  std::string text;
  AppendUnsigned(text, value);
  return text;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (right) out.append(pad, ' ');
  out.append(text);
  if (!right) out.append(pad, ' ');
}

void EndLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.push_back('\n');
}

// Words after a label, wrapped at kTextWidth; a word too long for a line
// stays whole on a line of its own.
void AppendWrapped(std::string& out, std::string_view label,
                   const std::vector<std::string>& words) {
  AppendPadded(out, label, kLabel, false);
  std::size_t column = kLabel;
  bool first = true;
  for (const std::string& word : words) {
    if (!first && column + 1 + word.size() > kTextWidth) {
      out.append("\n").append(kLabel, ' ');
      column = kLabel;
      first = true;
    }
    if (!first) {
      out.push_back(' ');
      ++column;
    }
    out.append(word);
    column += word.size();
    first = false;
  }
  out.push_back('\n');
}

// A table of a row per pair and aspect: the pair and the aspect on the left,
// then right-aligned values under their headings, a mark after the values of
// one column where asked. Where the whole would be wider than kTextWidth,
// the values are cut into blocks of columns, each under the pair and aspect.
struct Table {
  std::string Title;
  std::vector<std::string> Headings;
  std::vector<std::vector<std::string>> Rows;  // per row, a text per heading
  std::size_t MarkColumn = static_cast<std::size_t>(-1);
  std::vector<bool> Marks;  // per row
};

void AppendTable(std::string& out, const AspectReport& report, const Table& table) {
  std::vector<std::string> pairs;
  std::size_t pair_width = 4;
  for (const PointPair& pair : report.Plan.Pairs) {
    pairs.push_back(PairName(pair));
    pair_width = std::max(pair_width, pairs.back().size());
  }
  std::size_t aspect_width = 6;
  for (const Aspect& aspect : report.Plan.Aspects) {
    aspect_width = std::max(aspect_width, aspect.Name.size());
  }
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < table.Headings.size(); ++c) {
    std::size_t width = table.Headings[c].size();
    for (const std::vector<std::string>& row : table.Rows) width = std::max(width, row[c].size());
    widths.push_back(width + (c == table.MarkColumn ? 1 : 0));
  }
  const auto cell = [&](std::size_t c, std::string_view text, bool mark) {
    out.push_back(' ');
    if (c == table.MarkColumn) {
      AppendPadded(out, text, widths[c] - 1, true);
      out.push_back(mark ? '*' : ' ');
    } else {
      AppendPadded(out, text, widths[c], true);
    }
  };
  out.append("\n").append(table.Title).append("\n");
  const std::size_t keys = pair_width + 1 + aspect_width;
  for (std::size_t from = 0; from < widths.size();) {
    // At least one column a block, however narrow the page.
    std::size_t to = from + 1;
    std::size_t width = keys + 1 + widths[from];
    while (to < widths.size() && width + 1 + widths[to] <= kTextWidth) width += 1 + widths[to++];
    if (from != 0) out.push_back('\n');
    AppendPadded(out, "pair", pair_width, false);
    out.push_back(' ');
    AppendPadded(out, "aspect", aspect_width, false);
    for (std::size_t c = from; c < to; ++c) {
      out.push_back(' ');
      AppendPadded(out, table.Headings[c], widths[c] - (c == table.MarkColumn ? 1 : 0), true);
      if (c == table.MarkColumn) out.push_back(' ');
    }
    EndLine(out);
    std::size_t row = 0;
    ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
      AppendPadded(out, pairs[pair], pair_width, false);
      out.push_back(' ');
      AppendPadded(out, report.Plan.Aspects[aspect].Name, aspect_width, false);
      for (std::size_t c = from; c < to; ++c) {
        cell(c, table.Rows[row][c], !table.Marks.empty() && table.Marks[row]);
      }
      EndLine(out);
      ++row;
    });
    from = to;
  }
}

std::string Percent(double level) {
  return Printed("%g", 100 * level) + "%";
}

}  // namespace

void FormatAspectsText(const AspectReport& report, std::string& out) {
  const AspectResult& result = report.Result;
  const bool control = report.HasControl;
  count::AppendTextGroup(out, "group:", report.Group, report.Unique, control);
  if (control) {
    count::AppendTextGroup(out, "control:", report.Control, report.Unique, false);
  } else {
    out.append("control:  none\n");
  }
  out.append("baseline: ").append(control ? kControlNote : "none: no test without a control group");
  out.push_back('\n');
  std::vector<std::string> aspects;
  for (const Aspect& aspect : report.Plan.Aspects) {
    aspects.push_back(aspect.Name);
    // A number names its angle itself.
    if (aspect.Name.empty() || aspect.Name.front() < '0' || aspect.Name.front() > '9') {
      aspects.push_back(DegreesText(aspect.Angle));
    }
    aspects.push_back("orb");
    aspects.push_back(DegreesText(aspect.Orb) + ",");
  }
  if (aspects.empty()) {
    aspects.emplace_back("none");
  } else {
    aspects.back().back() = ';';
    aspects.emplace_back("in degrees");
  }
  AppendWrapped(out, "aspects:", aspects);
  out.append("pairs:    ");
  AppendUnsigned(out, report.Plan.Pairs.size());
  out.append("; n: the records with both positions known\n");

  const std::string level = Percent(result.Confidence);
  Table counts;
  counts.Title =
      "observed count per pair and aspect, percent of n with its " + level + " Wilson interval";
  counts.Headings = {"observed", "n", "percent", "low", "high"};
  if (control) counts.Headings.insert(counts.Headings.end(), {"C_a", "C_n"});
  Table ratios;
  ratios.Title = "observed / expected with its " + level + " Katz interval, and the z test";
  ratios.Headings = {"expected", "ratio", "low", "high", "z", "p", "p_bonferroni"};
  Table exact;
  exact.Title = "Fisher's exact test (* significant after Bonferroni)";
  exact.Headings = {"p_exact", "p_exact_bonferroni", "p_bh"};
  exact.MarkColumn = 1;
  for (const AspectCell& cell : result.Cells) {
    std::vector<std::string>& row = counts.Rows.emplace_back();
    row = {Unsigned(cell.Observed), Unsigned(cell.N), Printed("%.2f", cell.Percent),
           Printed("%.2f", cell.PercentLow), Printed("%.2f", cell.PercentHigh)};
    if (!control) continue;
    row.push_back(Unsigned(cell.ControlObserved));
    row.push_back(Unsigned(cell.ControlN));
    ratios.Rows.push_back({Printed("%.1f", cell.Expected), Printed("%.2f", cell.Ratio),
                           Printed("%.2f", cell.RatioLow), Printed("%.2f", cell.RatioHigh),
                           Printed("%.2f", cell.Z), Printed("%.2g", cell.P),
                           Printed("%.2g", cell.PBonferroni)});
    exact.Rows.push_back({Printed("%.2g", cell.PExact), Printed("%.2g", cell.PExactBonferroni),
                          Printed("%.2g", cell.PBh)});
    exact.Marks.push_back(cell.Significant);
  }
  AppendTable(out, report, counts);
  if (!control) {
    out.append(
        "\nno test: aspect frequencies follow the planets' motions, so a control group is "
        "needed to test them\n");
    return;
  }
  AppendTable(out, report, ratios);
  AppendTable(out, report, exact);
  out.append("\nC_a, C_n: the control's observed count and n; - where a value does not apply\n");
  out.append("* the exact test significant at alpha = 0.05 after Bonferroni's correction over ");
  AppendUnsigned(out, static_cast<std::uint64_t>(result.TestedCells));
  out.append(result.TestedCells == 1 ? " test\n" : " tests\n");
  out.append("p_bh: the exact p after Benjamini-Hochberg's correction over the same tests\n");
}

void FormatAspectsCsv(const AspectReport& report, std::string& out) {
  out.append(kCsvHeader).push_back('\n');
  ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
    const Place at{report, pair, aspect};
    bool first = true;
    for (const Column& column : kColumns) {
      if (!column.InCsv) continue;
      if (!first) out.push_back(',');
      first = false;
      const Value value = column.Get(at);
      switch (value.Type) {
        case Value::Kind::kNone:
          break;
        case Value::Kind::kCount:
          AppendUnsigned(out, value.Count);
          break;
        case Value::Kind::kReal:
          AppendReal(out, value.Real);
          break;
        case Value::Kind::kTruth:
          out.append(value.Truth ? "true" : "false");
          break;
        case Value::Kind::kText:
          text::AppendCsvField(out, value.Text);
          break;
        case Value::Kind::kDegrees:
          out.append(value.Text);
          break;
      }
    }
    out.push_back('\n');
  });
}

namespace {

void AppendJsonValue(std::string& out, const Value& value) {
  switch (value.Type) {
    case Value::Kind::kNone:
      out.append("null");
      break;
    case Value::Kind::kCount:
      AppendUnsigned(out, value.Count);
      break;
    case Value::Kind::kReal:
      AppendReal(out, value.Real);
      break;
    case Value::Kind::kTruth:
      out.append(value.Truth ? "true" : "false");
      break;
    case Value::Kind::kText:
      text::AppendJsonString(out, value.Text);
      break;
    case Value::Kind::kDegrees:
      out.append(value.Text);
      break;
  }
}

}  // namespace

void FormatAspectsJson(const AspectReport& report, std::string& out) {
  const AspectResult& result = report.Result;
  const bool control = report.HasControl;
  out.append("{\n  \"group\": ");
  count::AppendJsonGroup(out, report.Group, control);
  out.append(",\n  \"control\": ");
  if (control) {
    count::AppendJsonGroup(out, report.Control, false);
  } else {
    out.append("null");
  }
  out.append(",\n  \"unique\": ").append(report.Unique ? "true" : "false");
  out.append(",\n  \"baseline\": ");
  text::AppendJsonString(out, control ? "control" : "none");
  out.append(",\n  \"baseline_note\": ");
  text::AppendJsonString(out, control ? kControlNote : kNoBaselineNote);
  out.append(",\n  \"alpha\": ");
  AppendReal(out, count::kAlpha);
  out.append(",\n  \"confidence\": ");
  AppendReal(out, result.Confidence);
  out.append(",\n  \"tested_cells\": ");
  AppendUnsigned(out, static_cast<std::uint64_t>(result.TestedCells));
  out.append(",\n  \"aspects\": [");
  for (std::size_t a = 0; a < report.Plan.Aspects.size(); ++a) {
    const Aspect& aspect = report.Plan.Aspects[a];
    out.append(a == 0 ? "\n    {\"aspect\": " : ",\n    {\"aspect\": ");
    text::AppendJsonString(out, aspect.Name);
    out.append(", \"angle\": ").append(DegreesText(aspect.Angle));
    out.append(", \"orb\": ").append(DegreesText(aspect.Orb)).push_back('}');
  }
  out.append(report.Plan.Aspects.empty() ? "]" : "\n  ]");
  out.append(",\n  \"cells\": [");
  bool first_cell = true;
  ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
    const Place at{report, pair, aspect};
    out.append(first_cell ? "\n    {" : ",\n    {");
    first_cell = false;
    bool first = true;
    for (const Column& column : kColumns) {
      if (!first) out.append(", ");
      first = false;
      text::AppendJsonString(out, column.Name);
      out.append(": ");
      AppendJsonValue(out, column.Get(at));
    }
    out.push_back('}');
  });
  out.append(first_cell ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace skyl::aspects
