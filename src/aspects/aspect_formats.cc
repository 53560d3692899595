/*
 * Writes a finished aspect report as text, CSV or JSON, appending to the caller's string. CSV and
 * JSON share one list of columns, each with a function that reads its value from a Place, which is
 * one pair and one aspect of the report. The text form instead turns the cells into tables of
 * strings, which AppendTable lays out in blocks of columns. All three give their rows pair by pair
 * with the aspects inside, the order in which the result's cells are stored, and some steps match
 * rows to cells by that order alone. Without a control group the text ends after the observed
 * counts, while CSV and JSON keep all their columns.
 */
#include "aspects/aspect_formats.h"

#include <algorithm>
#include <vector>

#include "count/columns.h"
#include "count/format_pieces.h"
#include "count/statistics.h"
#include "text/escapes.h"

namespace skyl::aspects {

namespace {

using chart::PlanetNameTable;
using count::AppendJsonLine;
using count::AppendPadded;
using count::AppendReal;
using count::AppendUnsigned;
using count::ColumnValue;
using count::CountValue;
using count::CountValueIf;
using count::EndLine;
using count::IsNone;
using count::kTextWidth;
using count::NumberValue;
using count::RealValue;
using count::TextReal;
using count::TextValue;
using count::TruthValueIf;
using count::UnsignedText;

// The plan's names and degrees as the outputs write them, made once for a
// report: the values of the CSV and JSON point into them.
struct PlanTexts {
  std::vector<std::string> Pairs;   // per pair, "Sun-Moon"
  std::vector<std::string> Angles;  // per aspect, its angle's degrees
  std::vector<std::string> Orbs;    // per aspect, its orb's
};

// Keeps the plan's order, so the index of a pair or an aspect in the plan finds its text here as
// well.
PlanTexts TextsOf(const AspectPlan& plan) {
  PlanTexts texts;
  for (const PointPair& pair : plan.Pairs) texts.Pairs.push_back(PairName(pair));
  for (const Aspect& aspect : plan.Aspects) {
    texts.Angles.push_back(DegreesText(aspect.Angle));
    texts.Orbs.push_back(DegreesText(aspect.Orb));
  }
  return texts;
}

// A pair and an aspect of the report.
struct Place {
  // Both are references, so the report and its texts must outlive the Place; the formatters make
  // one for each cell and drop it at once.
  const AspectReport& Report;
  const PlanTexts& Texts;
  std::size_t Pair;
  std::size_t Aspect;

