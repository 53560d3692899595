#include "count/heatmap.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "text/escapes.h"

namespace skyl::count {

namespace {

// The page: A4 landscape less the usual print margins, in units of the
// viewBox (4.4 a millimetre).
constexpr int kWidth = kHeatmapWidth;
constexpr int kHeight = kHeatmapHeight;
constexpr int kGridLeft = 230;
constexpr int kGridTop = 138;
// The grid is as wide for any number of levels: 78 units a sign, so that a
// decan has 26 and an element 234.
constexpr int kGridWidth = chart::SignCount * 78;
constexpr int kCellHeight = 30;
constexpr int kGridRight = kGridLeft + kGridWidth;
constexpr int kGridBottom = kGridTop + chart::PlanetCount * kCellHeight;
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
constexpr int kNRight = 222;
constexpr int kNRoom = kNRight - 148;
constexpr int kNFont = 14;

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length > 0)
    out.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
}

int Channel(int from, int to, double t) {
  return static_cast<int>(std::lround(from + (to - from) * t));
}

// Black on light fills, white on dark ones.
const char* TextColourOn(const Rgb& fill) {
  return 0.299 * fill.R + 0.587 * fill.G + 0.114 * fill.B < 140 ? "#ffffff" : "#000000";
}

void AppendText(std::string& out, int x, int y, const char* anchor, int size, const char* extra,
                std::string_view text) {
  Append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"%s\" font-size=\"%d\"%s>", x, y, anchor, size,
         extra);
  AppendCutXmlText(out, text, kTextMax);
  out.append("</text>\n");
}

// The font size, at most size, at which the digits of largest fit in room.
int CountFontSize(std::uint64_t largest, int room, int size) {
  const int digits = static_cast<int>(std::to_string(largest).size());
  const int fits = static_cast<int>(std::floor(room / (digits * kDigitEm)));
  return std::min(size, std::max(fits, 1));
}

}  // namespace

Box HeatmapCellBox(int planet, int level, int levels) {
  const int width = kGridWidth / levels;
  return {kGridLeft + level * width, kGridTop + planet * kCellHeight, width, kCellHeight};
}

Rgb HeatmapColour(double ratio) {
  if (std::isnan(ratio)) return kHeatmapGrey;
  const double t = ratio <= 0 ? -1.0 : std::clamp(std::log2(ratio), -1.0, 1.0);
  const Rgb& end = t < 0 ? kHeatmapBlue : kHeatmapRed;
  const double s = std::abs(t);
  return {Channel(kHeatmapWhite.R, end.R, s), Channel(kHeatmapWhite.G, end.G, s),
          Channel(kHeatmapWhite.B, end.B, s)};
}

void AppendCutXmlText(std::string& out, std::string_view text, std::size_t max_bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    // A byte that starts no UTF-8 sequence is one character: one U+FFFD.
    const std::size_t length = std::max<std::size_t>(text::Utf8SequenceLength(text, at), 1);
    if (at + length > max_bytes) {
      text::AppendXmlText(out, text.substr(0, at));
      out.append("...");
      return;
    }
    at += length;
  }
  text::AppendXmlText(out, text);
}

