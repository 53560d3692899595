/*
 * Checks the grid heatmap by arithmetic on cell boxes, by searching the SVG text for exact
 * fragments, and by reading the pixels of a rendered picture. The SVG tests start from one shared
 * input of zero counts without ratios and change what they need. The searches depend on attribute
 * order and spacing, so a change in how an element is printed can break them although the picture
 * stays the same.
 */
#include "count/grid_heatmap.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "testing/rendered_image.h"
#include "testing/test_util.h"

namespace skyl::count {
namespace {

// The number of times needle occurs in text.
std::size_t Occurrences(std::string_view text, std::string_view needle) {
  // Each search restarts one byte after the last match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

GridHeatmapInput Input(chart::Grouping rows, chart::Grouping cols) {
  GridHeatmapInput input;
  input.RowsBy = rows;
  input.ColsBy = cols;
  input.RowPoint = "Sun";
  input.ColPoint = "Moon";
  input.Group = {{"Group: a<b.dat: 3 records in 1 file"}};
  input.Baseline = {{"Baseline: independence"}};
  input.TableLines = {"chi-square test of independence", "chi2 1, df 1, p 0.3173"};
  // One cell for each pair of levels. Each starts as a default HeatmapCell, whose NaN ratio stands
  // for no expected count, until a test sets it.
  const int levels = chart::LevelCount(rows) * chart::LevelCount(cols);
  input.RowTotals.assign(static_cast<std::size_t>(chart::LevelCount(rows)), 0);
  input.Cells.assign(static_cast<std::size_t>(levels), HeatmapCell{});
  return input;
}

TEST(GridHeatmapTest, CellsTileTheSameGridForAnyLevels) {
  // The level counts divide 936 and 576 exactly, so whole-number cell sizes leave no strip at the
  // right or bottom: 36 columns take 26 units each, 36 rows 16.
  const struct {
    int rows, cols;
    Box first, last;
  } kCases[] = {
      // 936 by 576 units from (230, 138).
      {12, 12, {230, 138, 78, 48}, {230 + 11 * 78, 138 + 11 * 48, 78, 48}},
      {4, 3, {230, 138, 312, 144}, {230 + 2 * 312, 138 + 3 * 144, 312, 144}},
      {36, 2, {230, 138, 468, 16}, {230 + 468, 138 + 35 * 16, 468, 16}},
      {2, 36, {230, 138, 26, 288}, {230 + 35 * 26, 138 + 288, 26, 288}},
  };
  for (const auto& c : kCases) {
    const Box first = GridHeatmapCellBox(0, 0, c.rows, c.cols);
    const Box last = GridHeatmapCellBox(c.rows - 1, c.cols - 1, c.rows, c.cols);
    EXPECT_EQ(first.X, c.first.X);
    EXPECT_EQ(first.Y, c.first.Y);
    EXPECT_EQ(first.Width, c.first.Width) << c.rows << " x " << c.cols;
    EXPECT_EQ(first.Height, c.first.Height) << c.rows << " x " << c.cols;
    EXPECT_EQ(last.X, c.last.X);
    EXPECT_EQ(last.Y, c.last.Y);
    EXPECT_EQ(last.X + last.Width, 230 + 936);
    EXPECT_EQ(last.Y + last.Height, 138 + 576);
  }
}

TEST(GridHeatmapTest, EachCellIsFilledByItsRatioAndOutlinedWhenSignificant) {
  GridHeatmapInput input = Input(chart::Grouping::kElement, chart::Grouping::kPolarity);
  // Fire-Positive twice as many as expected and significant; Water-Negative
  // half as many; Earth-Positive without an expected count.
  input.Cells[0] = {7, 2.0, true};
  // Cells run row by row: index 7 of 4 rows by 2 columns is row 3, column 1, looked for below at x
  // 230 + 468 and y 138 + 3 * 144.
  input.Cells[7] = {1, 0.5, false};
  input.Cells[2] = {0, std::nan(""), false};
  for (std::size_t c = 0; c < input.Cells.size(); ++c) {
    if (c != 0 && c != 7 && c != 2) input.Cells[c] = {3, 1.0, false};
  }
  std::string svg;
  AppendGridHeatmapSvg(svg, input);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find("<rect x=\"230\" y=\"138\" width=\"468\" height=\"144\" "
                     "fill=\"rgb(178,24,43)\""),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find("<rect x=\"698\" y=\"570\" width=\"468\" height=\"144\" "
                     "fill=\"rgb(33,102,172)\""),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"230\" y=\"282\" width=\"468\" height=\"144\" "
                     "fill=\"rgb(189,189,189)\""),
            std::string::npos);
  // Eight cells less the three set above leave five of ratio 1, whose log2 is 0, so white. The
  // page is written as #ffffff and the gradient's white as a stop-color, so neither counts.
  EXPECT_EQ(Occurrences(svg, "fill=\"rgb(255,255,255)\""), 5u);
  // One outline of a significant cell, besides the legend's.
  EXPECT_EQ(Occurrences(svg, "stroke=\"#111111\""), 2u);
  // The stroke of 4 is centred on its rectangle's edge, so the rectangle is inset by 2 on each
  // side to keep the outline within the cell.
  EXPECT_NE(svg.find("<rect x=\"232\" y=\"140\" width=\"464\" height=\"140\" fill=\"none\" "
                     "stroke=\"#111111\" stroke-width=\"4\"/>"),
            std::string::npos);
}

TEST(GridHeatmapTest, NamesThePointsTheLevelsAndTheTest) {
  GridHeatmapInput input = Input(chart::Grouping::kSign, chart::Grouping::kDecan);
  input.RowTotals[3] = 12345;
  std::string svg;
  AppendGridHeatmapSvg(svg, input);
  EXPECT_NE(svg.find("<title>Sun sign by Moon decan: observed against expected</title>"),
            std::string::npos);
  EXPECT_NE(svg.find(">Sun sign by Moon decan: observed count O against expected count E<"),
            std::string::npos);
  EXPECT_NE(svg.find(">Group: a&lt;b.dat: 3 records in 1 file<"), std::string::npos);
  EXPECT_NE(svg.find(">Sun \\ Moon<"), std::string::npos);
  EXPECT_NE(svg.find(">Sagittarius<"), std::string::npos);
  EXPECT_NE(svg.find(">12345<"), std::string::npos);
  EXPECT_NE(svg.find(" font-weight=\"bold\">chi-square test of independence<"), std::string::npos);
  EXPECT_NE(svg.find(">chi2 1, df 1, p 0.3173<"), std::string::npos);
  // 36 columns of 26 units, each a count of 0; the decans of a sign kept
  // together by 11 lines.
  EXPECT_EQ(Occurrences(svg, "width=\"26\" height=\"48\""), 12u * 36);
  // Only the columns are decans here, so the lines run in one direction; the grid's frame is a
  // rect and is not counted.
  EXPECT_EQ(Occurrences(svg, "<line "), 11u);
}

TEST(GridHeatmapTest, RenderedDecansByDecansLeaveAGapInsideTheirOutlines) {
  if (!testing::HaveTool("rsvg-convert") || !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or pngtopnm (netpbm) is not installed";
  }
  // 36 by 36 cells of 26 by 16, every one significant and white with a
  // count of two digits. At two pixels a unit the outline covers the first
  // 4 pixels inside a cell; the digits, at 11 units, leave the next 2 or 3
  // clear above and below them and more beside them (at 12 they reached
  // the outline).
  GridHeatmapInput input = Input(chart::Grouping::kDecan, chart::Grouping::kDecan);
  for (HeatmapCell& cell : input.Cells) cell = {88, 1.0, true};
  std::string svg;
  AppendGridHeatmapSvg(svg, input);
  // Height decides this size: a stroke of 2 and a gap of 2 at top and bottom leave 8 of the 16
  // units, and 8 / 0.72 rounds down to 11. The width alone would allow 14.
  EXPECT_NE(svg.find("font-size=\"11\" fill=\"#000000\">88</text>"), std::string::npos);
  testing::TempDir dir;
  testing::WriteFile(dir / "map.svg", svg);
  ASSERT_EQ(std::system(("rsvg-convert -w 2376 -h 1680 -f png -o '" + (dir / "map.png") + "' '" +
                         (dir / "map.svg") + "' && pngtopnm '" + (dir / "map.png") + "' > '" +
                         (dir / "map.ppm") + "' 2>/dev/null")
                            .c_str()),
            0);
  const testing::Image image = testing::ReadPpm(testing::ReadFile(dir / "map.ppm"));
  ASSERT_EQ(image.width, 2376);
  // Tells whether the rectangle, both ends included, holds a dark pixel. The limit of 140 takes in
  // black digits and the #111111 outline but not the cells' #b0b0b0 borders (176).
  const auto ink = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const testing::Pixel p = image.At(x, y);
        if (p.R < 140 && p.G < 140 && p.B < 140) return true;
      }
    }
    return false;
  };
  // Row 17 and column 20 are the last decans of a sign, columns 0 and 1 lie inside one, and 35 is
  // the grid's far edge.
  for (const int r : {0, 17, 35}) {
    for (const int c : {0, 1, 20, 35}) {
      const Box cell = GridHeatmapCellBox(r, c, 36, 36);
      const int x = 2 * cell.X, y = 2 * cell.Y, w = 2 * cell.Width, h = 2 * cell.Height;
      EXPECT_TRUE(ink(x + 12, x + w - 12, y + 10, y + h - 10)) << r << " " << c;
      // The outline fills pixels 0 to 3, so probing from 5 passes over one pixel that smoothing
      // may darken.
      EXPECT_FALSE(ink(x + 5, x + w - 6, y + 5, y + 6)) << r << " " << c << ": above";
      EXPECT_FALSE(ink(x + 5, x + w - 6, y + h - 7, y + h - 5)) << r << " " << c << ": below";
      EXPECT_FALSE(ink(x + 5, x + 7, y + 5, y + h - 6)) << r << " " << c << ": left";
    }
  }
}

}  // namespace
}  // namespace skyl::count
