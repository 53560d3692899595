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
// Between a cell's count and the outline of a significant cell.
constexpr int kOutlineGap = 2;
constexpr int kCellCountFont = 15;
// The N column's digits may reach left from 222 to 148, 74 units. At font 14 a digit takes 8.96,
// so 8 digits fit; 9 digits bring the font down to 12.
constexpr int kNRoom = kHeatmapNRight - 148;
constexpr int kNFont = 14;

// The advances of DejaVu Sans and DejaVu Sans Bold in hundredths of an em,
// rounded up, for the printable ASCII characters from the space on.
constexpr unsigned char kRegularAdvance[95] = {
    32, 41, 46, 84, 64, 96, 78, 28, 40,  40, 50, 84, 32, 37, 32, 34, 64, 64, 64, 64, 64, 64, 64, 64,
    64, 64, 34, 34, 84, 84, 84, 54, 100, 69, 69, 70, 78, 64, 58, 78, 76, 30, 30, 66, 56, 87, 75, 79,
    61, 79, 70, 64, 62, 74, 69, 99, 69,  62, 69, 40, 34, 40, 84, 50, 50, 62, 64, 55, 64, 62, 36, 64,
    64, 28, 28, 58, 28, 98, 64, 62, 64,  64, 42, 53, 40, 64, 60, 82, 60, 60, 53, 64, 34, 64, 84};
constexpr unsigned char kBoldAdvance[95] = {
    35, 46,  53, 84, 70, 101, 88, 31,  46, 46, 53, 84, 38, 42,  38, 37, 70, 70,  70,
    70, 70,  70, 70, 70, 70,  70, 40,  40, 84, 84, 84, 59, 100, 78, 77, 74, 84,  69,
    69, 83,  84, 38, 38, 78,  64, 100, 84, 86, 74, 86, 78, 73,  69, 82, 78, 111, 78,
    73, 73,  46, 37, 46, 84,  50, 50,  68, 72, 60, 72, 68, 44,  72, 72, 35, 35,  67,
    35, 105, 72, 69, 72, 72,  50, 60,  48, 72, 66, 93, 65, 66,  59, 72, 37, 72,  84};
constexpr long kOtherAdvance = 105;
constexpr std::string_view kEllipsis = "...";
// What a part that is cut keeps at least, in hundredths of an em, where it
// has as much.
constexpr long kLeastKept = 600;

// The length of the character at text[at]: a byte that starts no UTF-8
// sequence is one.
std::size_t CharacterLength(std::string_view text, std::size_t at) {
  return std::max<std::size_t>(text::Utf8SequenceLength(text, at), 1);
}

// The advance of the character of length bytes at text[at], in hundredths
// of an em: whole numbers, so that whether a text fits is decided exactly.
long CharacterWidth(std::string_view text, std::size_t at, std::size_t length, bool bold) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (length != 1 || c < 32 || c > 126) return kOtherAdvance;
  return (bold ? kBoldAdvance : kRegularAdvance)[c - 32];
}

long TextWidth(std::string_view text, bool bold) {
  long width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = CharacterLength(text, at);
    width += CharacterWidth(text, at, length, bold);
    at += length;
  }
  return width;
}

// The longest start of text, of whole characters, at most width wide.
std::string_view StartWithin(std::string_view text, long width, bool bold) {
  long used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = CharacterLength(text, at);
    const long advance = CharacterWidth(text, at, length, bold);
    if (used + advance > width) break;
    used += advance;
    at += length;
  }
  return text.substr(0, at);
}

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

Rgb HeatmapColour(double ratio, double range) {
  if (std::isnan(ratio)) return kHeatmapGrey;
  const double t = ratio <= 0 ? -1.0 : std::clamp(std::log2(ratio) / range, -1.0, 1.0);
  const Rgb& end = t < 0 ? kHeatmapBlue : kHeatmapRed;
  const double s = std::abs(t);
  return {Channel(kHeatmapWhite.R, end.R, s), Channel(kHeatmapWhite.G, end.G, s),
          Channel(kHeatmapWhite.B, end.B, s)};
}

