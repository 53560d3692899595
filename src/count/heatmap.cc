/*
 * Draws the planets-by-levels heatmap as one SVG document, appended to the caller's string. It
 * first scans all the counts for the largest, since the font sizes must be known before any row is
 * written, then writes rows, lines, outlines and legend from top to bottom. SVG paints later
 * elements over earlier ones, so the order of the calls decides what stays visible.
 */
#include "count/heatmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace skyl::count {

namespace {

constexpr int kCellHeight = 30;
constexpr Box kGrid = {kHeatmapGridLeft, kHeatmapGridTop, kHeatmapGridWidth,
                       chart::PlanetCount* kCellHeight};

}  // namespace

// levels must not be 0 and should divide 936, or a strip stays empty at the right. Planet 2, level
// 5 of 12 gives x 230 + 5 * 78 = 620 and y 138 + 2 * 30 = 198.
Box HeatmapCellBox(int planet, int level, int levels) {
  const int width = kGrid.Width / levels;
  return {kGrid.X + level * width, kGrid.Y + planet * kCellHeight, width, kCellHeight};
}

void AppendHeatmapSvg(std::string& out, const HeatmapInput& input) {
  const chart::Grouping by = input.By;
  const int levels = chart::LevelCount(by);
  const int cell_width = kGrid.Width / levels;
  AppendHeatmapStart(out, "Planets in " + std::string(chart::GroupingPlural(by)), 24, input.Group,
                     input.Baseline);
  AppendColumnHeadings(out, by, "N");

  // One size for every count of a column kind, so that the widest fits.
  std::uint64_t largest_n = 0;
  std::uint64_t largest_observed = 0;
  for (const HeatmapPlanet& planet : input.Planets) {
    largest_n = std::max(largest_n, planet.N);
    for (int l = 0; l < levels; ++l) {
      largest_observed = std::max(largest_observed, planet.Cells[l].Observed);
    }
  }
  // With 36 decans a cell is 26 wide and the outline and gap take 8, so a count of three digits
  // gets 18 / 1.92, rounded down to 9. With 12 signs even four digits keep the full 15.
  const CountFonts fonts =
      HeatmapCountFonts(largest_n, largest_observed, cell_width, kCellHeight, 15);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const HeatmapPlanet& planet = input.Planets[p];
    const int top = kGrid.Y + p * kCellHeight;
    // The 5 lowers the text by about half a digit's height at size 15, so names and marks line up
    // with the counts.
    const int baseline = top + kCellHeight / 2 + 5;
    AppendSvgText(out, 24, baseline, "start", 15, "",
                  chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    std::string marks;
    // A tested planet may carry both the star and the dagger, or neither; an untested one gets the
    // dash alone, whatever its other flags say.
    if (planet.Tested && planet.Significant) marks += "*";
    if (planet.Tested && planet.LowExpected) marks += "\xE2\x80\xA0";  // dagger
    if (!planet.Tested) marks += "\xE2\x80\x93";                       // en dash
    AppendSvgText(out, 126, baseline, "start", 15, " font-weight=\"bold\"", marks);
    AppendRowCount(out, top, kCellHeight, fonts.N, planet.N);
    for (int l = 0; l < levels; ++l) {
      AppendHeatmapCell(out, planet.Cells[l], HeatmapCellBox(p, l, levels), fonts.Cell,
                        input.ColorRange);
    }
  }
  // The decans of a sign kept together by a darker line between signs.
  if (by == chart::Grouping::kDecan) AppendDecanLines(out, kGrid, true, cell_width);
  // A separate pass after the cells and the decan lines, so that neither is painted over an
  // outline.
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int l = 0; l < levels; ++l) {
      if (input.Planets[p].Cells[l].Significant) {
        AppendSignificantOutline(out, HeatmapCellBox(p, l, levels));
      }
    }
  }
  AppendGridOutline(out, kGrid);

  // The legend: the colour scale, grey, the outline and the marks.
  const int legend = kGrid.Y + kGrid.Height + 30;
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
  AppendHeatmapEnd(out, "Each cell shows O, the records with the planet in the " +
                            std::string(chart::GroupingName(by)) +
                            "; N counts the records with a known position of the planet.");
}

}  // namespace skyl::count
