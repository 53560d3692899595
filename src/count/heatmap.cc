#include "count/heatmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace skyl::count {

namespace {

// The grid of rows rows.
constexpr Box GridOf(int rows) {
  return {kHeatmapGridLeft, kHeatmapGridTop, kHeatmapGridWidth, rows * HeatmapRowHeight(rows)};
}

}  // namespace

Box HeatmapCellBox(int row, int level, int levels, int rows) {
  const int width = kHeatmapGridWidth / levels;
  const int height = HeatmapRowHeight(rows);
  return {kHeatmapGridLeft + level * width, kHeatmapGridTop + row * height, width, height};
}

void AppendHeatmapSvg(std::string& out, const HeatmapInput& input) {
  const chart::Grouping by = input.By;
  const int levels = chart::LevelCount(by);
  // The listed points, row by row.
  int points[chart::kPointCount];
  int rows = 0;
  for (int p = 0; p < chart::kPointCount; ++p) {
    if (input.Listed[static_cast<std::size_t>(p)]) points[rows++] = p;
  }
  if (rows == 0) return;
  const Box grid = GridOf(rows);
  const int cell_height = HeatmapRowHeight(rows);
  const int cell_width = grid.Width / levels;
  const std::string title = by == chart::Grouping::kKeySectors
                                ? "Planets in the key sectors"
                                : "Planets in " + std::string(chart::LevelWordPlural(by));
  AppendHeatmapStart(out, title, 24, input.Group, input.Baseline);
  AppendColumnHeadings(out, by, "N");

  // One size for every count of a column kind, so that the widest fits.
  std::uint64_t largest_n = 0;
  std::uint64_t largest_observed = 0;
  for (int row = 0; row < rows; ++row) {
    const HeatmapPlanet& planet = input.Planets[points[row]];
    largest_n = std::max(largest_n, planet.N);
    for (int l = 0; l < levels; ++l) {
      largest_observed = std::max(largest_observed, planet.Cells[l].Observed);
    }
  }
  const CountFonts fonts =
      HeatmapCountFonts(largest_n, largest_observed, cell_width, cell_height, 15);
  for (int row = 0; row < rows; ++row) {
    const HeatmapPlanet& planet = input.Planets[points[row]];
    const int top = grid.Y + row * cell_height;
    const int baseline = top + cell_height / 2 + 5;
    AppendSvgText(out, 24, baseline, "start", 15, "", chart::PointName(points[row]));
    std::string marks;
    if (planet.Tested && planet.Significant) marks += "*";
    if (planet.Tested && planet.LowExpected) marks += "\xE2\x80\xA0";  // dagger
    if (!planet.Tested) marks += "\xE2\x80\x93";                       // en dash
    AppendSvgText(out, 126, baseline, "start", 15, " font-weight=\"bold\"", marks);
    AppendRowCount(out, top, cell_height, fonts.N, planet.N);
    for (int l = 0; l < levels; ++l) {
      AppendHeatmapCell(out, planet.Cells[l], HeatmapCellBox(row, l, levels, rows), fonts.Cell,
                        input.ColorRange);
    }
  }
  // The decans of a sign kept together by a darker line between signs; so
  // too the houses and sectors of a quadrant, from one angle to the next.
  if (by == chart::Grouping::kDecan) AppendDecanLines(out, grid, true, cell_width);
  if (by == chart::Grouping::kHouse || by == chart::Grouping::kSector12) {
    AppendQuadrantLines(out, grid, true, 3 * cell_width);
  }
  if (by == chart::Grouping::kSector) AppendQuadrantLines(out, grid, true, 9 * cell_width);
  for (int row = 0; row < rows; ++row) {
    for (int l = 0; l < levels; ++l) {
      if (input.Planets[points[row]].Cells[l].Significant) {
        AppendSignificantOutline(out, HeatmapCellBox(row, l, levels, rows));
      }
    }
  }
  AppendGridOutline(out, grid);

  // The legend: the colour scale, grey, the outline and the marks.
  const int legend = grid.Y + grid.Height + 30;
  AppendScaleLegend(out, legend, input.ColorRange);
  char text[160];
  // Two lines, to stay clear of the marks' legend on the right.
  AppendSvgText(out, 458, legend + 44, "start", 13, "", "exact test significant after Bonferroni");
  std::snprintf(text, sizeof text, "(\xCE\xB1 = %g, m = %d)", input.Alpha, input.TestedCells);
  AppendSvgText(out, 458, legend + 61, "start", 13, "", text);
  std::snprintf(text, sizeof text, "*  chi-square significant after Holm (\xCE\xB1 = %g)",
                input.Alpha);
  AppendSvgText(out, 800, legend + 15, "start", 13, "", text);
  AppendSvgText(out, 800, legend + 35, "start", 13, "",
                "\xE2\x80\xA0  expected count below 5: chi-square unreliable");
  AppendSvgText(out, 800, legend + 55, "start", 13, "", "\xE2\x80\x93  not tested");
  const chart::GroupingScale scale = chart::ScaleOf(by);
  const std::string known = scale == chart::GroupingScale::kHouses    ? "house"
                            : scale == chart::GroupingScale::kSectors ? "sector"
                                                                      : "position";
  AppendHeatmapEnd(out, "Each cell shows O, the records with the planet in the " +
                            std::string(chart::LevelWord(by)) + "; N counts the records with a " +
                            "known " + known + " of the planet.");
}

}  // namespace skyl::count
