/*
 * Turns counts, ratios and outside texts into SVG elements, appended in drawing order to a string
 * that the caller owns. Numbers and fixed markup go through a bounded printf-style helper, while
 * texts of unknown length or content go through the cutting and escaping one. A caller opens the
 * document with the start, which also defines the gradient that the legend refers to, and closes
 * it with the end. Nothing is kept between calls, so the caller alone decides what lies over what.
 */
#include "count/heatmap_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "text/escapes.h"

namespace skyl::count {

namespace {

// The outside texts: about as many bytes as fit on one line.
constexpr std::size_t kTextMax = 150;
// The counts: the widest digit of the usual sans-serif faces (DejaVu Sans,
// Verdana; Liberation Sans and Arial have 0.556) and half a digit's height, in
// em. A cell's count stays inside the outline of a significant cell (8 units
// less than the cell's width); N stays clear of the marks before it.
constexpr double kDigitEm = 0.64;
constexpr double kHalfDigitHeightEm = 0.36;
constexpr int kCellCountMargin = 8;
constexpr int kCellCountFont = 15;
// The N column's digits may reach left from 222 to 148, 74 units. At font 14 a digit takes 8.96,
// so 8 digits fit; 9 digits bring the font down to 12.
constexpr int kNRoom = kHeatmapNRight - 148;
constexpr int kNFont = 14;

// With t from 0 to 1 the result stays between from and to. Halfway from white's red channel, 255,
// to blue's, 33, it is 144.
int Channel(int from, int to, double t) {
  return static_cast<int>(std::lround(from + (to - from) * t));
}

// Black on light fills, white on dark ones.
const char* TextColourOn(const Rgb& fill) {
  // The usual luma weights, which sum to 1, so the brightness runs from 0 to 255 like the
  // channels. The full red comes to about 72 and the full blue to about 89, both taking white
  // text; the grey's 189 takes black.
  return 0.299 * fill.R + 0.587 * fill.G + 0.114 * fill.B < 140 ? "#ffffff" : "#000000";
}

// The font size, at most size, at which the digits of largest fit in room.
int CountFontSize(std::uint64_t largest, int room, int size) {
  // Zero still has one digit, so the division below has a divisor above zero.
  const int digits = static_cast<int>(std::to_string(largest).size());
  // Rounded down, so that the estimated width never exceeds the room: 4 digits in 18 units give 18
  // / 2.56 = 7.03, hence 7. The lower bound of 1 keeps the size valid when the room is too small
  // or negative.
  const int fits = static_cast<int>(std::floor(room / (digits * kDigitEm)));
  return std::min(size, std::max(fits, 1));
}

}  // namespace

// The y of an SVG text is its baseline, on which digits stand, and y grows downwards; so the
// baseline lies half a digit's height below the row's middle. For a height of 30 and a font of 15
// that is top + 15 + 5.
int HeatmapDigitBaseline(int top, int height, int font) {
  return top + height / 2 + static_cast<int>(std::lround(font * kHalfDigitHeightEm));
}

Rgb HeatmapColour(double ratio) {
  // NaN has to leave here: it fails the comparisons below and would reach the rounding to int,
  // which has no meaningful result for it.
  if (std::isnan(ratio)) return kHeatmapGrey;
  // A ratio of 0, nothing observed, takes the blue end without a call of log2. A ratio of 0.25 has
  // a log2 of -2 and is clamped to the same blue.
  const double t = ratio <= 0 ? -1.0 : std::clamp(std::log2(ratio), -1.0, 1.0);
  // At t = 0 the choice of end does not matter, as the share of it mixed in is 0 and the fill is
  // white.
  const Rgb& end = t < 0 ? kHeatmapBlue : kHeatmapRed;
  const double s = std::abs(t);
  return {Channel(kHeatmapWhite.R, end.R, s), Channel(kHeatmapWhite.G, end.G, s),
          Channel(kHeatmapWhite.B, end.B, s)};
}

// The limit counts the bytes of text before escaping, and the "..." comes on top of it. With a
// limit of 5, four ASCII letters and a two-byte character are cut to the four letters and "...",
// while a text of exactly 5 bytes stays whole.
void AppendCutXmlText(std::string& out, std::string_view text, std::size_t max_bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    // A byte that starts no UTF-8 sequence is one character: one U+FFFD.
    const std::size_t length = std::max<std::size_t>(text::Utf8SequenceLength(text, at), 1);
    if (at + length > max_bytes) {
      // Escaping comes after the cut, so an entity such as &lt; is not split.
      text::AppendXmlText(out, text.substr(0, at));
      out.append("...");
      return;
    }
    at += length;
  }
  text::AppendXmlText(out, text);
}