  const PointPair& Points() const { return Report.Plan.Pairs[Pair]; }
  // The namespace is needed because the member Aspect, an index, hides the type of that name
  // inside this struct.
  const aspects::Aspect& Counted() const { return Report.Plan.Aspects[Aspect]; }
  const AspectCell& Cell() const {
    // The cells have no slot for records in no aspect, unlike a tally's Observed, so a row is as
    // long as the list of aspects: with 4 aspects, pair 2 and aspect 1 are cell 2 * 4 + 1 = 9.
    return Report.Result.Cells[Pair * Report.Plan.Aspects.size() + Aspect];
  }
};

struct Column {
  std::string_view Name;  // in CSV and JSON
  // A plain function pointer, so the lambdas of the list below cannot capture; whatever a column
  // needs has to be reachable from the Place.
  ColumnValue (*Value)(const Place& at);
};

using At = const Place&;

// In the order of the CSV header; JSON adds "significant".
const Column kColumns[] = {
    {"pair", [](At at) { return TextValue(at.Texts.Pairs[at.Pair]); }},
    {"point_a", [](At at) { return TextValue(PlanetNameTable[at.Points().A]); }},
    {"point_b", [](At at) { return TextValue(PlanetNameTable[at.Points().B]); }},
    {"aspect", [](At at) { return TextValue(at.Counted().Name); }},
    {"angle", [](At at) { return NumberValue(at.Texts.Angles[at.Aspect]); }},
    {"orb", [](At at) { return NumberValue(at.Texts.Orbs[at.Aspect]); }},
    {"observed", [](At at) { return CountValue(at.Cell().Observed); }},
    {"n", [](At at) { return CountValue(at.Cell().N); }},
    {"percent", [](At at) { return RealValue(at.Cell().Percent); }},
    {"percent_low", [](At at) { return RealValue(at.Cell().PercentLow); }},
    {"percent_high", [](At at) { return RealValue(at.Cell().PercentHigh); }},
    {"expected", [](At at) { return RealValue(at.Cell().Expected); }},
    {"ratio", [](At at) { return RealValue(at.Cell().Ratio); }},
    {"ratio_low", [](At at) { return RealValue(at.Cell().RatioLow); }},
    {"ratio_high", [](At at) { return RealValue(at.Cell().RatioHigh); }},
    {"z", [](At at) { return RealValue(at.Cell().Z); }},
    {"p", [](At at) { return RealValue(at.Cell().P); }},
    {"p_exact", [](At at) { return RealValue(at.Cell().PExact); }},
    {"p_bonferroni", [](At at) { return RealValue(at.Cell().PBonferroni); }},
    {"p_exact_bonferroni", [](At at) { return RealValue(at.Cell().PExactBonferroni); }},
    {"p_bh", [](At at) { return RealValue(at.Cell().PBh); }},
    {"control_observed",
     [](At at) { return CountValueIf(at.Report.HasControl, at.Cell().ControlObserved); }},
    {"control_n", [](At at) { return CountValueIf(at.Report.HasControl, at.Cell().ControlN); }},
};

// A cell without a test has no verdict; as count's JSON, CSV leaves it to
// the p values.
ColumnValue Significant(const Place& at) {
  // A missing z is what tells that the cell was not tested, so that a false verdict is written
  // only where there was a test to fail.
  return TruthValueIf(!IsNone(at.Cell().Z), at.Cell().Significant);
}

// Calls visit(pair, aspect) in the order of the rows.
template <typename Visit>
void ForEachCell(const AspectReport& report, Visit&& visit) {
  // AppendTable counts its rows along with these visits, so the nesting must stay that of
  // Result.Cells: pairs outside, aspects inside.
  for (std::size_t pair = 0; pair < report.Plan.Pairs.size(); ++pair) {
    for (std::size_t aspect = 0; aspect < report.Plan.Aspects.size(); ++aspect) {
      visit(pair, aspect);
    }
  }
}

// --- text ---

// A table of a row per pair and aspect: the pair and the aspect on the left,
// then right-aligned values under their headings, a mark after the values of
// one column where asked. Where the whole would be wider than kTextWidth,
// the values are cut into blocks of columns, each under the pair and aspect.
struct Table {
  std::string Title;
  std::vector<std::string> Headings;
  // Each row needs a text for every heading, as AppendTable reads it by the heading's index
  // without a check.
  std::vector<std::vector<std::string>> Rows;  // per row, a text per heading
  // The largest size_t equals no column's index, so a table that does not set it has no marked
  // column.
  std::size_t MarkColumn = static_cast<std::size_t>(-1);
  // Left empty in a table without marks; otherwise it must have as many entries as Rows.
  std::vector<bool> Marks;  // per row
};

void AppendTable(std::string& out, const AspectReport& report, const PlanTexts& texts,
                 const Table& table) {
  // The least widths, 4 here and 6 below, are the lengths of the headings "pair" and "aspect".
  std::size_t pair_width = 4;
  for (const std::string& pair : texts.Pairs) pair_width = std::max(pair_width, pair.size());
  std::size_t aspect_width = 6;
  for (const Aspect& aspect : report.Plan.Aspects) {
    aspect_width = std::max(aspect_width, aspect.Name.size());
  }
  std::vector<std::size_t> widths;
  for (std::size_t c = 0; c < table.Headings.size(); ++c) {
    std::size_t width = table.Headings[c].size();
    for (const std::vector<std::string>& row : table.Rows) width = std::max(width, row[c].size());
    // The marked column is one wider, for the star or the blank in its place. The heading
    // "p_exact_bonferroni" has 18 characters, so its column takes at least 19.
    widths.push_back(width + (c == table.MarkColumn ? 1 : 0));
  }
  // Writes one value with the blank before it. In the marked column the text is padded to one less
  // than the width and the last place is the mark's, so that the digits line up with or without a
  // star.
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
  // The header has no step of its own: from moves to the end of the block at the bottom of the
  // loop. A table without headings gets its title and nothing more.
  for (std::size_t from = 0; from < widths.size();) {
    // At least one column a block, however narrow the page.
    std::size_t to = from + 1;
    // The width of a line so far: the pair and aspect, a blank and the first column. The loop
    // below adds a column, with its blank, as long as the line still fits, and leaves to at the
    // first column of the next block.
    std::size_t width = keys + 1 + widths[from];
    while (to < widths.size() && width + 1 + widths[to] <= kTextWidth) width += 1 + widths[to++];
    if (from != 0) out.push_back('\n');
    AppendPadded(out, "pair", pair_width, false);
    out.push_back(' ');
    AppendPadded(out, "aspect", aspect_width, false);
    for (std::size_t c = from; c < to; ++c) {
      out.push_back(' ');
      // The heading leaves out the mark's place too, and the blank after it fills that place, so
      // the heading ends above the last digit and not above the star.
      AppendPadded(out, table.Headings[c], widths[c] - (c == table.MarkColumn ? 1 : 0), true);
      if (c == table.MarkColumn) out.push_back(' ');
    }
    EndLine(out);
    // Starts again at zero for each block, since every block repeats all the rows with other
    // columns.
    std::size_t row = 0;
    ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
      AppendPadded(out, texts.Pairs[pair], pair_width, false);
      out.push_back(' ');
      AppendPadded(out, report.Plan.Aspects[aspect].Name, aspect_width, false);
      for (std::size_t c = from; c < to; ++c) {
        // The test for empty comes first and keeps Marks from being read in a table that has none.
        cell(c, table.Rows[row][c], !table.Marks.empty() && table.Marks[row]);
      }
      EndLine(out);
      ++row;
    });
    from = to;
  }
}

}  // namespace

