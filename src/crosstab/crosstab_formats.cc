/*
 * Turns an analysed cross-tabulation into text, CSV or JSON, appending to the caller's string. CSV
 * and JSON share two constexpr tables that pair a key with a function reading its value from a
 * CellPlace, so a key added there reaches both formats in the same order. The text format builds
 * Grids of ready-made strings and lays them out afterwards, since the column widths depend on the
 * longest text. Nothing is tested or estimated here: the statistics, marks and reasons come from
 * the CrosstabResult, and the margins of the count grids are the only sums made.
 */
#include "crosstab/crosstab_formats.h"

#include <algorithm>
#include <vector>

#include "count/columns.h"
#include "count/format_pieces.h"
#include "count/statistics.h"
#include "text/escapes.h"

namespace skyl::crosstab {

namespace {

// Copies the name into a string of its own, so that callers can store it, measure it or join it to
// other text.
std::string LevelText(chart::Grouping grouping, int level) {
  return std::string(chart::LevelName(grouping, level));
}

using count::AppendJsonLine;
using count::AppendJsonMember;
using count::AppendPadded;
using count::AppendReal;
using count::AppendUnsigned;
using count::ColumnValue;
using count::CountValue;
using count::CountValueIf;
using count::EndLine;
using count::IsNone;
using count::kLabelWidth;
using count::kTextWidth;
using count::PercentText;
using count::Printed;
using count::RealValue;
using count::TextReal;
using count::TextValue;
using count::TruthValue;
using count::TruthValueIf;
using count::UnsignedText;

// ---- values shared by CSV and JSON ----

// Where a cell's values are taken, with its levels' names made once.
struct CellPlace {
  // The references and views own nothing: the result, the cell and the strings behind the level
  // names must outlive the place.
  const CrosstabResult& Result;
  const CellResult& Cell;
  std::string_view RowLevel;
  std::string_view ColLevel;
};

// The index is not checked: point must be a valid place in the table, and a negative one would
// turn into a huge index in the cast.
std::string_view PointName(int point) {
  return chart::PlanetNameTable[static_cast<std::size_t>(point)];
}

// The one condition behind df, the low-expected flag and the printed statistics, so the formats
// agree on when a table counts as tested.
bool Tested(const TableResult& table) {
  return table.Test == TableTest::kTested;
}

// Value is a plain function pointer, to which a lambda without captures converts. That lets the
// tables below be constexpr, and it means that a column has to find its value from the place
// alone.
struct CellColumn {
  std::string_view Name;
  ColumnValue (*Value)(const CellPlace& at);
};

using At = const CellPlace&;

// A cell's keys, in the order of the CSV header.
constexpr CellColumn kCellColumns[] = {
    {"row_point", [](At at) { return TextValue(PointName(at.Result.Axes.Rows.Point)); }},
    {"row_level", [](At at) { return TextValue(at.RowLevel); }},
    {"col_point", [](At at) { return TextValue(PointName(at.Result.Axes.Cols.Point)); }},
    {"col_level", [](At at) { return TextValue(at.ColLevel); }},
    {"observed", [](At at) { return CountValue(at.Cell.Observed); }},
    {"n", [](At at) { return CountValue(at.Result.N); }},
    {"percent", [](At at) { return RealValue(at.Cell.Percent); }},
    {"percent_low", [](At at) { return RealValue(at.Cell.PercentLow); }},
    {"percent_high", [](At at) { return RealValue(at.Cell.PercentHigh); }},
    {"expected", [](At at) { return RealValue(at.Cell.Expected); }},
    {"ratio", [](At at) { return RealValue(at.Cell.Ratio); }},
    {"ratio_low", [](At at) { return RealValue(at.Cell.RatioLow); }},
    {"ratio_high", [](At at) { return RealValue(at.Cell.RatioHigh); }},
    {"z", [](At at) { return RealValue(at.Cell.Z); }},
    {"p", [](At at) { return RealValue(at.Cell.P); }},
    {"p_exact", [](At at) { return RealValue(at.Cell.PExact); }},
    {"p_bonferroni", [](At at) { return RealValue(at.Cell.PBonferroni); }},
    {"p_exact_bonferroni", [](At at) { return RealValue(at.Cell.PExactBonferroni); }},
    {"p_bh", [](At at) { return RealValue(at.Cell.PBh); }},
    {"control_observed",
     [](At at) { return CountValueIf(at.Result.HasControl, at.Cell.ControlObserved); }},
    {"control_n", [](At at) { return CountValueIf(at.Result.HasControl, at.Result.ControlN); }},
};

// The table's test, on each CSV row and once in JSON.
constexpr CellColumn kTableColumns[] = {
    {"table_chi2", [](At at) { return RealValue(at.Result.Table.Chi2); }},
    {"table_df",
     [](At at) {
       // The cast is evaluated for an untested table too, but its value is then dropped and the
       // field has none.
       return CountValueIf(Tested(at.Result.Table), static_cast<std::uint64_t>(at.Result.Table.Df));
     }},
    {"table_p", [](At at) { return RealValue(at.Result.Table.P); }},
    {"table_cramer_v", [](At at) { return RealValue(at.Result.Table.CramerV); }},
};

// The names of a grouping's levels, made once for every format.
std::vector<std::string> LevelNames(chart::Grouping grouping) {
  // The position in the vector is the level, so cell.Row and cell.Col index it directly. The
  // vector must stay unchanged while a CellPlace views its strings.
  std::vector<std::string> names;
  for (int level = 0; level < chart::LevelCount(grouping); ++level) {
    names.push_back(LevelText(grouping, level));
  }
  return names;
}

// ---- JSON ----

void AppendJsonAxis(std::string& out, const Axis& axis) {
  // Writes one object on the key's own line, such as {"point": "Sun", "grouping": "polarity"}. The
  // names go through AppendJsonString, which adds their quotes.
  out.append("{\"point\": ");
  text::AppendJsonString(out, PointName(axis.Point));
  out.append(", \"grouping\": ");
  text::AppendJsonString(out, chart::GroupingName(axis.By));
  out.push_back('}');
}

// ---- text ----

// A level's heading over a column of the grids: short enough that twelve
// signs fit a line.
std::string LevelHeading(chart::Grouping grouping, int level) {
  const auto at = static_cast<std::size_t>(level);
  // Signs and decans are shortened to the sign's abbreviation; the other groupings keep their full
  // level names.
  switch (grouping) {
    case chart::Grouping::kSign:
      return std::string(chart::SignAbbrevTable[at]);
    case chart::Grouping::kDecan:
      // Three decans in a row share a sign: level 4 gives 4 / 3 = 1, the second sign, and 4 % 3 =
      // 1, the digit '2'.
      return std::string(chart::SignAbbrevTable[at / 3]) + static_cast<char>('1' + at % 3);
    default:
      return LevelText(grouping, level);
  }
}

// A table of right-aligned texts under column headings, each row after its
// label, with an optional mark after each cell; cut into blocks of columns
// where the whole would be wider than kTextWidth.
struct Grid {
  // Headings and Labels fix the shape. Cells needs a row for each label with a text for each
  // heading, and Marks, unless empty, the same shape, because AppendGrid indexes both unchecked.
  std::string Title;
  std::vector<std::string> Headings;
  std::vector<std::string> Labels;
  std::vector<std::vector<std::string>> Cells;  // [row][column]
  std::vector<std::vector<char>> Marks;         // [row][column]; empty for none
};

// Measures the whole grid first and then writes it block by block, so that the columns of all
// blocks are equally wide and each block repeats its headings and row labels.
void AppendGrid(std::string& out, const Grid& grid) {
  std::size_t label_width = 0;
  for (const std::string& label : grid.Labels) label_width = std::max(label_width, label.size());
  std::size_t cell_width = 3;
  for (const std::string& heading : grid.Headings) {
    cell_width = std::max(cell_width, heading.size());
  }
  for (const auto& row : grid.Cells) {
    for (const std::string& cell : row) cell_width = std::max(cell_width, cell.size());
  }
  // Once a grid has marks, every cell gives up one character for them, blank marks included, so
  // that the rows stay aligned.
  const std::size_t mark = grid.Marks.empty() ? 0 : 1;
  // The 1 is the blank before the cell. With headings of 8 characters a column takes 1 + 8 = 9,
  // and 10 with marks.
  const std::size_t per_column = 1 + cell_width + mark;
  // The sizes are unsigned, so a label wider than the line must give 0 here rather than wrap round
  // to a huge room.
  const std::size_t room = kTextWidth > label_width ? kTextWidth - label_width : 0;
  // At least one column a block: with 0 the loop below would never advance. A room of 92 and
  // columns of 10 give 9 a block.
  const std::size_t per_block = std::max<std::size_t>(1, room / per_column);
  const std::size_t columns = grid.Headings.size();
  out.append("\n").append(grid.Title).append("\n");
  for (std::size_t from = 0; from < columns; from += per_block) {
    // The last block takes what is left: 13 columns in blocks of 9 end at 9 and then at 13.
    const std::size_t to = std::min(columns, from + per_block);
    if (from != 0) out.push_back('\n');
    out.append(label_width, ' ');
    for (std::size_t c = from; c < to; ++c) {
      out.push_back(' ');
      AppendPadded(out, grid.Headings[c], cell_width, true);
      // Leaves the mark's place empty over the cells. At the end of the line this is a trailing
      // blank, which EndLine removes.
      out.append(mark, ' ');
    }
    EndLine(out);
    for (std::size_t r = 0; r < grid.Labels.size(); ++r) {
      AppendPadded(out, grid.Labels[r], label_width, false);
      for (std::size_t c = from; c < to; ++c) {
        out.push_back(' ');
        AppendPadded(out, grid.Cells[r][c], cell_width, true);
        // A grid without marks has an empty Marks, so it must not be indexed unless mark is set.
        if (mark != 0) out.push_back(grid.Marks[r][c]);
      }
      EndLine(out);
    }
  }
}

// A grid of the levels, labels and headings filled, cells empty; with_totals
// adds a row and a column for them.
Grid LevelGrid(const CrosstabResult& result, std::string title, bool with_totals) {
  Grid grid;
  grid.Title = std::move(title);
  for (int c = 0; c < result.Cols; ++c) {
    grid.Headings.push_back(LevelHeading(result.Axes.Cols.By, c));
  }
  for (int r = 0; r < result.Rows; ++r) grid.Labels.push_back(LevelText(result.Axes.Rows.By, r));
  // The totals have to join before Cells is sized below, or the grid would lack the row and column
  // that CountGrid writes them to.
  if (with_totals) {
    grid.Headings.emplace_back("total");
    grid.Labels.emplace_back("total");
  }
  grid.Cells.assign(grid.Labels.size(), std::vector<std::string>(grid.Headings.size()));
  return grid;
}

// The counts of a table, with their margins.
Grid CountGrid(const CrosstabResult& result, std::string title, bool control) {
  // control picks the control's counts and total in place of the group's. The margins are summed
  // while the cells are placed, and since cell.Row and cell.Col decide the place, the order of
  // result.Cells does not matter.
  Grid grid = LevelGrid(result, std::move(title), true);
  std::vector<std::uint64_t> row_totals(static_cast<std::size_t>(result.Rows));
  std::vector<std::uint64_t> col_totals(static_cast<std::size_t>(result.Cols));
  for (const CellResult& cell : result.Cells) {
    const std::uint64_t count = control ? cell.ControlObserved : cell.Observed;
    grid.Cells[static_cast<std::size_t>(cell.Row)][static_cast<std::size_t>(cell.Col)] =
        UnsignedText(count);
    row_totals[static_cast<std::size_t>(cell.Row)] += count;
    col_totals[static_cast<std::size_t>(cell.Col)] += count;
  }
  // One past the last level: index rows is the total row and index cols the total column that
  // LevelGrid added.
  const auto rows = static_cast<std::size_t>(result.Rows);
  const auto cols = static_cast<std::size_t>(result.Cols);
  for (std::size_t r = 0; r < rows; ++r) grid.Cells[r][cols] = UnsignedText(row_totals[r]);
  for (std::size_t c = 0; c < cols; ++c) grid.Cells[rows][c] = UnsignedText(col_totals[c]);
  // The corner is the result's own count rather than a sum of the margins; for a table with row
  // totals 12 and 10 it is 22.
  grid.Cells[rows][cols] = UnsignedText(control ? result.ControlN : result.N);
  return grid;
}

// Gives, for example, "Sun by polarity", for the head of the report and the title of the first
// grid.
std::string AxisText(const Axis& axis) {
  return std::string(PointName(axis.Point)) + " by " + std::string(chart::GroupingName(axis.By));
}

// AppendCounted chooses the wording by records, not by known: 0 of 1 reads "record counted has",
// 22 of 24 "records counted have".
void AppendKnown(std::string& out, std::string_view label, std::uint64_t known,
                 std::uint64_t records) {
  AppendPadded(out, label, kLabelWidth, false);
  AppendUnsigned(out, known);
  out.append(" of ");
  count::AppendCounted(out, records, "record counted has", "records counted have");
  out.append(" both positions known\n");
}

// The heading names the hypothesis that goes with the baseline, so it depends on HasControl alone
// and is written even where no test was made.
void AppendTableTest(std::string& out, const CrosstabResult& result) {
  const TableResult& table = result.Table;
  out.append(result.HasControl
                 ? "\nchi-square test of homogeneity of the group and the control over the cells"
                   " that hold a record\n"
                 : "\nchi-square test of independence over the rows and columns that hold a "
                   "record\n");
  // Returns before the statistics, which an untested table does not have; the reason takes their
  // place.
  if (!Tested(table)) {
    out.append("  not tested: ").append(NotTestedReason(table.Test)).append("\n");
    return;
  }
  out.append("  chi2 ").append(Printed("%.6g", table.Chi2));
  out.append("  df ").append(UnsignedText(static_cast<std::uint64_t>(table.Df)));
  out.append("  p ").append(Printed("%.4g", table.P));
  out.append("  Cramer's V ").append(Printed("%.4f", table.CramerV));
  out.append("  low expected: ").append(table.LowExpected ? "yes" : "no").append("\n");
}

// Picks the flagged cells in the order of result.Cells and leaves their layout to
// count::AppendMarkedCells.
void AppendSignificantCells(std::string& out, const CrosstabResult& result) {
  const bool control = result.HasControl;
  // As wide as every level's name, marked or not.
  std::size_t row_width = 6;
  for (int r = 0; r < result.Rows; ++r) {
    row_width = std::max(row_width, LevelText(result.Axes.Rows.By, r).size());
  }
  // Six characters are the length of the heading "column", so short level names still leave room
  // for it.
  std::size_t col_width = 6;
  for (int c = 0; c < result.Cols; ++c) {
    col_width = std::max(col_width, LevelText(result.Axes.Cols.By, c).size());
  }
  std::vector<count::MarkedCell> marked;
  for (const CellResult& cell : result.Cells) {
    if (!cell.Significant) continue;
    // The p-values listed must be those that the mark is based on: Fisher's exact ones against a
    // control, those of the z test against independence.
    marked.push_back({LevelText(result.Axes.Rows.By, cell.Row),
                      LevelText(result.Axes.Cols.By, cell.Col), cell.Observed, cell.Expected,
                      cell.Ratio, cell.RatioLow, cell.RatioHigh, control ? cell.PExact : cell.P,
                      control ? cell.PExactBonferroni : cell.PBonferroni});
  }
  // An empty list can mean two things, and None tells them apart: no cell reached significance, or
  // no cell was to be marked at all, for which kUnmarkedNote gives the reason.
  count::AppendMarkedCells(out,
                           {.FirstHeading = "row",
                            .SecondHeading = "column",
                            .FirstWidth = row_width,
                            .SecondWidth = col_width,
                            .WithInterval = control,
                            .Confidence = result.Confidence,
                            .PHeading = control ? "p_exact" : "p",
                            .None = result.Marked ? "significant cells: none" : kUnmarkedNote},
                           marked);
}

}  // namespace

// HasControl decides the baseline line, the warning, the second count grid and the test named in
// the headings and the legend, so these have to change together.
void FormatText(const CrosstabReport& report, std::string& out) {
  const CrosstabResult& result = report.Result;
  const bool control = result.HasControl;
  // Whether there is a control is read from the result; report.Control is merely empty without
  // one, and a null pointer says so to the group writer.
  count::AppendTextGroups(out, report.Group, control ? &report.Control : nullptr, report.Unique,
                          report.KeepOverlap);
  out.append("rows:     ").append(AxisText(result.Axes.Rows)).append("\n");
  out.append("columns:  ").append(AxisText(result.Axes.Cols)).append("\n");
  // Records also takes in those with an unknown position, so the two numbers may differ, as in 22
  // of 24; the table rests on N alone.
  AppendKnown(out, "n:", result.N, result.Records);
  if (control) AppendKnown(out, "K:", result.ControlN, result.ControlRecords);
  out.append("baseline: ").append(control ? kControlNote : kIndependenceNote).append("\n");
  // With a control the expected counts come from its own table, which already holds any tie
  // between the two points, so the warning is left out.
  if (!control) {
    count::AppendWrapped(
        out, "warning:",
        count::Words("independence is no null hypothesis for points that move together, as "
                     "Sun, Mercury and Venus do; a control group is: give one with "
                     "--control"));
  }

  AppendGrid(out, CountGrid(result,
                            "observed count (rows: " + AxisText(result.Axes.Rows) +
                                ", columns: " + AxisText(result.Axes.Cols) + ")",
                            false));
  if (control) AppendGrid(out, CountGrid(result, "control count", true));

  // Neither grid has totals, so their rows and columns are exactly the levels and the cells below
  // fill them.
  Grid expected = LevelGrid(result, "expected count", false);
  Grid ratios = LevelGrid(result,
                          control ? "observed / expected (* significant, exact test after "
                                    "Bonferroni; - no expected count)"
                                  : "observed / expected (* significant, z after Bonferroni; "
                                    "- no expected count)",
                          false);
  // Shaped after the labels and headings, as AppendGrid needs; a blank stands wherever no star is
  // set.
  ratios.Marks.assign(ratios.Labels.size(), std::vector<char>(ratios.Headings.size(), ' '));
  for (const CellResult& cell : result.Cells) {
    const auto r = static_cast<std::size_t>(cell.Row);
    const auto c = static_cast<std::size_t>(cell.Col);
    // TextReal writes "-" for a value that is none, such as the ratio of a cell with no expected
    // count; a ratio of 9 / 6 prints as 1.50.
    expected.Cells[r][c] = TextReal("%.1f", cell.Expected);
    ratios.Cells[r][c] = TextReal("%.2f", cell.Ratio);
    ratios.Marks[r][c] = cell.Significant ? '*' : ' ';
  }
  AppendGrid(out, expected);
  AppendGrid(out, ratios);
  AppendTableTest(out, result);
  AppendSignificantCells(out, result);

  // Both legends break off before the number of tested cells, which is the factor of Bonferroni's
  // correction: with 4 cells tested, p = 0.0102 becomes 0.0408.
  out.append(control ? "\n* a cell whose Fisher exact test stays significant at alpha = 0.05 after "
                       "Bonferroni's correction\n  over "
                     : "\n* a cell whose adjusted residual (z) stays significant at alpha = 0.05 "
                       "after Bonferroni's correction\n  over ");
  count::AppendCounted(out, static_cast<std::uint64_t>(result.TestedCells), "cell tested",
                       "cells tested");
  out.append("; intervals at ").append(PercentText(result.Confidence)).append("\n");
  out.append("low expected: an expected count below 5, where the chi-square test is unreliable\n");
}

// Rows follow the order of result.Cells; without cells the header stands alone. A value that is
// none leaves its field empty, so the later columns keep their places.
void FormatCsv(const CrosstabReport& report, std::string& out) {
  const CrosstabResult& result = report.Result;
  // Carried over both calls, so that a comma also comes between the last cell column and the first
  // table column.
  bool first_name = true;
  count::AppendCsvNames(out, kCellColumns, first_name);
  count::AppendCsvNames(out, kTableColumns, first_name);
  out.push_back('\n');
  // Kept outside the loop, so that the names are not built again for each row and the views in at
  // stay valid.
  const std::vector<std::string> rows = LevelNames(result.Axes.Rows.By);
  const std::vector<std::string> cols = LevelNames(result.Axes.Cols.By);
  for (const CellResult& cell : result.Cells) {
    const CellPlace at{result, cell, rows[static_cast<std::size_t>(cell.Row)],
                       cols[static_cast<std::size_t>(cell.Col)]};
    // Starts afresh on each row, so that no row begins with a comma.
    bool first = true;
    count::AppendCsvFields(out, kCellColumns, at, first);
    count::AppendCsvFields(out, kTableColumns, at, first);
    out.push_back('\n');
  }
}

// AppendJsonGroups opens the object that the last append here closes, so it has to run before any
// other key is written.
void FormatJson(const CrosstabReport& report, std::string& out) {
  const CrosstabResult& result = report.Result;
  const bool control = result.HasControl;
  count::AppendJsonGroups(out, report.Group, control ? &report.Control : nullptr, report.Unique,
                          report.KeepOverlap);
  count::AppendJsonKey(out, "rows");
  AppendJsonAxis(out, result.Axes.Rows);
  count::AppendJsonKey(out, "cols");
  AppendJsonAxis(out, result.Axes.Cols);
  AppendJsonLine(out, "baseline", TextValue(control ? "control" : "independence"));
  AppendJsonLine(out, "baseline_note", TextValue(control ? kControlNote : kIndependenceNote));
  AppendJsonLine(out, "confidence", RealValue(result.Confidence));
  AppendJsonLine(out, "alpha", RealValue(count::kAlpha));
  AppendJsonLine(out, "marked", TruthValue(result.Marked));
  // A default ColumnValue is none and becomes null, so the key is present whether or not there is
  // a reason to give.
  AppendJsonLine(out, "not_marked", result.Marked ? ColumnValue{} : TextValue(kUnmarkedNote));
  AppendJsonLine(out, "n", CountValue(result.N));
  AppendJsonLine(out, "control_n", CountValueIf(control, result.ControlN));
  AppendJsonLine(out, "tested_cells", CountValue(static_cast<std::uint64_t>(result.TestedCells)));
  AppendJsonLine(out, "table_test", TextValue(control ? "homogeneity" : "independence"));
  AppendJsonLine(out, "table_tested", TruthValue(Tested(result.Table)));
  // Goes with table_tested: true pairs with null here, false with the reason.
  AppendJsonLine(
      out, "table_not_tested",
      Tested(result.Table) ? ColumnValue{} : TextValue(NotTestedReason(result.Table.Test)));
  const std::vector<std::string> rows = LevelNames(result.Axes.Rows.By);
  const std::vector<std::string> cols = LevelNames(result.Axes.Cols.By);
  // The table's values do not depend on the cell; any place reads them.
  const CellResult none{};
  // front() needs a cell, so an empty result falls back on none. Both are const objects that live
  // to the end of the function, so the reference kept in table_at stays valid.
  const CellPlace table_at{result, result.Cells.empty() ? none : result.Cells.front(), "", ""};
  for (const CellColumn& column : kTableColumns) {
    AppendJsonLine(out, column.Name, column.Value(table_at));
  }
  // Null for an untested table, where false would read as a finding that no expected count was
  // low.
  AppendJsonLine(out, "table_low_expected",
                 TruthValueIf(Tested(result.Table), result.Table.LowExpected));
  count::AppendJsonKey(out, "cells");
  out.push_back('[');
  // The comma goes before each cell but the first, since JSON allows none after the last; an empty
  // table gives an empty array.
  bool first_cell = true;
  for (const CellResult& cell : result.Cells) {
    const CellPlace at{result, cell, rows[static_cast<std::size_t>(cell.Row)],
                       cols[static_cast<std::size_t>(cell.Col)]};
    count::AppendSeparator(out, ",", first_cell);
    out.append("\n    {");
    bool first = true;
    count::AppendJsonMembers(out, kCellColumns, at, first);
    // This verdict is not in kCellColumns, so it is added by hand after the shared members and has
    // no column in the CSV.
    out.append(", ");
    // A cell without a z test has no verdict.
    AppendJsonMember(out, "significant", TruthValueIf(!IsNone(cell.P), cell.Significant));
    out.push_back('}');
  }
  out.append("\n  ]\n}\n");
}

}  // namespace skyl::crosstab