void AppendSvgf(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, which exceeds the buffer when it
  // was cut, so the length is capped at the 511 bytes written before the terminator. A negative
  // return, an encoding error, appends nothing. As a cut could drop the end of a tag, keep what is
  // formatted here short.
  if (length > 0)
    out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

// extra goes into the tag unescaped and right after the font size, so it must be well-formed
// markup with a leading space. text bypasses the fixed buffer and may be of any length.
void AppendSvgText(std::string& out, int x, int y, const char* anchor, int size, const char* extra,
                   std::string_view text) {
  AppendSvgf(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"%s\" font-size=\"%d\"%s>", x, y, anchor,
             size, extra);
  AppendCutXmlText(out, text, kTextMax);
  out.append("</text>\n");
}

void AppendHeatmapStart(std::string& out, std::string_view title, int title_font,
                        std::string_view group, std::string_view baseline) {
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  AppendSvgf(out,
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"270mm\" "
             "height=\"191mm\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n",
             kHeatmapWidth, kHeatmapHeight);
  out.append("<title>");
  AppendCutXmlText(out, title, kTextMax);
  out.append(": observed against expected</title>\n");
  // The white page comes before all other shapes, as it would cover whatever was drawn earlier.
  AppendSvgf(out, "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n",
             kHeatmapWidth, kHeatmapHeight);
  // The legend's colour bar spans log2(O/E) from -1 to 1, as the cells do.
  AppendSvgf(out,
             "<defs><linearGradient id=\"scale\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
             "<stop offset=\"0\" stop-color=\"rgb(%d,%d,%d)\"/>"
             "<stop offset=\"0.5\" stop-color=\"rgb(255,255,255)\"/>"
             "<stop offset=\"1\" stop-color=\"rgb(%d,%d,%d)\"/>"
             "</linearGradient></defs>\n",
             kHeatmapBlue.R, kHeatmapBlue.G, kHeatmapBlue.B, kHeatmapRed.R, kHeatmapRed.G,
             kHeatmapRed.B);
  // Here the added words are part of the text that is cut, so a very long title loses them; in the
  // title element above they follow the cut and stay.
  AppendSvgText(out, 24, 40, "start", title_font, " font-weight=\"bold\"",
                std::string(title) + ": observed count O against expected count E");
  AppendSvgText(out, 24, 70, "start", 16, "", group);
  AppendSvgText(out, 24, 94, "start", 16, "", baseline);
}

void AppendColumnHeadings(std::string& out, chart::Grouping by, std::string_view n_heading) {
  constexpr int kTop = kHeatmapGridTop;
  constexpr int kLeft = kHeatmapGridLeft;
  AppendSvgText(out, kHeatmapNRight, kTop - 10, "end", 14, " font-weight=\"bold\"", n_heading);
  const int levels = chart::LevelCount(by);
  const int width = kHeatmapGridWidth / levels;
  if (by == chart::Grouping::kDecan) {
    // The signs over their three decans, each decan by its number.
    constexpr int kSignWidth = kHeatmapGridWidth / chart::SignCount;
    for (int s = 0; s < chart::SignCount; ++s) {
      // Centred over the sign's three columns: the first sign at 230 + 39 = 269, one line above
      // the decan numbers.
      AppendSvgText(out, kLeft + s * kSignWidth + kSignWidth / 2, kTop - 28, "middle", 12,
                    " font-weight=\"bold\"", chart::SignNameTable[static_cast<std::size_t>(s)]);
    }
    for (int l = 0; l < levels; ++l) {
      // Columns run through the decans of one sign before the next, so l = 4 is the second decan
      // of the second sign and is headed 2.
      AppendSvgText(out, kLeft + l * width + width / 2, kTop - 10, "middle", 12, "",
                    std::to_string(l % 3 + 1));
    }
    return;
  }
  // 12 units: "Sagittarius" and "Capricorn" side by side stay apart; the
  // wider columns of fewer levels take 14.
  const int font = by == chart::Grouping::kSign ? 12 : 14;
  for (int l = 0; l < levels; ++l) {
    AppendSvgText(out, kLeft + l * width + width / 2, kTop - 10, "middle", font,
                  " font-weight=\"bold\"", chart::LevelName(by, l));
  }
}

// most lowers both caps for low rows, while the room across can shrink the two sizes separately. A
// decan column of 26 units leaves 18 for the digits, the inside of an outline with a stroke of 4.
CountFonts HeatmapCountFonts(std::uint64_t largest_n, std::uint64_t largest_observed,
                             int cell_width, int most) {
  return {CountFontSize(largest_n, kNRoom, std::min(kNFont, most)),
          CountFontSize(largest_observed, cell_width - kCellCountMargin,
                        std::min(kCellCountFont, most))};
}

// Anchored at its end, so that the digits of all rows line up on the right, 8 units before the
// grid.
void AppendRowCount(std::string& out, int top, int height, int font, std::uint64_t n) {
  AppendSvgText(out, kHeatmapNRight, HeatmapDigitBaseline(top, height, font), "end", font, "",
                std::to_string(n));
}

// The rect comes first and the count over it, in black or white by the fill's brightness. The
// count is always written, also as 0 and in a grey cell.
void AppendHeatmapCell(std::string& out, const HeatmapCell& cell, const Box& box, int font) {
  const Rgb fill = HeatmapColour(cell.Ratio);
  AppendSvgf(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"rgb(%d,%d,%d)\" "
             "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n",
             box.X, box.Y, box.Width, box.Height, fill.R, fill.G, fill.B);
  AppendSvgf(out,
             "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-size=\"%d\" fill=\"%s\">%llu"
             "</text>\n",
             box.X + box.Width / 2, HeatmapDigitBaseline(box.Y, box.Height, font), font,
             TextColourOn(fill), static_cast<unsigned long long>(cell.Observed));
}

// step must be the width or height of one decan in this grid. With 26 units the first line lies at
// 230 + 3 * 26 = 308; s runs from 1 to 11, as the outer edges belong to AppendGridOutline.
void AppendDecanLines(std::string& out, const Box& grid, bool vertical, int step) {
  for (int s = 1; s < chart::SignCount; ++s) {
    const int at = (vertical ? grid.X : grid.Y) + s * 3 * step;
    const int x1 = vertical ? at : grid.X;
    const int y1 = vertical ? grid.Y : at;
    const int x2 = vertical ? at : grid.X + grid.Width;
    const int y2 = vertical ? grid.Y + grid.Height : at;
    AppendSvgf(out,
               "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#606060\" "
               "stroke-width=\"1.5\"/>\n",
               x1, y1, x2, y2);
  }
}

// SVG centres a stroke on the edge of its rect, so moving the rect in by half the stroke keeps the
// whole line within the box. stroke should be even: with an odd one the integer half puts the
// outline half a unit too far left and up.
void AppendSignificantOutline(std::string& out, const Box& box, int stroke) {
  AppendSvgf(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" "
             "stroke=\"#111111\" stroke-width=\"%d\"/>\n",
             box.X + stroke / 2, box.Y + stroke / 2, box.Width - stroke, box.Height - stroke,
             stroke);
}

void AppendGridOutline(std::string& out, const Box& grid) {
  AppendSvgf(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#606060\" "
             "stroke-width=\"1.5\"/>\n",
             grid.X, grid.Y, grid.Width, grid.Height);
}

// The bar runs from x 70 to 370, so its middle, 220, is where the ratio is 1 and the words for it
// are centred. The lowest text lies at top + 60, which the caller must leave free above the foot
// note.
void AppendScaleLegend(std::string& out, int top) {
  AppendSvgText(out, 24, top + 14, "start", 14, " font-weight=\"bold\"", "O/E");
  AppendSvgf(out,
             "<rect x=\"70\" y=\"%d\" width=\"300\" height=\"20\" fill=\"url(#scale)\" "
             "stroke=\"#606060\" stroke-width=\"1\"/>\n",
             top);
  AppendSvgText(out, 70, top + 40, "start", 13, "", "\xC2\xBD or fewer");
  AppendSvgText(out, 220, top + 40, "middle", 13, "", "as expected");
  AppendSvgText(out, 370, top + 40, "end", 13, "", "2\xC3\x97 or more");
  AppendSvgText(out, 220, top + 60, "middle", 13, "",
                "(colour by log2 O/E, clamped at \xC2\xB1"
                "1)");
  AppendSvgf(out,
             "<rect x=\"410\" y=\"%d\" width=\"40\" height=\"20\" fill=\"rgb(%d,%d,%d)\" "
             "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n",
             top, kHeatmapGrey.R, kHeatmapGrey.G, kHeatmapGrey.B);
  AppendSvgText(out, 458, top + 15, "start", 13, "", "no expected count");
  // A sample with the colour and stroke of a real outline; code that counts outlines by their
  // colour finds this one as well.
  AppendSvgf(out,
             "<rect x=\"412\" y=\"%d\" width=\"36\" height=\"18\" fill=\"none\" stroke=\"#111111\" "
             "stroke-width=\"4\"/>\n",
             top + 35);
}

// Closes the svg element, so nothing may be appended to the document after it. The note is escaped
// and cut like the other texts.
void AppendHeatmapEnd(std::string& out, std::string_view note) {
  AppendSvgText(out, 24, kHeatmapHeight - 12, "start", 12, " fill=\"#505050\"", note);
  out.append("</svg>\n");
}

}  // namespace skyl::count