void FormatAspectsText(const AspectReport& report, std::string& out) {
  const AspectResult& result = report.Result;
  const bool control = report.HasControl;
  // A null control stands for a report without one, and report.Control is not passed on then.
  count::AppendTextGroups(out, report.Group, control ? &report.Control : nullptr, report.Unique,
                          report.KeepOverlap);
  out.append("baseline: ").append(control ? kControlNote : "none: no test without a control group");
  out.push_back('\n');
  std::vector<std::string> aspects;
  for (const Aspect& aspect : report.Plan.Aspects) {
    aspects.push_back(aspect.Name);
    // A number names its angle itself.
    if (aspect.Name.empty() || aspect.Name.front() < '0' || aspect.Name.front() > '9') {
      // So an aspect named by a word gives its name, its angle, "orb" and the orb, and one named
      // 10 gives just the name, "orb" and the orb.
      aspects.push_back(DegreesText(aspect.Angle));
    }
    aspects.push_back("orb");
    aspects.push_back(DegreesText(aspect.Orb) + ",");
  }
  // The list must be tested before its last piece is touched, as back() of an empty vector is
  // undefined.
  if (aspects.empty()) {
    aspects.emplace_back("none");
  } else {
    // The last piece is an orb and ends in the comma added above, so this turns that comma into
    // the semicolon before "in degrees".
    aspects.back().back() = ';';
    aspects.emplace_back("in degrees");
  }
  count::AppendWrapped(out, "aspects:", aspects);
  // The blanks make this as long as "baseline: ", so that the two texts begin in the same column.
  out.append("pairs:    ");
  AppendUnsigned(out, report.Plan.Pairs.size());
  out.append("; n: the records with both positions known\n");

  const std::string level = count::PercentText(result.Confidence);
  Table counts;
  counts.Title =
      "observed count per pair and aspect, percent of n with its " + level + " Wilson interval";
  counts.Headings = {"observed", "n", "percent", "low", "high"};
  // These two headings go with the two values added to each row below under the same condition;
  // one without the other would leave rows and headings of different lengths.
  if (control) counts.Headings.insert(counts.Headings.end(), {"C_a", "C_n"});
  Table ratios;
  ratios.Title = "observed / expected with its " + level + " Katz interval, and the z test";
  ratios.Headings = {"expected", "ratio", "low", "high", "z", "p", "p_bonferroni"};
  Table exact;
  exact.Title = "Fisher's exact test (* significant after Bonferroni)";
  exact.Headings = {"p_exact", "p_exact_bonferroni", "p_bh"};
  // An index into Headings: the star stands at p_exact_bonferroni, the value that the title says
  // it is about.
  exact.MarkColumn = 1;
  // Goes through the cells as stored, which gives the rows the order in which ForEachCell later
  // visits them.
  for (const AspectCell& cell : result.Cells) {
    std::vector<std::string>& row = counts.Rows.emplace_back();
    row = {UnsignedText(cell.Observed), UnsignedText(cell.N), TextReal("%.2f", cell.Percent),
           TextReal("%.2f", cell.PercentLow), TextReal("%.2f", cell.PercentHigh)};
    // Without a control the ratio and exact tables get no rows; they are not printed either, as
    // the function returns after the counts.
    if (!control) continue;
    row.push_back(UnsignedText(cell.ControlObserved));
    row.push_back(UnsignedText(cell.ControlN));
    // The order of these values is that of the headings above. The p values use two significant
    // digits rather than two decimals, so that 0.0000123 reads 1.2e-05 and not 0.00.
    ratios.Rows.push_back({TextReal("%.1f", cell.Expected), TextReal("%.2f", cell.Ratio),
                           TextReal("%.2f", cell.RatioLow), TextReal("%.2f", cell.RatioHigh),
                           TextReal("%.2f", cell.Z), TextReal("%.2g", cell.P),
                           TextReal("%.2g", cell.PBonferroni)});
    exact.Rows.push_back({TextReal("%.2g", cell.PExact), TextReal("%.2g", cell.PExactBonferroni),
                          TextReal("%.2g", cell.PBh)});
    // One mark for each row of the exact table, added beside it so that the two stay the same
    // length.
    exact.Marks.push_back(cell.Significant);
  }
  const PlanTexts texts = TextsOf(report.Plan);
  AppendTable(out, report, texts, counts);
  if (!control) {
    out.append(
        "\nno test: aspect frequencies follow the planets' motions, so a control group is "
        "needed to test them\n");
    // Everything below speaks of tests, from the ratios to the list of significant cells, and has
    // no meaning without a control.
    return;
  }
  AppendTable(out, report, texts, ratios);
  AppendTable(out, report, texts, exact);
  out.append("\nC_a, C_n: the control's observed count and n; - where a value does not apply\n");
  out.append("* the exact test significant at alpha = 0.05 after Bonferroni's correction over ");
  count::AppendCounted(out, static_cast<std::uint64_t>(result.TestedCells), "test", "tests");
  out.push_back('\n');
  out.append("p_bh: the exact p after Benjamini-Hochberg's correction over the same tests\n");

  // The same widths as AppendTable works out for itself, with the same least values, so that the
  // list of significant cells has its pair and aspect columns as wide as those of the tables.
  std::size_t aspect_width = 6;
  for (const Aspect& aspect : report.Plan.Aspects) {
    aspect_width = std::max(aspect_width, aspect.Name.size());
  }
  std::size_t pair_width = 4;
  for (const std::string& pair : texts.Pairs) pair_width = std::max(pair_width, pair.size());
  std::vector<count::MarkedCell> marked;
  ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
    // The Place is a temporary used for its index arithmetic alone. The reference stays good after
    // it is gone, because the cell belongs to the report.
    const AspectCell& cell = Place{report, texts, pair, aspect}.Cell();
    // Significant is the flag behind the stars as well, so the list and the marked rows agree.
    if (!cell.Significant) return;
    marked.push_back({texts.Pairs[pair], report.Plan.Aspects[aspect].Name, cell.Observed,
                      cell.Expected, cell.Ratio, cell.RatioLow, cell.RatioHigh, cell.PExact,
                      cell.PExactBonferroni});
  });
  count::AppendMarkedCells(out,
                           {.FirstHeading = "pair",
                            .SecondHeading = "aspect",
                            .FirstWidth = pair_width,
                            .SecondWidth = aspect_width,
                            .WithInterval = true,
                            .Confidence = result.Confidence,
                            .PHeading = "p_exact",
                            .None = "no cell is significant"},
                           marked);
}

