#include "count/grid_heatmap.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace skyl::count {

namespace {

// The page and the grid's place as the planets-in-signs heatmap has them;
// the grid is as large for any number of levels: 936 units wide (78 a sign,
// 26 a decan) and 576 high (48 a sign, 16 a decan).
constexpr int kWidth = kHeatmapWidth;
constexpr int kHeight = kHeatmapHeight;
constexpr int kGridLeft = 230;
constexpr int kGridTop = 138;
constexpr int kGridWidth = chart::SignCount * 78;
constexpr int kGridHeight = chart::SignCount * 48;
constexpr int kGridRight = kGridLeft + kGridWidth;
constexpr int kGridBottom = kGridTop + kGridHeight;
constexpr std::size_t kTextMax = 150;
// The counts' digits, as heatmap.cc measures them.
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

int CountFontSize(std::uint64_t largest, int room, int size) {
  const int digits = static_cast<int>(std::to_string(largest).size());
  const int fits = static_cast<int>(std::floor(room / (digits * kDigitEm)));
  return std::min(size, std::max(fits, 1));
}

// The signs over their three decans, kept together by darker lines.
void AppendDecanLines(std::string& out, bool vertical, int step) {
  for (int s = 1; s < chart::SignCount; ++s) {
    const int at = (vertical ? kGridLeft : kGridTop) + s * 3 * step;
    if (vertical) {
      Append(out,
             "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#606060\" "
             "stroke-width=\"1.5\"/>\n",
             at, kGridTop, at, kGridBottom);
    } else {
      Append(out,
             "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#606060\" "
             "stroke-width=\"1.5\"/>\n",
             kGridLeft, at, kGridRight, at);
    }
  }
}

}  // namespace

Box GridHeatmapCellBox(int row, int col, int rows, int cols) {
  const int width = kGridWidth / cols;
  const int height = kGridHeight / rows;
  return {kGridLeft + col * width, kGridTop + row * height, width, height};
}