void AppendHeatmapSvg(std::string& out, const HeatmapInput& input) {
  const chart::Grouping by = input.By;
  const int levels = chart::LevelCount(by);
  const int cell_width = kGridWidth / levels;
  const std::string in_levels = "Planets in " + std::string(chart::GroupingPlural(by));
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  Append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"270mm\" "
         "height=\"191mm\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n",
         kWidth, kHeight);
  out.append("<title>").append(in_levels).append(": observed against expected</title>\n");
  Append(out, "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", kWidth,
         kHeight);
  // The legend's colour bar spans log2(O/E) from -1 to 1, as the cells do.
  Append(out,
         "<defs><linearGradient id=\"scale\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
         "<stop offset=\"0\" stop-color=\"rgb(%d,%d,%d)\"/>"
         "<stop offset=\"0.5\" stop-color=\"rgb(255,255,255)\"/>"
         "<stop offset=\"1\" stop-color=\"rgb(%d,%d,%d)\"/>"
         "</linearGradient></defs>\n",
         kHeatmapBlue.R, kHeatmapBlue.G, kHeatmapBlue.B, kHeatmapRed.R, kHeatmapRed.G,
         kHeatmapRed.B);

  AppendText(out, 24, 40, "start", 24, " font-weight=\"bold\"",
             in_levels + ": observed count O against expected count E");
  AppendText(out, 24, 70, "start", 16, "", input.Group);
  AppendText(out, 24, 94, "start", 16, "", input.Baseline);

  // Column headings, and the heading of the N column.
  AppendText(out, kNRight, kGridTop - 10, "end", 14, " font-weight=\"bold\"", "N");
  if (by == chart::Grouping::kDecan) {
    // The signs over their three decans, each decan by its number.
    constexpr int kSignWidth = kGridWidth / chart::SignCount;
    for (int s = 0; s < chart::SignCount; ++s) {
      AppendText(out, kGridLeft + s * kSignWidth + kSignWidth / 2, kGridTop - 28, "middle", 12,
                 " font-weight=\"bold\"", chart::SignNameTable[static_cast<std::size_t>(s)]);
    }
    for (int l = 0; l < levels; ++l) {
      AppendText(out, kGridLeft + l * cell_width + cell_width / 2, kGridTop - 10, "middle", 12, "",
                 std::to_string(l % 3 + 1));
    }
  } else {
    // 12 units: "Sagittarius" and "Capricorn" side by side stay apart; the
    // wider columns of fewer levels take 14.
    const int font = by == chart::Grouping::kSign ? 12 : 14;
    for (int l = 0; l < levels; ++l) {
      AppendText(out, kGridLeft + l * cell_width + cell_width / 2, kGridTop - 10, "middle", font,
                 " font-weight=\"bold\"", chart::LevelName(by, l));
    }
  }

  // One size for every count of a column kind, so that the widest fits.
  std::uint64_t largest_n = 0;
  std::uint64_t largest_observed = 0;
  for (const HeatmapPlanet& planet : input.Planets) {
    largest_n = std::max(largest_n, planet.N);
    for (int l = 0; l < levels; ++l) {
      largest_observed = std::max(largest_observed, planet.Cells[l].Observed);
    }
  }
  const int n_font = CountFontSize(largest_n, kNRoom, kNFont);
  const int cell_font =
      CountFontSize(largest_observed, cell_width - kCellCountMargin, kCellCountFont);
  // Digits centred on the middle of the row.
  const auto baseline_for = [](int top, int font) {
    return top + kCellHeight / 2 + static_cast<int>(std::lround(font * kHalfDigitHeightEm));
  };
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const HeatmapPlanet& planet = input.Planets[p];
    const int top = kGridTop + p * kCellHeight;
    const int baseline = top + kCellHeight / 2 + 5;
    AppendText(out, 24, baseline, "start", 15, "",
               chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    std::string marks;
    if (planet.Tested && planet.Significant) marks += "*";
    if (planet.Tested && planet.LowExpected) marks += "\xE2\x80\xA0";  // dagger
    if (!planet.Tested) marks += "\xE2\x80\x93";                       // en dash
    AppendText(out, 126, baseline, "start", 15, " font-weight=\"bold\"", marks);
    AppendText(out, kNRight, baseline_for(top, n_font), "end", n_font, "",
               std::to_string(planet.N));
    for (int l = 0; l < levels; ++l) {
      const HeatmapCell& cell = planet.Cells[l];
      const Rgb fill = HeatmapColour(cell.Ratio);
      const int left = kGridLeft + l * cell_width;
      Append(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"rgb(%d,%d,%d)\" "
             "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n",
             left, top, cell_width, kCellHeight, fill.R, fill.G, fill.B);
      Append(out,
             "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-size=\"%d\" fill=\"%s\">%llu"
             "</text>\n",
             left + cell_width / 2, baseline_for(top, cell_font), cell_font, TextColourOn(fill),
             static_cast<unsigned long long>(cell.Observed));
    }
  }
  // The decans of a sign kept together by a darker line between signs.
  if (by == chart::Grouping::kDecan) {
    for (int s = 1; s < chart::SignCount; ++s) {
      const int x = kGridLeft + s * 3 * cell_width;
      Append(out,
             "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#606060\" "
             "stroke-width=\"1.5\"/>\n",
             x, kGridTop, x, kGridBottom);
    }
  }
  // The outlines on top, so that no neighbour covers them.
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int l = 0; l < levels; ++l) {
      if (!input.Planets[p].Cells[l].Significant) continue;
      Append(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" "
             "stroke=\"#111111\" stroke-width=\"4\"/>\n",
             kGridLeft + l * cell_width + 2, kGridTop + p * kCellHeight + 2, cell_width - 4,
             kCellHeight - 4);
    }
  }
  Append(out,
         "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#606060\" "
         "stroke-width=\"1.5\"/>\n",
         kGridLeft, kGridTop, kGridRight - kGridLeft, kGridBottom - kGridTop);

  // The legend: the colour scale, grey, the outline and the marks.
  const int legend = kGridBottom + 30;
  AppendText(out, 24, legend + 14, "start", 14, " font-weight=\"bold\"", "O/E");
  Append(out,
         "<rect x=\"70\" y=\"%d\" width=\"300\" height=\"20\" fill=\"url(#scale)\" "
         "stroke=\"#606060\" stroke-width=\"1\"/>\n",
         legend);
  AppendText(out, 70, legend + 40, "start", 13, "", "\xC2\xBD or fewer");
  AppendText(out, 220, legend + 40, "middle", 13, "", "as expected");
  AppendText(out, 370, legend + 40, "end", 13, "", "2\xC3\x97 or more");
  AppendText(out, 220, legend + 60, "middle", 13, "",
             "(colour by log2 O/E, clamped at \xC2\xB1"
             "1)");
  Append(out,
         "<rect x=\"410\" y=\"%d\" width=\"40\" height=\"20\" fill=\"rgb(%d,%d,%d)\" "
         "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n",
         legend, kHeatmapGrey.R, kHeatmapGrey.G, kHeatmapGrey.B);
  AppendText(out, 458, legend + 15, "start", 13, "", "no expected count");
  Append(out,
         "<rect x=\"412\" y=\"%d\" width=\"36\" height=\"18\" fill=\"none\" stroke=\"#111111\" "
         "stroke-width=\"4\"/>\n",
         legend + 35);
  char text[160];
  // Two lines, to stay clear of the marks' legend on the right.
  AppendText(out, 458, legend + 44, "start", 13, "", "exact test significant after Bonferroni");
  std::snprintf(text, sizeof text, "(\xCE\xB1 = %g, m = %d)", input.Alpha, input.TestedCells);
  AppendText(out, 458, legend + 61, "start", 13, "", text);
  std::snprintf(text, sizeof text, "*  chi-square significant after Holm (\xCE\xB1 = %g)",
                input.Alpha);
  AppendText(out, 800, legend + 15, "start", 13, "", text);
  AppendText(out, 800, legend + 35, "start", 13, "",
             "\xE2\x80\xA0  expected count below 5: chi-square unreliable");
  AppendText(out, 800, legend + 55, "start", 13, "", "\xE2\x80\x93  not tested");
  AppendText(out, 24, kHeight - 12, "start", 12, " fill=\"#505050\"",
             "Each cell shows O, the records with the planet in the " +
                 std::string(chart::GroupingName(by)) +
                 "; N counts the records with a known position of the planet.");
  out.append("</svg>\n");
}

}  // namespace skyl::count
