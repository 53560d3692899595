#include "count/grid_heatmap.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace skyl::count {

namespace {

// The grid is as large for any number of levels: 936 units wide (78 a sign,
// 26 a decan) and 576 high (48 a sign, 16 a decan).
constexpr Box kGrid = {kHeatmapGridLeft, kHeatmapGridTop, kHeatmapGridWidth, chart::SignCount * 48};

}  // namespace

Box GridHeatmapCellBox(int row, int col, int rows, int cols) {
  const int width = kGrid.Width / cols;
  const int height = kGrid.Height / rows;
  return {kGrid.X + col * width, kGrid.Y + row * height, width, height};
}

void AppendGridHeatmapSvg(std::string& out, const GridHeatmapInput& input) {
  const int rows = chart::LevelCount(input.RowsBy);
  const int cols = chart::LevelCount(input.ColsBy);
  const int cell_width = kGrid.Width / cols;
  const int cell_height = kGrid.Height / rows;
  // Two points' names and groupings make a longer title than count's: a
  // smaller font keeps the longest on the page.
  AppendHeatmapStart(out,
                     input.RowPoint + " " + std::string(chart::GroupingName(input.RowsBy)) +
                         " by " + input.ColPoint + " " +
                         std::string(chart::GroupingName(input.ColsBy)),
                     20, input.Group, input.Baseline);

  // Which point is which, in the corner as tables have it ("rows \ columns");
  // the rows' totals over their column.
  AppendSvgText(out, 24, kGrid.Y - 10, "start", 13, " font-weight=\"bold\"",
                input.RowPoint + " \\ " + input.ColPoint);
  AppendColumnHeadings(out, input.ColsBy, "n");

  std::uint64_t largest_n = 0;
  for (const std::uint64_t total : input.RowTotals) largest_n = std::max(largest_n, total);
  std::uint64_t largest_observed = 0;
  for (const HeatmapCell& cell : input.Cells) {
    largest_observed = std::max(largest_observed, cell.Observed);
  }
  // The texts of a row fit its height: 15 units as count's where they can.
  const int label_font = std::min(15, cell_height * 3 / 4);
  const CountFonts fonts =
      HeatmapCountFonts(largest_n, largest_observed, cell_width, cell_height, label_font);
  const auto cell_at = [&](int r, int c) -> const HeatmapCell& {
    return input.Cells[static_cast<std::size_t>(r * cols + c)];
  };
  for (int r = 0; r < rows; ++r) {
    const int top = kGrid.Y + r * cell_height;
    // The row's name centred as its counts are.
    AppendSvgText(out, 24, HeatmapDigitBaseline(top, cell_height, label_font), "start", label_font,
                  "", chart::LevelName(input.RowsBy, r));
    const std::uint64_t total =
        static_cast<std::size_t>(r) < input.RowTotals.size() ? input.RowTotals[r] : 0;
    AppendRowCount(out, top, cell_height, fonts.N, total);
    for (int c = 0; c < cols; ++c) {
      AppendHeatmapCell(out, cell_at(r, c), GridHeatmapCellBox(r, c, rows, cols), fonts.Cell,
                        input.ColorRange);
    }
  }
  if (input.ColsBy == chart::Grouping::kDecan) AppendDecanLines(out, kGrid, true, cell_width);
  if (input.RowsBy == chart::Grouping::kDecan) AppendDecanLines(out, kGrid, false, cell_height);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (cell_at(r, c).Significant) {
        AppendSignificantOutline(out, GridHeatmapCellBox(r, c, rows, cols));
      }
    }
  }
  AppendGridOutline(out, kGrid);

  // The legend as count's, the table's test in place of the planets' marks.
  const int legend = kGrid.Y + kGrid.Height + 30;
  AppendScaleLegend(out, legend, input.ColorRange);
  char text[160];
  std::snprintf(text, sizeof text, "significant after Bonferroni (\xCE\xB1 = %g, m = %d)",
                input.Alpha, input.TestedCells);
  AppendSvgText(out, 458, legend + 50, "start", 13, "", text);
  for (std::size_t i = 0; i < std::min<std::size_t>(input.TableLines.size(), 3); ++i) {
    AppendSvgText(out, 800, legend + 15 + 20 * static_cast<int>(i), "start", 13,
                  i == 0 ? " font-weight=\"bold\"" : "", input.TableLines[i]);
  }
  const std::string level(chart::GroupingName(input.RowsBy));
  const std::string col_level(chart::GroupingName(input.ColsBy));
  AppendHeatmapEnd(out, "Each cell shows O: the records with " + input.RowPoint + " in the row's " +
                            level + " and " + input.ColPoint + " in the column's " + col_level +
                            "; n: the row's total.");
}

}  // namespace skyl::count
