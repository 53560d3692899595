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
#include <limits>
#include <string>
#include <string_view>

#include "chart/person.h"
#include "chart/sign_groups.h"

namespace skyl::count {

struct HeatmapCell {
  std::uint64_t Observed = 0;  // O
  // O / E; NaN where there is no expected count (the cell is grey).
  double Ratio = std::numeric_limits<double>::quiet_NaN();
  bool Significant = false;  // its exact test stays significant after Bonferroni
};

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
  std::string Group;                            // e.g. "Group: data/*.dat, 1000 records"
  std::string Baseline;  // e.g. "Baseline: uniform, E = N/12 (a weak one: ...)"
  double Alpha = 0.05;
  int TestedCells = 0;  // the m of the Bonferroni correction
  HeatmapPlanet Planets[chart::PlanetCount];
};

struct Rgb {
  int R, G, B;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kHeatmapBlue = {33, 102, 172};    // half as many or fewer
inline constexpr Rgb kHeatmapWhite = {255, 255, 255};  // as many as expected
inline constexpr Rgb kHeatmapRed = {178, 24, 43};      // twice as many or more
inline constexpr Rgb kHeatmapGrey = {189, 189, 189};   // no expected count

// The fill of a cell: log2(ratio) clamped to [-1, 1], from blue through white
// to red, each channel rounded; grey for NaN.
Rgb HeatmapColour(double ratio);

// Appends text to out as XML text (text::AppendXmlText) and, past max_bytes,
// cut at a character boundary with "..." after.
void AppendCutXmlText(std::string& out, std::string_view text, std::size_t max_bytes);

// The page in units of the viewBox (4.4 a millimetre), and where the cell of
// a planet (0 to 18) and a level (0 to levels - 1) lies on it.
inline constexpr int kHeatmapWidth = 1188;
inline constexpr int kHeatmapHeight = 840;
struct Box {
  int X, Y, Width, Height;
};
Box HeatmapCellBox(int planet, int level, int levels = chart::SignCount);

// Appends the whole SVG document to out. The counts of the cells share one
// font size, and those of the N column another: the largest that lets the
// widest count fit.
void AppendHeatmapSvg(std::string& out, const HeatmapInput& input);

}  // namespace skyl::count

#endif  // SKYL_COUNT_HEATMAP_H_