void AppendGridHeatmapSvg(std::string& out, const GridHeatmapInput& input) {
  const int rows = chart::LevelCount(input.RowsBy);
  const int cols = chart::LevelCount(input.ColsBy);
  const int cell_width = kGridWidth / cols;
  const int cell_height = kGridHeight / rows;
  const std::string title = input.RowPoint + " " + std::string(chart::GroupingName(input.RowsBy)) +
                            " by " + input.ColPoint + " " +
                            std::string(chart::GroupingName(input.ColsBy));
  out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  Append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"270mm\" "
         "height=\"191mm\" viewBox=\"0 0 %d %d\" font-family=\"sans-serif\">\n",
         kWidth, kHeight);
  out.append("<title>");
  AppendCutXmlText(out, title, kTextMax);
  out.append(": observed against expected</title>\n");
  Append(out, "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"#ffffff\"/>\n", kWidth,
         kHeight);
  Append(out,
         "<defs><linearGradient id=\"scale\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
         "<stop offset=\"0\" stop-color=\"rgb(%d,%d,%d)\"/>"
         "<stop offset=\"0.5\" stop-color=\"rgb(255,255,255)\"/>"
         "<stop offset=\"1\" stop-color=\"rgb(%d,%d,%d)\"/>"
         "</linearGradient></defs>\n",
         kHeatmapBlue.R, kHeatmapBlue.G, kHeatmapBlue.B, kHeatmapRed.R, kHeatmapRed.G,
         kHeatmapRed.B);

  // Two points' names and groupings make a longer title than count's: a
  // smaller font keeps the longest on the page.
  AppendText(out, 24, 40, "start", 20, " font-weight=\"bold\"",
             title + ": observed count O against expected count E");
  AppendText(out, 24, 70, "start", 16, "", input.Group);
  AppendText(out, 24, 94, "start", 16, "", input.Baseline);

  // Which point is which, in the corner as tables have it ("rows \ columns");
  // the rows' totals over their column.
  AppendText(out, 24, kGridTop - 10, "start", 13, " font-weight=\"bold\"",
             input.RowPoint + " \\ " + input.ColPoint);
  AppendText(out, kNRight, kGridTop - 10, "end", 14, " font-weight=\"bold\"", "n");
  if (input.ColsBy == chart::Grouping::kDecan) {
    constexpr int kSignWidth = kGridWidth / chart::SignCount;
    for (int s = 0; s < chart::SignCount; ++s) {
      AppendText(out, kGridLeft + s * kSignWidth + kSignWidth / 2, kGridTop - 28, "middle", 12,
                 " font-weight=\"bold\"", chart::SignNameTable[static_cast<std::size_t>(s)]);
    }
    for (int c = 0; c < cols; ++c) {
      AppendText(out, kGridLeft + c * cell_width + cell_width / 2, kGridTop - 10, "middle", 12, "",
                 std::to_string(c % 3 + 1));
    }
  } else {
    const int font = input.ColsBy == chart::Grouping::kSign ? 12 : 14;
    for (int c = 0; c < cols; ++c) {
      AppendText(out, kGridLeft + c * cell_width + cell_width / 2, kGridTop - 10, "middle", font,
                 " font-weight=\"bold\"", chart::LevelName(input.ColsBy, c));
    }
  }

  std::uint64_t largest_n = 0;
  for (const std::uint64_t total : input.RowTotals) largest_n = std::max(largest_n, total);
  std::uint64_t largest_observed = 0;
  for (const HeatmapCell& cell : input.Cells) {
    largest_observed = std::max(largest_observed, cell.Observed);
  }
  // The texts of a row fit its height: 15 units as count's where they can.
  const int label_font = std::min(15, cell_height * 3 / 4);
  const int n_font = CountFontSize(largest_n, kNRoom, std::min(kNFont, label_font));
  const int cell_font = CountFontSize(largest_observed, cell_width - kCellCountMargin,
                                      std::min(kCellCountFont, label_font));
  const auto baseline_for = [&](int top, int font) {
    return top + cell_height / 2 + static_cast<int>(std::lround(font * kHalfDigitHeightEm));
  };
  const auto cell_at = [&](int r, int c) -> const HeatmapCell& {
    return input.Cells[static_cast<std::size_t>(r * cols + c)];
  };
  for (int r = 0; r < rows; ++r) {
    const int top = kGridTop + r * cell_height;
    AppendText(out, 24, baseline_for(top, label_font), "start", label_font, "",
               chart::LevelName(input.RowsBy, r));
    const std::uint64_t total =
        static_cast<std::size_t>(r) < input.RowTotals.size() ? input.RowTotals[r] : 0;
    AppendText(out, kNRight, baseline_for(top, n_font), "end", n_font, "", std::to_string(total));
    for (int c = 0; c < cols; ++c) {
      const HeatmapCell& cell = cell_at(r, c);
      const Rgb fill = HeatmapColour(cell.Ratio);
      const int left = kGridLeft + c * cell_width;
      Append(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"rgb(%d,%d,%d)\" "
             "stroke=\"#b0b0b0\" stroke-width=\"1\"/>\n",
             left, top, cell_width, cell_height, fill.R, fill.G, fill.B);
      Append(out,
             "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-size=\"%d\" fill=\"%s\">%llu"
             "</text>\n",
             left + cell_width / 2, baseline_for(top, cell_font), cell_font, TextColourOn(fill),
             static_cast<unsigned long long>(cell.Observed));
    }
  }
  if (input.ColsBy == chart::Grouping::kDecan) AppendDecanLines(out, true, cell_width);
  if (input.RowsBy == chart::Grouping::kDecan) AppendDecanLines(out, false, cell_height);
  // The outlines on top; a thinner one in the small cells of decans.
  const int stroke = std::min(cell_width, cell_height) >= 30 ? 4 : 2;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (!cell_at(r, c).Significant) continue;
      Append(out,
             "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" "
             "stroke=\"#111111\" stroke-width=\"%d\"/>\n",
             kGridLeft + c * cell_width + stroke / 2, kGridTop + r * cell_height + stroke / 2,
             cell_width - stroke, cell_height - stroke, stroke);
    }
  }
  Append(out,
         "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#606060\" "
         "stroke-width=\"1.5\"/>\n",
         kGridLeft, kGridTop, kGridWidth, kGridHeight);

  // The legend as count's, the table's test in place of the planets' marks.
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
  std::snprintf(text, sizeof text, "significant after Bonferroni (\xCE\xB1 = %g, m = %d)",
                input.Alpha, input.TestedCells);
  AppendText(out, 458, legend + 50, "start", 13, "", text);
  for (std::size_t i = 0; i < std::min<std::size_t>(input.TableLines.size(), 3); ++i) {
    AppendText(out, 800, legend + 15 + 20 * static_cast<int>(i), "start", 13,
               i == 0 ? " font-weight=\"bold\"" : "", input.TableLines[i]);
  }
  const std::string level(chart::GroupingName(input.RowsBy));
  const std::string col_level(chart::GroupingName(input.ColsBy));
  AppendText(out, 24, kHeight - 12, "start", 12, " fill=\"#505050\"",
             "Each cell shows O: the records with " + input.RowPoint + " in the row's " + level +
                 " and " + input.ColPoint + " in the column's " + col_level +
                 "; n: the row's total.");
  out.append("</svg>\n");
}

}  // namespace skyl::count
