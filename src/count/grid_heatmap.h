// The heatmap of a cross-tabulation: the levels of one point's grouping as
// the rows, another's as the columns, drawn as the planets-in-signs heatmap
// is (heatmap.h): each cell coloured by log2(O/E) on the same blue-white-red
// scale and showing O, a thick outline where a cell stays significant after
// Bonferroni's correction, the row totals beside the rows' names, the title
// lines and a legend with the table's test; drawn from the same pieces
// (heatmap_drawing.h). One A4 page in landscape, the grid as large for any
// number of levels; the viewBox lets it scale.
#ifndef SKYL_COUNT_GRID_HEATMAP_H_
#define SKYL_COUNT_GRID_HEATMAP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "chart/sign_groups.h"
#include "count/heatmap_drawing.h"

namespace skyl::count {

struct GridHeatmapInput {
  chart::Grouping RowsBy = chart::Grouping::kSign;
  chart::Grouping ColsBy = chart::Grouping::kSign;
  std::string RowPoint;  // "Sun"
  std::string ColPoint;
  // The title lines and the table's test; from outside, escaped and cut as
  // HeatmapInput's texts are.
  TitleLine Group;
  TitleLine Baseline;
  // The table's test in up to three lines of the legend, the first in bold:
  // e.g. "chi-square test of independence", "chi2 12.5, df 9, p 0.1871".
  std::vector<std::string> TableLines;
  double ColorRange = kDefaultColorRange;  // the colour scale's log2 O/E at full red
  double Alpha = 0.05;
  int TestedCells = 0;                   // the m of the Bonferroni correction
  std::vector<std::uint64_t> RowTotals;  // LevelCount(RowsBy) of them
  // LevelCount(RowsBy) x LevelCount(ColsBy), row by row.
  std::vector<HeatmapCell> Cells;
};

// Where the cell of a row and a column level lies on the page.
Box GridHeatmapCellBox(int row, int col, int rows, int cols);

// Appends the whole SVG document to out.
void AppendGridHeatmapSvg(std::string& out, const GridHeatmapInput& input);

}  // namespace skyl::count

#endif  // SKYL_COUNT_GRID_HEATMAP_H_