void FormatAspectsCsv(const AspectReport& report, std::string& out) {
  // The header is a constant of its own and not built from kColumns, so a column that is added,
  // moved or renamed has to be changed in both.
  out.append(kCsvHeader).push_back('\n');
  // Made before the loop and kept until it ends, since the values of each row refer to these
  // strings.
  const PlanTexts texts = TextsOf(report.Plan);
  ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
    const Place at{report, texts, pair, aspect};
    // Begins anew for every line, as each has a first field of its own.
    bool first = true;
    count::AppendCsvFields(out, kColumns, at, first);
    out.push_back('\n');
  });
}

void FormatAspectsJson(const AspectReport& report, std::string& out) {
  const AspectResult& result = report.Result;
  const bool control = report.HasControl;
  // Must stay the first output: this function closes the outer object on its last line but does
  // not itself write the brace that opens it.
  count::AppendJsonGroups(out, report.Group, control ? &report.Control : nullptr, report.Unique,
                          report.KeepOverlap);
  AppendJsonLine(out, "baseline", TextValue(control ? "control" : "none"));
  AppendJsonLine(out, "baseline_note", TextValue(control ? kControlNote : kNoBaselineNote));
  AppendJsonLine(out, "alpha", RealValue(count::kAlpha));
  AppendJsonLine(out, "confidence", RealValue(result.Confidence));
  AppendJsonLine(out, "tested_cells", CountValue(static_cast<std::uint64_t>(result.TestedCells)));
  const PlanTexts texts = TextsOf(report.Plan);
  count::AppendJsonKey(out, "aspects");
  out.push_back('[');
  for (std::size_t a = 0; a < report.Plan.Aspects.size(); ++a) {
    const Aspect& aspect = report.Plan.Aspects[a];
    out.append(a == 0 ? "\n    {\"aspect\": " : ",\n    {\"aspect\": ");
    // The name goes through the JSON string writer, which quotes and escapes it; the angle and the
    // orb below are written bare, as numbers.
    text::AppendJsonString(out, aspect.Name);
    out.append(", \"angle\": ").append(texts.Angles[a]);
    out.append(", \"orb\": ").append(texts.Orbs[a]).push_back('}');
  }
  // An empty list closes on the same line as "[]"; otherwise the bracket goes on a line of its own
  // under the entries.
  out.append(report.Plan.Aspects.empty() ? "]" : "\n  ]");
  count::AppendJsonKey(out, "cells");
  out.push_back('[');
  // Passed to AppendSeparator for every cell and read once more after the loop, where it still
  // being true means that there was no cell. It has to be separate from first, which restarts with
  // each object.
  bool first_cell = true;
  ForEachCell(report, [&](std::size_t pair, std::size_t aspect) {
    const Place at{report, texts, pair, aspect};
    count::AppendSeparator(out, ",", first_cell);
    out.append("\n    {");
    bool first = true;
    count::AppendJsonMembers(out, kColumns, at, first);
    // This comma needs no test, because kColumns is not empty and a member has been written before
    // it.
    out.append(", ");
    count::AppendJsonMember(out, "significant", Significant(at));
    out.push_back('}');
  });
  // Closes the array of cells and then the outer object, with the bracket directly after the
  // opening one when no cell was written.
  out.append(first_cell ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace skyl::aspects
