// The heatmap of planets-in-signs counts: a self-contained SVG 1.1 picture of
// a row for each listed point (the 19 planets, in table order, and those of
// the details that the counts list) by k columns (the levels of a grouping:
// Aries to Pisces, Fire to Water, ..., the 36 decans under their signs), each
// cell coloured by log2(O/E) on a blue-white-red scale and showing O, with
// marks for what stays significant after the corrections, and a legend.
// Sized for one A4 page in landscape, the grid as wide for any k; the viewBox
// lets it scale.
#ifndef SKYL_COUNT_HEATMAP_H_
#define SKYL_COUNT_HEATMAP_H_

#include <array>
#include <cstdint>
#include <string>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "chart/sign_groups.h"
#include "count/heatmap_drawing.h"

namespace skyl::count {

struct HeatmapPlanet {
  std::uint64_t N = 0;                   // records with a known position of the planet
  bool Tested = false;                   // its chi-square test was made
  bool Significant = false;              // and stays significant after Holm
  bool LowExpected = false;              // an expected count of its test is below 5
  HeatmapCell Cells[chart::MostLevels];  // the first LevelCount(By) of the input
};

// What the picture shows. The texts come from outside (patterns, file names)
// and may hold any bytes; they are escaped, and cut when too long for the page.
struct HeatmapInput {
  chart::Grouping By = chart::Grouping::kSign;  // the columns' levels
  TitleLine Group;                              // e.g. "Group: data/*.dat, 1000 records"
  TitleLine Baseline;                      // e.g. "Baseline: uniform, E = N/12 (a weak one: ...)"
  double ColorRange = kDefaultColorRange;  // the colour scale's log2 O/E at full red
  double Alpha = 0.05;
  int TestedCells = 0;  // the m of the Bonferroni correction
  HeatmapPlanet Planets[chart::kPointCount];
  // The points drawn as rows, in table order: the planets unless told.
  std::array<bool, chart::kPointCount> Listed = PlanetsListed();

  static constexpr std::array<bool, chart::kPointCount> PlanetsListed() {
    std::array<bool, chart::kPointCount> listed{};
    for (int p = 0; p < chart::PlanetCount; ++p) listed[static_cast<std::size_t>(p)] = true;
    return listed;
  }
};

// The rows of the grid: as high for 19 rows as for 22, each as high as fits.
inline constexpr int kHeatmapGridHeight = chart::PlanetCount * 30;
inline constexpr int HeatmapRowHeight(int rows) {
  return kHeatmapGridHeight / rows;
}

// Where the cell of a row (0 to rows - 1) and a level (0 to levels - 1) lies
// on the page.
Box HeatmapCellBox(int row, int level, int levels = chart::SignCount,
                   int rows = chart::PlanetCount);

// Appends the whole SVG document to out. The counts of the cells share one
// font size, and those of the N column another: the largest that lets the
// widest count fit.
void AppendHeatmapSvg(std::string& out, const HeatmapInput& input);

}  // namespace skyl::count

#endif  // SKYL_COUNT_HEATMAP_H_
