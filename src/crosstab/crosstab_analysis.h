// The significance of a cross-tabulation. With a control group, each cell is
// held against the control's own joint table (which is right for points that
// move together): a two-proportion z test and Fisher's exact test, with
// Bonferroni's correction over the cells tested and Benjamini-Hochberg's over
// the exact p values, and for the table a chi-square test of homogeneity.
// Without one, against independence of the two positions: the adjusted
// standardized residual per cell and a chi-square test of independence. The
// result is one flat record that every output format reads. Pure functions,
// safe on any thread.
#ifndef SKYL_CROSSTAB_CROSSTAB_ANALYSIS_H_
#define SKYL_CROSSTAB_CROSSTAB_ANALYSIS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "crosstab/crosstab_axes.h"
#include "crosstab/crosstab_counts.h"
#include "stats/cell_tests.h"

namespace skyl::crosstab {

// Real values that do not apply are count::kNone (NaN), as in the counts'
// results.
// A cell: its counts and its tests (stats/cell_tests.h): the percent of n;
// E = n K_ij / K, or R_i C_j / n without a control; RatioLow and RatioHigh
// Katz's, none without a control; PExact Fisher's, where Z is defined, none
// without a control; Significant, PExactBonferroni (or without a control
// PBonferroni) < kAlpha, never where the result is not marked.
struct CellResult : stats::CellStatistics {
  int Row;                        // the row point's level
  int Col;                        // the column point's level
  std::uint64_t Observed;         // O_ij
  std::uint64_t ControlObserved;  // K_ij; 0 without a control
};

// Why the table's chi-square test was not made.
enum class TableTest {
  kTested,
  kNoRecords,         // n = 0
  kNoControlRecords,  // K = 0
  kTooFewCells,       // df < 1: fewer than two cells, or rows or columns, hold a record
};

struct TableResult {
  TableTest Test;
  double Chi2;       // none unless tested
  int Df;            // 0 unless tested
  double P;          // upper tail
  double CramerV;    // sqrt(chi2 / (n + K)), or sqrt(chi2 / (n (min(r, c) - 1)))
  bool LowExpected;  // an expected count of the test's table is below 5
};

struct CrosstabResult {
  CrosstabAxes Axes;
  bool HasControl = false;
  // Whether cells are marked significant: not against independence of two
  // points that astronomy ties together (MoveTogether).
  bool Marked = true;
  double Confidence = stats::kDefaultConfidence;  // of the intervals
  int Rows = 0;                                   // LevelCount of the rows' grouping
  int Cols = 0;
  std::uint64_t Records = 0;         // the group's records counted
  std::uint64_t N = 0;               // those with both positions known
  std::uint64_t ControlRecords = 0;  // the same of the control; 0 without one
  std::uint64_t ControlN = 0;        // K
  int TestedCells = 0;               // m of the Bonferroni correction
  std::vector<CellResult> Cells;     // Rows x Cols, row by row
  TableResult Table;

  const CellResult& At(int row, int col) const {
    return Cells[static_cast<std::size_t>(row * Cols + col)];
  }
};

// Whether two points (indices of chart::PlanetNameTable) are any two of Sun,
// Mercury and Venus, which never stand more than 76 degrees apart: their
// independence is false by construction, so no test of it marks a cell.
bool MoveTogether(int a, int b);

// Why no cell is marked where two such points are held against independence.
inline constexpr std::string_view kUnmarkedNote =
    "no cell is marked: Sun, Mercury and Venus stay within 76 degrees, so they are not "
    "independent";

// Computes every value from the group's table and, when control is not
// null, the control's, which must have the same axes. confidence is the
// level of the intervals, 0 < confidence < 1. Throws std::bad_alloc.
CrosstabResult Analyze(const CrosstabCounts& group, const CrosstabCounts* control,
                       double confidence = stats::kDefaultConfidence);

// Why the table was not tested; empty for a table that was.
std::string_view NotTestedReason(TableTest test);

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_ANALYSIS_H_
