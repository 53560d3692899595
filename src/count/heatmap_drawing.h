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
#include <vector>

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

// The colour scale spans log2(O/E) from -range to range: by default from half
// as many as expected to twice as many. --color-range takes 0.25 and the whole
// and half numbers from 0.5 to 4.
inline constexpr double kDefaultColorRange = 1.0;
inline constexpr double kLeastColorRange = 0.25;
inline constexpr double kMostColorRange = 4.0;

// The fill of a cell: log2(ratio) / range clamped to [-1, 1], from blue
// through white to red, each channel rounded; grey for NaN.
Rgb HeatmapColour(double ratio, double range = kDefaultColorRange);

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

// The advance of text in em as DejaVu Sans sets it (its bold where bold),
// which is as wide as the usual sans-serif faces or wider: each printable
// ASCII character by its own width, rounded up, and any other character
// (valid UTF-8 or one byte that is not) as 1.05, the widest that XML text
// makes of it being U+FFFD.
double TextWidthEm(std::string_view text, bool bold = false);

// A line of the title whose parts come from outside (patterns, conditions):
// where the whole would not fit, the parts that may be cut are shortened
// first, in order, each with "..." after what is kept of it, and the line is
// cut at its end only when that is not enough.
struct LinePart {
  std::string Text;
  bool Cuttable = false;
};
using TitleLine = std::vector<LinePart>;

// The text of line as it fits in room units at font (in bold where bold).
std::string FitLine(const TitleLine& line, int font, int room, bool bold = false);

// The line's parts joined, uncut.
std::string LineText(const TitleLine& line);

// Appends the printf-style text to out; at most 511 bytes of it.
void AppendSvgf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Appends a <text> element at (x, y), anchored at "start", "middle" or "end",
// with the attributes extra (" font-weight=\"bold\"", or ""); text escaped
// and cut at about as many bytes as fit on one line of the page.
void AppendSvgText(std::string& out, int x, int y, const char* anchor, int size, const char* extra,
                   std::string_view text);

// Appends the document's start: the XML declaration, the svg element, its
// <title>, the white page and the colour scale's gradient; then the title in
// bold at title_font and the group and baseline lines under it, each cut to
// fit the page. title names what is counted ("Planets in signs"); the words
// on observed and expected counts follow it. A page taller than A4's height
// (height units) keeps its width and grows downwards.
void AppendHeatmapStart(std::string& out, std::string_view title, int title_font,
                        const TitleLine& group, const TitleLine& baseline,
                        int height = kHeatmapHeight);

// Appends the N column's heading (n_heading) and the columns' headings over
// the grid, each level's name; decans by their number under their sign.
void AppendColumnHeadings(std::string& out, chart::Grouping by, std::string_view n_heading);

// The width of the outline of a significant cell: 4 units, and 2 in a cell
// narrower or lower than 30, so that its count keeps its size.
int OutlineStroke(int cell_width, int cell_height);

// The font sizes of the counts: each kind of column (the N column, the cells)
// has one size, the largest, at most most, that lets its widest count fit;
// in a cell, clear of a significant cell's outline by 2 units all round.
struct CountFonts {
  int N;
  int Cell;
};
CountFonts HeatmapCountFonts(std::uint64_t largest_n, std::uint64_t largest_observed,
                             int cell_width, int cell_height, int most);

// The baseline of digits at font centred on the middle of the row of top and
// height.
int HeatmapDigitBaseline(int top, int height, int font);

// Appends the count n of the row of top and height in the N column, at font.
void AppendRowCount(std::string& out, int top, int height, int font, std::uint64_t n);

// Appends the cell in box: filled by its ratio on the scale of range, O in
// its middle at font.
void AppendHeatmapCell(std::string& out, const HeatmapCell& cell, const Box& box, int font,
                       double range = kDefaultColorRange);

// Appends the darker lines between the signs of a grid of decans: across it
// (vertical) or down it, step units a decan.
void AppendDecanLines(std::string& out, const Box& grid, bool vertical, int step);

// Appends the thick outline of a significant cell just inside box,
// OutlineStroke wide; drawn after all the cells, so that no neighbour covers
// it.
void AppendSignificantOutline(std::string& out, const Box& box);

// Appends the grid's own dark outline.
void AppendGridOutline(std::string& out, const Box& grid);

// Appends the legend's left part from top down: the colour scale of range
// and its words, grey for no expected count and the outline of a significant
// cell (whose words, from x 458 on, each heatmap says its own way).
void AppendScaleLegend(std::string& out, int top, double range = kDefaultColorRange);

// The words at the ends of the scale of range, in UTF-8: "one half or fewer"
// (the sign of a half) and "2 times or more" (with the sign of times) for 1,
// "1/4 or fewer" and "4 times or more" for 2, "1/1.41 or fewer" and "1.41
// times or more" for 0.5.
std::string ScaleLowWords(double range);
std::string ScaleHighWords(double range);

// The words " where C" of a group's conditions, each in brackets when there
// are several ("where (A or B) and (C)"); empty for none.
std::string WhereWords(const std::vector<std::string>& conditions);

// Appends the note at the foot of a page height units high and ends the
// document.
void AppendHeatmapEnd(std::string& out, std::string_view note, int height = kHeatmapHeight);

}  // namespace skyl::count

#endif  // SKYL_COUNT_HEATMAP_DRAWING_H_
