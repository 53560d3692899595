/*
 * Draws an aspect report as an SVG heatmap, with a row for each pair and a column for each aspect,
 * and appends it to the caller's string. The page frame, cell drawing and scale legend come from
 * count's helpers; the sizes of rows, columns and page are worked out here from the numbers of
 * pairs and aspects. The drawing first goes through all cells and names to settle fonts that suit
 * the whole grid. It then writes headings, rows, outlines and legend in that order, which is also
 * the order in which SVG paints them.
 */
#include "aspects/aspect_svg_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "count/format_pieces.h"
#include "count/statistics.h"
#include "count/svg_format.h"

namespace skyl::aspects {

namespace {

using count::Box;

// Shared with count's heatmap, so the grid starts at the same place on both pages.
constexpr int kGridLeft = count::kHeatmapGridLeft;
constexpr int kGridTop = count::kHeatmapGridTop;
constexpr int kGridWidth = count::kHeatmapGridWidth;
// Count's grid: 19 rows of 30.
constexpr int kA4GridHeight = chart::PlanetCount * 30;
// Below the grid: the legend and the note at the foot, as on count's page.
constexpr int kBelowGrid = count::kHeatmapHeight - kGridTop - kA4GridHeight;
// Reached from 32 pairs on, where 570 / 32 gives 17. Beyond that the grid grows downwards instead
// of the rows getting thinner.
constexpr int kLeastRowHeight = 18;

// "0° ±8°": an aspect's angle and orb, in degrees.
std::string AngleAndOrb(const Aspect& aspect) {
  // The signs are written as UTF-8 bytes, so the output does not depend on the encoding of the
  // source file.
  return DegreesText(aspect.Angle) + "\xC2\xB0 \xC2\xB1" + DegreesText(aspect.Orb) + "\xC2\xB0";
}

// The largest font, at most most, at which text is at most room wide.
int FontToFit(std::string_view text, int room, int most, bool bold = false) {
  // The width is in multiples of the font size, so room / em is the largest size that fits,
  // rounded down: 60 / 6.5 gives 9. Text without width returns most, which also avoids dividing by
  // zero. The result is at least 1, even where that is still too wide.
  const double em = count::TextWidthEm(text, bold);
  if (em <= 0) return most;
  return std::max(1, std::min(most, static_cast<int>(std::floor(room / em))));
}

}  // namespace

// 20 pairs get rows of 570 / 20 = 28, and all 231 get 18. The early return also keeps a count of 0
// away from the division.
int AspectHeatmapRowHeight(int pairs) {
  if (pairs <= chart::PlanetCount) return 30;
  return std::max(kLeastRowHeight, kA4GridHeight / pairs);
}

int AspectHeatmapHeight(int pairs) {
  // A whole number of 5 mm (22 units at 4.4 a millimetre), so that the
  // page's height in millimetres is exact and its drawing is not shifted.
  const int height = kGridTop + pairs * AspectHeatmapRowHeight(pairs) + kBelowGrid;
  // Adding 21 before the division rounds up to a multiple of 22: 700 becomes 704, and 704 stays.
  return (height + 21) / 22 * 22;
}

// The columns share the width in whole units, so a remainder stays free at the right. The inner
// max avoids dividing by zero when there are no aspects, and the outer one keeps a column at least
// 1 wide.
Box AspectHeatmapCellBox(int pair, int aspect, int pairs, int aspects) {
  const int width = std::max(1, kGridWidth / std::max(aspects, 1));
  const int height = AspectHeatmapRowHeight(pairs);
  return {kGridLeft + aspect * width, kGridTop + pair * height, width, height};
}

void FormatAspectsSvg(const AspectReport& report, std::string& out) {
  const AspectPlan& plan = report.Plan;
  const int pairs = static_cast<int>(plan.Pairs.size());
  const int aspects = static_cast<int>(plan.Aspects.size());
  const int height = AspectHeatmapHeight(pairs);
  // Cells are all of one size, so this box supplies the row height and column width used below.
  // The grid's width is taken from the columns and not from kGridWidth, so that its outline closes
  // on the last one.
  const Box first = AspectHeatmapCellBox(0, 0, pairs, aspects);
  const Box grid = {kGridLeft, kGridTop, first.Width * aspects, first.Height * pairs};
  // Result.Cells lies row by row: with 5 aspects, pair 2 and aspect 3 are at 2 * 5 + 3 = 13. It
  // must hold pairs times aspects entries, as the index is not checked.
  const auto cell_at = [&](int p, int a) -> const AspectCell& {
    return report.Result
        .Cells[static_cast<std::size_t>(p) * plan.Aspects.size() + static_cast<std::size_t>(a)];
  };

  count::TitleLine group = count::HeatmapGroupLine("Group:", report.Group, report.Unique);
  count::TitleLine baseline;
  if (report.HasControl) {
    baseline = count::HeatmapGroupLine("Baseline: the control", report.Control, report.Unique);
    count::AddOverlapLines(report.Group, report.Control, report.KeepOverlap, group, baseline);
    baseline.push_back({"; E = n \xC3\x97 C_a / C_n"});
  } else {
    baseline = {
        {"Baseline: none: aspect frequencies follow the planets' motions, so a control "
         "group is needed to test them"}};
  }
  count::AppendHeatmapStart(out, "Pairs by aspects", 24, group, baseline, height);

  // Each aspect by its name over its angle and orb, each cut to its column.
  count::AppendSvgText(out, count::kHeatmapNRight, kGridTop - 10, "end", 14,
                       " font-weight=\"bold\"", "n");
  for (int a = 0; a < aspects; ++a) {
    const Aspect& aspect = plan.Aspects[static_cast<std::size_t>(a)];
    const int middle = kGridLeft + a * first.Width + first.Width / 2;
    const int room = first.Width - 4;
    const count::TitleLine name = {{aspect.Name, true}};
    const count::TitleLine degrees = {{AngleAndOrb(aspect), true}};
    const int font = std::min(FontToFit(aspect.Name, room, 13, true), 13);
    // The font does not go below 9. A name that would need 6 is set at 9, and FitLine is given the
    // column's room to fit it into.
    count::AppendSvgText(out, middle, kGridTop - 28, "middle", std::max(font, 9),
                         " font-weight=\"bold\"",
                         count::FitLine(name, std::max(font, 9), room, true));
    const int degrees_font = std::max(FontToFit(AngleAndOrb(aspect), room, 12), 9);
    count::AppendSvgText(out, middle, kGridTop - 10, "middle", degrees_font, "",
                         count::FitLine(degrees, degrees_font, room));
  }

  std::uint64_t largest_n = 0;
  std::uint64_t largest_observed = 0;
  std::string longest_pair;
  std::vector<std::string> names;
  for (int p = 0; p < pairs; ++p) {
    names.push_back(PairName(plan.Pairs[static_cast<std::size_t>(p)]));
    for (int a = 0; a < aspects; ++a) {
      largest_n = std::max(largest_n, cell_at(p, a).N);
      largest_observed = std::max(largest_observed, cell_at(p, a).Observed);
    }
  }
  // The texts of a row fit its height, 15 units as count's where they can.
  const int row_font = std::min(15, first.Height * 3 / 4);
  const count::CountFonts fonts =
      count::HeatmapCountFonts(largest_n, largest_observed, first.Width, first.Height, row_font);
  // The pairs' names end clear of the widest n.
  const int n_width =
      static_cast<int>(std::ceil(count::TextWidthEm(std::to_string(largest_n)) * fonts.N));
  // Names start at 24 and the n column ends at kHeatmapNRight, so what is left is that span less
  // the widest n and a gap of 10.
  const int name_room = count::kHeatmapNRight - n_width - 10 - 24;
  int name_font = row_font;
  for (const std::string& name : names) {
    // The longest name decides the size for all of them, so the column of names looks even.
    name_font = std::min(name_font, FontToFit(name, name_room, row_font));
  }
  for (int p = 0; p < pairs; ++p) {
    const int top = kGridTop + p * first.Height;
    count::AppendSvgText(out, 24, count::HeatmapDigitBaseline(top, first.Height, name_font),
                         "start", name_font, "", names[static_cast<std::size_t>(p)]);
    // The row's n is read from its first cell; without aspects there is no such cell, and 0 is
    // passed.
    count::AppendRowCount(out, top, first.Height, fonts.N, aspects > 0 ? cell_at(p, 0).N : 0);
    for (int a = 0; a < aspects; ++a) {
      const AspectCell& cell = cell_at(p, a);
      count::AppendHeatmapCell(out, {cell.Observed, cell.Ratio, cell.Significant},
                               AspectHeatmapCellBox(p, a, pairs, aspects), fonts.Cell,
                               report.ColorRange);
    }
  }
  // A second pass, because SVG paints later elements over earlier ones: outlines drawn along with
  // the cells would be partly covered by the neighbours that follow.
  for (int p = 0; p < pairs; ++p) {
    for (int a = 0; a < aspects; ++a) {
      if (cell_at(p, a).Significant) {
        count::AppendSignificantOutline(out, AspectHeatmapCellBox(p, a, pairs, aspects));
      }
    }
  }
  count::AppendGridOutline(out, grid);

  // The legend as count's; the angles' words in place of the planets' marks.
  const int legend = grid.Y + grid.Height + 30;
  count::AppendScaleLegend(out, legend, report.ColorRange);
  char text[160];
  count::AppendSvgText(out, 458, legend + 44, "start", 13, "",
                       "exact test significant after Bonferroni");
  std::snprintf(text, sizeof text, "(\xCE\xB1 = %g, m = %d)", count::kAlpha,
                report.Result.TestedCells);
  count::AppendSvgText(out, 458, legend + 61, "start", 13, "", text);
  count::AppendSvgText(out, 800, legend + 15, "start", 13, "",
                       "under each aspect: its angle \xC2\xB1 its orb");
  if (!report.HasControl) {
    count::AppendSvgText(out, 800, legend + 35, "start", 13, "",
                         "no control group: no expected count, no test");
  }
  count::AppendHeatmapEnd(out,
                          "Each cell shows O, the records whose two points are within the aspect's "
                          "orb of its angle; n counts the records with both positions known.",
                          height);
}

}  // namespace skyl::aspects
