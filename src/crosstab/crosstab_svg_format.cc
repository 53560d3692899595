/*
 * Turns an analysed cross-tabulation into the texts, totals and cells of a grid heatmap and
 * appends the drawing to the caller's string. The result must already be analysed, since the
 * statistics are copied from it and no test is run here. Whether it has a control decides the
 * baseline text and the name of the test. Only the row totals are summed here, from the cells'
 * observed counts.
 */
#include "crosstab/crosstab_svg_format.h"

#include <string>

#include "chart/person.h"
#include "count/format_pieces.h"
#include "count/statistics.h"
#include "count/svg_format.h"

namespace skyl::crosstab {

count::GridHeatmapInput HeatmapOf(const CrosstabReport& report) {
  const CrosstabResult& result = report.Result;
  count::GridHeatmapInput input;
  input.RowsBy = result.Axes.Rows.By;
  input.ColsBy = result.Axes.Cols.By;
  input.RowPoint = chart::PointName(result.Axes.Rows.Point);
  input.ColPoint = chart::PointName(result.Axes.Cols.Point);
  input.Group = count::HeatmapGroupLine("Group:", report.Group, report.Unique);
  if (result.HasControl) {
    input.Baseline =
        count::HeatmapGroupLine("Baseline: the control", report.Control, report.Unique);
    // Runs between the baseline's first line and the formula: both lines must exist for the
    // overlap to be added to, and a count left out of the control has to stand before "; E = n".
    count::AddOverlapLines(report.Group, report.Control, report.KeepOverlap, input.Group,
                           input.Baseline);
    input.Baseline.push_back({"; E = n \xC3\x97 K_ij / K from its own table"});
    input.TableLines.emplace_back("chi-square test of homogeneity with the control");
  } else {
    input.Baseline = {
        {"Baseline: independence, E = R_i \xC3\x97 C_j / n (no null hypothesis for points that "
         "move together: give a control group)"}};
    input.TableLines.emplace_back("chi-square test of independence");
  }
  const TableResult& table = result.Table;
  // The statistics and the warning of low expected counts are given for a tested table alone; any
  // other state gives its reason instead.
  if (table.Test == TableTest::kTested) {
    input.TableLines.push_back("chi2 " + count::Printed("%.6g", table.Chi2) + ", df " +
                               std::to_string(table.Df) + ", p " + count::Printed("%.4g", table.P) +
                               ", Cram\xC3\xA9r's V " + count::Printed("%.4f", table.CramerV));
    if (table.LowExpected) {
      input.TableLines.emplace_back("an expected count below 5: chi-square unreliable");
    }
  } else {
    input.TableLines.push_back("not tested: " + std::string(NotTestedReason(table.Test)));
  }
  input.ColorRange = report.ColorRange;
  if (!result.Marked) {
    input.TableLines.emplace_back("no cell is marked: Sun, Mercury and Venus move together");
  }
  input.Alpha = count::kAlpha;
  input.TestedCells = result.TestedCells;
  // Sized by the row count and zeroed first, so a row without records keeps the total 0 and each
  // cell's Row must lie below Rows.
  input.RowTotals.assign(static_cast<std::size_t>(result.Rows), 0);
  for (const CellResult& cell : result.Cells) {
    input.RowTotals[static_cast<std::size_t>(cell.Row)] += cell.Observed;
    input.Cells.push_back({cell.Observed, cell.Ratio, cell.Significant});
  }
  return input;
}

void FormatSvg(const CrosstabReport& report, std::string& out) {
  count::AppendGridHeatmapSvg(out, HeatmapOf(report));
}

}  // namespace skyl::crosstab
