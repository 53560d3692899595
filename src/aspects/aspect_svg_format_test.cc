#include "aspects/aspect_svg_format.h"

#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::aspects {
namespace {

std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

TEST(AspectSvgFormatTest, RowsKeepUpToThirtyOnePairsOnAFourAndThenGrowThePage) {
  const struct {
    int pairs, row, height;
  } kCases[] = {
      // 138 above the grid, 132 below it; the page to a whole 22 units.
      {1, 30, 308},     // 300
      {19, 30, 858},    // 840, count's grid
      {20, 28, 836},    // 570 / 20 = 28.5; 830
      {31, 18, 836},    // 570 / 31 = 18.4; 828
      {32, 18, 858},    // 846
      {171, 18, 3366},  // 3348
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AspectHeatmapRowHeight(c.pairs), c.row) << c.pairs;
    EXPECT_EQ(AspectHeatmapHeight(c.pairs), c.height) << c.pairs;
    const count::Box last = AspectHeatmapCellBox(c.pairs - 1, 4, c.pairs, 5);
    EXPECT_EQ(last.X, 230 + 4 * 187);
    EXPECT_EQ(last.Y + last.Height, 138 + c.pairs * c.row);
  }
  // The grid is 936 wide for any number of aspects, whole units a column.
  EXPECT_EQ(AspectHeatmapCellBox(0, 0, 1, 1).Width, 936);
  EXPECT_EQ(AspectHeatmapCellBox(0, 6, 1, 7).X, 230 + 6 * 133);
  EXPECT_EQ(AspectHeatmapCellBox(0, 0, 1, 2000).Width, 1);
}

TEST(AspectSvgFormatTest, NarrowColumnsCutTheirHeadingsAndShrinkTheirCounts) {
  AspectReport report;
  // 20 aspects of 46 units each: "conjunction" does not fit in bold.
  ASSERT_EQ(ParseAspectPlan({.Pairs = "Sun-Moon,Proserpina-Poseido",
                             .Aspects = "conjunction,opposition,1,2,3,4,5,6,7,8,9,10,11,12,13,"
                                        "14,15,16,17,18"},
                            report.Plan),
            "");
  AspectTally tally = NewTally(report.Plan);
  tally.FullyKnown = 123'456;
  tally.Observed[0] = 123'456;
  report.Result = AnalyzeAspects(report.Plan, tally, nullptr);
  std::string svg;
  FormatAspectsSvg(report, svg);
  EXPECT_EQ(Occurrences(svg, " width=\"46\" height=\"30\" fill=\"rgb(189,189,189)\""), 40u);
  // The name at the largest size that fits 42 units, at least 9, and cut
  // to fit at that size: "conjunction" is 6.64 em in bold, 4.66 em fit,
  // "conju" and "..." 4.22.
  EXPECT_NE(svg.find("font-size=\"9\" font-weight=\"bold\">conju...</text>"), std::string::npos)
      << svg;
  EXPECT_NE(svg.find("font-size=\"9\" font-weight=\"bold\">oppos...</text>"), std::string::npos);
  EXPECT_NE(svg.find(">18</text>\n<text x=\"1127\" y=\"128\""), std::string::npos);
  // Six digits in 46 - 2 (4 + 2) = 34 units: 34 / 3.84 = 8.9.
  EXPECT_NE(svg.find("font-size=\"8\" fill=\"#000000\">123456</text>"), std::string::npos);
  EXPECT_EQ(Occurrences(svg, "font-size=\"8\" fill=\"#000000\">"), 40u);
  // The pairs' names at one size that fits them left of n.
  EXPECT_NE(svg.find(">Proserpina-Poseido</text>"), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

}  // namespace
}  // namespace skyl::aspects