void AppendCutXmlText(std::string& out, std::string_view text, std::size_t max_bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = CharacterLength(text, at);
    if (at + length > max_bytes) {
      text::AppendXmlText(out, text.substr(0, at));
      out.append(kEllipsis);
      return;
    }
    at += length;
  }
  text::AppendXmlText(out, text);
}

double TextWidthEm(std::string_view text, bool bold) {
  return static_cast<double>(TextWidth(text, bold)) / 100;
}

std::string LineText(const TitleLine& line) {
  std::string text;
  for (const LinePart& part : line) text += part.Text;
  return text;
}

std::string FitLine(const TitleLine& line, int font, int room, bool bold) {
  // Widths in hundredths of an em: a text w wide takes w font / 100 units.
  const long budget = font > 0 && room > 0 ? static_cast<long>(room) * 100 / font : 0;
  long excess = -budget;
  for (const LinePart& part : line) excess += TextWidth(part.Text, bold);
  if (excess <= 0) return LineText(line);
  const long ellipsis = TextWidth(kEllipsis, bold);
  std::string text;
  for (const LinePart& part : line) {
    const long width = TextWidth(part.Text, bold);
    if (excess <= 0 || !part.Cuttable || width <= kLeastKept + ellipsis) {
      text += part.Text;
      continue;
    }
    const std::string_view kept =
        StartWithin(part.Text, std::max(width - excess - ellipsis, kLeastKept), bold);
    excess -= width - (TextWidth(kept, bold) + ellipsis);
    text.append(kept).append(kEllipsis);
  }
  if (excess <= 0) return text;
  return std::string(StartWithin(text, std::max(budget - ellipsis, 0L), bold)) +
         std::string(kEllipsis);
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

namespace {

void AppendTextElement(std::string& out, int x, int y, const char* anchor, int size,
                       const char* extra, std::string_view text, std::size_t max_bytes) {
  AppendSvgf(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"%s\" font-size=\"%d\"%s>", x, y, anchor,
             size, extra);
  AppendCutXmlText(out, text, max_bytes);
  out.append("</text>\n");
}

// Appends a line of the title at (x, y), cut to fit the page's width.
void AppendTitleLine(std::string& out, int x, int y, int size, const TitleLine& line) {
  AppendTextElement(out, x, y, "start", size, "", FitLine(line, size, kHeatmapWidth - 2 * x),
                    std::string_view::npos);
}

}  // namespace

void AppendSvgText(std::string& out, int x, int y, const char* anchor, int size, const char* extra,
                   std::string_view text) {
  AppendTextElement(out, x, y, anchor, size, extra, text, kTextMax);
}

void AppendHeatmapStart(std::string& out, std::string_view title, int title_font,
                        const TitleLine& group, const TitleLine& baseline, int height) {
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  // 4.4 units a millimetre, as A4's 191 mm for its 840.
  AppendSvgf(out,
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"270mm\" "
             "height=\"%ldmm\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n",
             std::lround(height / 4.4), kHeatmapWidth, height);
  out.append("<title>");
  AppendCutXmlText(out, title, kTextMax);
  out.append(": observed against expected</title>\n");
  AppendSvgf(out, "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n",
             kHeatmapWidth, height);
  // The legend's colour bar spans the cells' scale, -range to range in log2.
  AppendSvgf(out,
             "<defs><linearGradient id=\"scale\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
             "<stop offset=\"0\" stop-color=\"rgb(%d,%d,%d)\"/>"
             "<stop offset=\"0.5\" stop-color=\"rgb(255,255,255)\"/>"
             "<stop offset=\"1\" stop-color=\"rgb(%d,%d,%d)\"/>"
             "</linearGradient></defs>\n",
             kHeatmapBlue.R, kHeatmapBlue.G, kHeatmapBlue.B, kHeatmapRed.R, kHeatmapRed.G,
             kHeatmapRed.B);
  AppendSvgText(out, 24, 40, "start", title_font, " font-weight=\"bold\"",
                std::string(title) + ": observed count O against expected count E");
  AppendTitleLine(out, 24, 70, 16, group);
  AppendTitleLine(out, 24, 94, 16, baseline);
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

int OutlineStroke(int cell_width, int cell_height) {
  return std::min(cell_width, cell_height) >= 30 ? 4 : 2;
}

CountFonts HeatmapCountFonts(std::uint64_t largest_n, std::uint64_t largest_observed,
                             int cell_width, int cell_height, int most) {
  const int clear = 2 * (OutlineStroke(cell_width, cell_height) + kOutlineGap);
  // As high as the digits may be between the outline's top and bottom.
  const int high = static_cast<int>(std::floor((cell_height - clear) / (2 * kHalfDigitHeightEm)));
  return {CountFontSize(largest_n, kNRoom, std::min(kNFont, most)),
          CountFontSize(largest_observed, cell_width - clear,
                        std::max(1, std::min({kCellCountFont, most, high})))};
}

// Anchored at its end, so that the digits of all rows line up on the right, 8 units before the
// grid.
void AppendRowCount(std::string& out, int top, int height, int font, std::uint64_t n) {
  AppendSvgText(out, kHeatmapNRight, HeatmapDigitBaseline(top, height, font), "end", font, "",
                std::to_string(n));
}

void AppendHeatmapCell(std::string& out, const HeatmapCell& cell, const Box& box, int font,
                       double range) {
  const Rgb fill = HeatmapColour(cell.Ratio, range);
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

void AppendSignificantOutline(std::string& out, const Box& box) {
  const int stroke = OutlineStroke(box.Width, box.Height);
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

std::string ScaleLowWords(double range) {
  if (range == 1) return "\xC2\xBD or fewer";
  char text[48];
  std::snprintf(text, sizeof text, "1/%.3g or fewer", std::exp2(range));
  return text;
}

std::string ScaleHighWords(double range) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3g\xC3\x97 or more", std::exp2(range));
  return text;
}

std::string WhereWords(const std::vector<std::string>& conditions) {
  if (conditions.empty()) return "";
  if (conditions.size() == 1) return " where " + conditions[0];
  std::string words = " where";
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    words += (i == 0 ? " (" : " and (") + conditions[i] + ")";
  }
  return words;
}

void AppendScaleLegend(std::string& out, int top, double range) {
  AppendSvgText(out, 24, top + 14, "start", 14, " font-weight=\"bold\"", "O/E");
  AppendSvgf(out,
             "<rect x=\"70\" y=\"%d\" width=\"300\" height=\"20\" fill=\"url(#scale)\" "
             "stroke=\"#606060\" stroke-width=\"1\"/>\n",
             top);
  AppendSvgText(out, 70, top + 40, "start", 13, "", ScaleLowWords(range));
  AppendSvgText(out, 220, top + 40, "middle", 13, "", "as expected");
  AppendSvgText(out, 370, top + 40, "end", 13, "", ScaleHighWords(range));
  char words[64];
  std::snprintf(words, sizeof words, "(colour by log2 O/E, clamped at \xC2\xB1%g)", range);
  AppendSvgText(out, 220, top + 60, "middle", 13, "", words);
  AppendSvgf(out,
             "<rect x=\"410\" y=\"%d\" width=\"40\" height=\"20\" fill=\"rgb(%d,%d,%d)\" "
             "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n",
             top, kHeatmapGrey.R, kHeatmapGrey.G, kHeatmapGrey.B);
  AppendSvgText(out, 458, top + 15, "start", 13, "", "no expected count");
  AppendSvgf(out,
             "<rect x=\"412\" y=\"%d\" width=\"36\" height=\"18\" fill=\"none\" stroke=\"#111111\" "
             "stroke-width=\"4\"/>\n",
             top + 35);
}

void AppendHeatmapEnd(std::string& out, std::string_view note, int height) {
  AppendSvgText(out, 24, height - 12, "start", 12, " fill=\"#505050\"", note);
  out.append("</svg>\n");
}

}  // namespace skyl::count
