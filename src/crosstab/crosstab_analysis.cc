/*
 * Computes the statistics of a table that crosses two groupings, from counts already made. Analyze
 * first lays out all cells with their counts and no statistics, then tests them either against a
 * control or against independence of rows and columns. Only then does it correct the p values over
 * the whole table and set the marks, since the correction needs every cell's result. A table that
 * cannot be tested keeps its counts and says why in Table.Test.
 */
#include "crosstab/crosstab_analysis.h"

#include <algorithm>
#include <cmath>

#include "stats/cell_tests.h"
#include "stats/distributions.h"
#include "stats/intervals.h"

namespace skyl::crosstab {

namespace {

using stats::IsNone;
using stats::kNone;

double Real(std::uint64_t value) {
  return static_cast<double>(value);
}

// The cells' counts, with every other value none.
void CountsOnly(const CrosstabCounts& group, const CrosstabCounts* control,
                CrosstabResult& result) {
  result.Cells.reserve(static_cast<std::size_t>(result.Rows * result.Cols));
  // Row by row, so the cell of row r and column c is at r * Cols + c.
  for (int r = 0; r < result.Rows; ++r) {
    for (int c = 0; c < result.Cols; ++c) {
      CellResult cell;
      // Assigns only the statistics part of the cell; its place and counts are set next.
      static_cast<stats::CellStatistics&>(cell) = stats::NoStatistics();
      cell.Row = r;
      cell.Col = c;
      cell.Observed = group.Cells[r][c];
      cell.ControlObserved = control != nullptr ? control->Cells[r][c] : 0;
      result.Cells.push_back(cell);
    }
  }
  // Starts as tested with no values; the steps below change Test where a test turns out
  // impossible.
  result.Table = {TableTest::kTested, kNone, 0, kNone, kNone, false};
}

void AgainstControl(CrosstabResult& result, double z_level) {
  TableResult& table = result.Table;
  // Returns before any division by the control's total, leaving the cells without control
  // statistics.
  if (result.ControlN == 0) {
    table.Test = TableTest::kNoControlRecords;
    return;
  }
  const double n = Real(result.N);
  const double control_n = Real(result.ControlN);
  const double total = n + control_n;
  double chi2 = 0;
  int cells = 0;
  for (CellResult& cell : result.Cells) {
    const double observed = Real(cell.Observed);
    const double control = Real(cell.ControlObserved);
    // Done for every cell, also one that is empty in both groups and so skipped by the chi-square
    // sum below.
    stats::SetControlTest(cell, cell.Observed, result.N, cell.ControlObserved, result.ControlN,
                          z_level);
    // The 2 x cells table of homogeneity over the cells that hold a record.
    if (observed + control == 0) continue;
    ++cells;
    // Both groups are expected to share the pooled proportion. With N = 30, a control of 60 and a
    // cell holding 12 and 6, the expected counts are 30 x 18 / 90 = 6 and 12, which add 36/6 +
    // 36/12 = 9 to chi2.
    const double group_expected = n * (observed + control) / total;
    const double control_expected = control_n * (observed + control) / total;
    chi2 += (observed - group_expected) * (observed - group_expected) / group_expected;
    chi2 += (control - control_expected) * (control - control_expected) / control_expected;
    table.LowExpected = table.LowExpected || group_expected < 5 || control_expected < 5;
  }
  // One filled cell leaves 0 degrees of freedom. The low flag is taken back, as it speaks of a
  // test that was not made.
  if (cells < 2) {
    table.Test = TableTest::kTooFewCells;
    table.LowExpected = false;
    return;
  }
  table.Chi2 = chi2;
  table.Df = cells - 1;
  table.CramerV = stats::CramerV(chi2, total);
}

// Needs N above 0, which Analyze checks first, as every share is divided by it.
void AgainstIndependence(CrosstabResult& result, const CrosstabCounts& group) {
  std::uint64_t row_totals[kMostLevels] = {};
  std::uint64_t col_totals[kMostLevels] = {};
  for (int r = 0; r < result.Rows; ++r) {
    for (int c = 0; c < result.Cols; ++c) {
      row_totals[r] += group.Cells[r][c];
      col_totals[c] += group.Cells[r][c];
    }
  }
  const double n = Real(result.N);
  int rows = 0;
  int cols = 0;
  for (int r = 0; r < result.Rows; ++r) rows += row_totals[r] != 0 ? 1 : 0;
  for (int c = 0; c < result.Cols; ++c) cols += col_totals[c] != 0 ? 1 : 0;
  TableResult& table = result.Table;
  double chi2 = 0;
  for (CellResult& cell : result.Cells) {
    const double row_share = Real(row_totals[cell.Row]) / n;
    const double col_share = Real(col_totals[cell.Col]) / n;
    const double observed = Real(cell.Observed);
    // With N = 100, a row of 20 and a column of 30, this is 100 x 0.2 x 0.3 = 6.
    const double expected = n * row_share * col_share;
    cell.Expected = expected;
    if (expected == 0) continue;  // an empty row or column: outside the test
    cell.Ratio = observed / expected;
    // The spread of the adjusted residual: for those shares sqrt(6 x 0.8 x 0.7) = 1.83, so 10
    // observed give z = 4 / 1.83 = 2.18. A row or column that holds all the records makes the
    // spread 0, and Z stays none.
    const double spread = std::sqrt(expected * (1 - row_share) * (1 - col_share));
    if (spread > 0) cell.Z = (observed - expected) / spread;
    chi2 += (observed - expected) * (observed - expected) / expected;
    table.LowExpected = table.LowExpected || expected < 5;
  }
  if (rows < 2 || cols < 2) {
    table.Test = TableTest::kTooFewCells;
    table.LowExpected = false;
    return;
  }
  table.Chi2 = chi2;
  // Only rows and columns that hold a record count: 3 by 4 of them give 2 x 3 = 6 degrees of
  // freedom.
  table.Df = (rows - 1) * (cols - 1);
  table.CramerV = stats::CramerV(chi2, n, std::min(rows, cols) - 1);
}

}  // namespace

CrosstabResult Analyze(const CrosstabCounts& group, const CrosstabCounts* control,
                       double confidence) {
  CrosstabResult result;
  result.Axes = group.Axes;
  result.HasControl = control != nullptr;
  // Without a control, points that move together are not independent to begin with, so their cells
  // get no marks.
  result.Marked = control != nullptr || !MoveTogether(group.Axes.Rows.Point, group.Axes.Cols.Point);
  result.Confidence = confidence;
  result.Rows = chart::LevelCount(group.Axes.Rows.By);
  result.Cols = chart::LevelCount(group.Axes.Cols.By);
  result.Records = group.Records;
  result.N = group.N;
  result.ControlRecords = control != nullptr ? control->Records : 0;
  result.ControlN = control != nullptr ? control->N : 0;
  CountsOnly(group, control, result);
  if (result.N == 0) {
    result.Table.Test = TableTest::kNoRecords;
    return result;
  }
  const double z_level = stats::TwoSidedNormalQuantile(confidence);
  for (CellResult& cell : result.Cells) stats::SetPercent(cell, cell.Observed, result.N, z_level);
  if (control != nullptr) {
    AgainstControl(result, z_level);
  } else {
    AgainstIndependence(result, group);
  }
  // Otherwise Chi2 has no value, and P stays none as well.
  if (result.Table.Test == TableTest::kTested) {
    result.Table.P = stats::ChiSquareUpperTail(result.Table.Chi2, result.Table.Df);
  }

  // Bonferroni over every cell whose z is defined, for both tests; the exact
  // p values of the same cells are those that Benjamini-Hochberg adjusts.
  std::vector<stats::CellStatistics*> family;
  family.reserve(result.Cells.size());
  // The family points into result.Cells, which must not grow or move until the correction is done.
  for (CellResult& cell : result.Cells) family.push_back(&cell);
  result.TestedCells = stats::CorrectFamily(family);
  for (CellResult& cell : result.Cells) {
    // With a control the exact test decides; without one, the p value of z does, and only where
    // marks are allowed.
    cell.Significant = control != nullptr ? cell.PExactBonferroni < stats::kAlpha
                                          : result.Marked && cell.PBonferroni < stats::kAlpha;
  }
  return result;
}

bool MoveTogether(int a, int b) {
  // Sun, Mercury and Venus in the table's order.
  const auto inner = [](int point) { return point == 0 || point == 2 || point == 3; };
  // Points 0 and 2 move together; 0 and 1 do not, nor does a point paired with itself.
  return a != b && inner(a) && inner(b);
}

std::string_view NotTestedReason(TableTest test) {
  // Without a default case, compilers can warn when a new TableTest value has no words here; a
  // tested table gives empty text.
  switch (test) {
    case TableTest::kTested:
      break;
    case TableTest::kNoRecords:
      return "no record with both positions known";
    case TableTest::kNoControlRecords:
      return "no control record with both positions known";
    case TableTest::kTooFewCells:
      return "too few levels hold a record: no degree of freedom";
  }
  return "";
}

}  // namespace skyl::crosstab
