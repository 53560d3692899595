// The pieces that both heatmaps (heatmap.h, grid_heatmap.h) are drawn from:
// the blue-white-red colour scale, the page and its grid's place, the texts,
// the cells, their outlines and the legend of the scale. Each appends SVG to
// a string; pure functions, safe on any thread.
#ifndef SKYL_COUNT_HEATMAP_DRAWING_H_
#define SKYL_COUNT_HEATMAP_DRAWING_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "chart/sign_groups.h"

namespace skyl::count {

struct HeatmapCell {
  std::uint64_t Observed = 0;  // O
  // O / E; NaN where there is no expected count (the cell is grey).
  double Ratio = std::numeric_limits<double>::quiet_NaN();
  bool Significant = false;  // its exact test stays significant after Bonferroni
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

// The page in units of the viewBox (4.4 a millimetre): A4 landscape less the
// usual print margins. The grid starts at the same place in both heatmaps and
// is as wide for any number of levels: 78 units a sign, so that a decan has
// 26 and an element 234. The N column (the rows' counts) ends just before it.
inline constexpr int kHeatmapWidth = 1188;
inline constexpr int kHeatmapHeight = 840;
inline constexpr int kHeatmapGridLeft = 230;
inline constexpr int kHeatmapGridTop = 138;
inline constexpr int kHeatmapGridWidth = chart::SignCount * 78;
inline constexpr int kHeatmapNRight = 222;

struct Box {
  int X, Y, Width, Height;
};

// Appends the printf-style text to out; at most 511 bytes of it.
void AppendSvgf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends a <text> element at (x, y), anchored at "start", "middle" or "end",
// with the attributes extra (" font-weight=\"bold\"", or ""); text escaped
// and cut at about as many bytes as fit on one line of the page.
void AppendSvgText(std::string& out, int x, int y, const char* anchor, int size, const char* extra,
                   std::string_view text);

// Appends the document's start: the XML declaration, the svg element, its
// <title>, the white page and the colour scale's gradient; then the title in
// bold at title_font and the group and baseline lines under it. title names
// what is counted ("Planets in signs"); the words on observed and expected
// counts follow it.
void AppendHeatmapStart(std::string& out, std::string_view title, int title_font,
                        std::string_view group, std::string_view baseline);

// Appends the N column's heading (n_heading) and the columns' headings over
// the grid, each level's name; decans by their number under their sign.
void AppendColumnHeadings(std::string& out, chart::Grouping by, std::string_view n_heading);

// The font sizes of the counts: each kind of column (the N column, the cells)
// has one size, the largest, at most most, that lets its widest count fit.
struct CountFonts {
  int N;
  int Cell;
};
CountFonts HeatmapCountFonts(std::uint64_t largest_n, std::uint64_t largest_observed,
                             int cell_width, int most);

// The baseline of digits at font centred on the middle of the row of top and
// height.
int HeatmapDigitBaseline(int top, int height, int font);

// Appends the count n of the row of top and height in the N column, at font.
void AppendRowCount(std::string& out, int top, int height, int font, std::uint64_t n);

// Appends the cell in box: filled by its ratio, O in its middle at font.
void AppendHeatmapCell(std::string& out, const HeatmapCell& cell, const Box& box, int font);

// Appends the darker lines between the signs of a grid of decans: across it
// (vertical) or down it, step units a decan.
void AppendDecanLines(std::string& out, const Box& grid, bool vertical, int step);

// Appends the thick outline of a significant cell just inside box, stroke
// units wide; drawn after all the cells, so that no neighbour covers it.
void AppendSignificantOutline(std::string& out, const Box& box, int stroke);

// Appends the grid's own dark outline.
void AppendGridOutline(std::string& out, const Box& grid);

// Appends the legend's left part from top down: the colour scale and its
// words, grey for no expected count and the outline of a significant cell
// (whose words, from x 458 on, each heatmap says its own way).
void AppendScaleLegend(std::string& out, int top);

// Appends the note at the foot of the page and ends the document.
void AppendHeatmapEnd(std::string& out, std::string_view note);

}  // namespace skyl::count

#endif  // SKYL_COUNT_HEATMAP_DRAWING_H_
