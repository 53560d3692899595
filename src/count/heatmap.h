// The heatmap of planets-in-signs counts: a self-contained SVG 1.1 picture of
// 19 rows (planets in table order) by k columns (the levels of a grouping:
// Aries to Pisces, Fire to Water, ..., the 36 decans under their signs), each
// cell coloured by log2(O/E) on a blue-white-red scale and showing O, with
// marks for what stays significant after the corrections, and a legend.
// Sized for one A4 page in landscape, the grid as wide for any k; the viewBox
// lets it scale.
#ifndef SKYL_COUNT_HEATMAP_H_
#define SKYL_COUNT_HEATMAP_H_

#include <cstdint>
#include <string>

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
  HeatmapPlanet Planets[chart::PlanetCount];
};

// Where the cell of a planet (0 to 18) and a level (0 to levels - 1) lies on
// the page.
Box HeatmapCellBox(int planet, int level, int levels = chart::SignCount);

// Appends the whole SVG document to out. The counts of the cells share one
// font size, and those of the N column another: the largest that lets the
// widest count fit.
void AppendHeatmapSvg(std::string& out, const HeatmapInput& input);

}  // namespace skyl::count

#endif  // SKYL_COUNT_HEATMAP_H_
