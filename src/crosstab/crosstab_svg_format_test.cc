/*
 * Checks what the heatmap is told before it is drawn, then the registry of formats and the drawn
 * SVG. Small reports from the shared test helpers go through HeatmapOf, and the texts, totals and
 * cells that come back are compared with values worked by hand or taken from the reference script.
 * The three kinds of table covered are one tested for independence, one tested against a control
 * and one without a usable record. The last test calls each writer through the registry and looks
 * into the SVG for the title and the group line.
 */
#include "crosstab/crosstab_svg_format.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "crosstab/crosstab_test_util.h"

namespace skyl::crosstab {
namespace {

TEST(CrosstabSvgFormatTest, IndependenceTableWithItsTestAndTotals) {
  // E = 6, 6, 5, 5: chi2 6.6, p 0.0102, V = sqrt(6.6 / 22) = 0.5477, each
  // cell significant after Bonferroni (as crosstab_formats_test.cc works it).
  const count::GridHeatmapInput input = HeatmapOf(IndependenceReport());
  EXPECT_EQ(input.RowsBy, chart::Grouping::kPolarity);
  EXPECT_EQ(input.ColsBy, chart::Grouping::kPolarity);
  EXPECT_EQ(input.RowPoint, "Sun");
  EXPECT_EQ(input.ColPoint, "Moon");
  // The tally counts 24 records, but the cells add up to 22: two records lack one of the
  // positions, and the statistics rest on the 22.
  EXPECT_EQ(count::LineText(input.Group), "Group: g.dat: 24 records in 1 file");
  EXPECT_EQ(count::LineText(input.Baseline),
            "Baseline: independence, E = R_i \xC3\x97 C_j / n (no null hypothesis for points "
            "that move together: give a control group)");
  EXPECT_EQ(input.TableLines,
            (std::vector<std::string>{"chi-square test of independence",
                                      "chi2 6.6, df 1, p 0.0102, Cram\xC3\xA9r's V 0.5477"}));
  EXPECT_EQ(input.Alpha, 0.05);
  // With four tested cells, Bonferroni leaves each a threshold of 0.05 / 4 = 0.0125.
  EXPECT_EQ(input.TestedCells, 4);
  EXPECT_EQ(input.RowTotals, (std::vector<std::uint64_t>{12, 10}));
  // Row by row, each ratio is observed over expected: 9 / 6 = 1.5, 3 / 6 = 0.5, 2 / 5 = 0.4 and 8
  // / 5 = 1.6.
  const struct {
    std::uint64_t observed;
    double ratio;
  } kCells[] = {{9, 1.5}, {3, 0.5}, {2, 0.4}, {8, 1.6}};
  // Stops the test on a wrong size, because the loop indexes kCells by the position in
  // input.Cells.
  ASSERT_EQ(input.Cells.size(), std::size(kCells));
  for (std::size_t i = 0; i < input.Cells.size(); ++i) {
    EXPECT_EQ(input.Cells[i].Observed, kCells[i].observed) << i;
    EXPECT_NEAR(input.Cells[i].Ratio, kCells[i].ratio, 1e-12) << i;
    EXPECT_TRUE(input.Cells[i].Significant) << i;
  }
}

TEST(CrosstabSvgFormatTest, ControlTableNamesTheControlAndWarnsOfLowExpectedCounts) {
  // The values of crosstab_analysis_reference.R.
  CrosstabReport report = ControlReport();
  report.ColorRange = 1.5;
  const count::GridHeatmapInput input = HeatmapOf(report);
  EXPECT_EQ(input.ColorRange, 1.5);
  // A report whose range is not set keeps the default of 1.0.
  EXPECT_EQ(HeatmapOf(ControlReport()).ColorRange, 1.0);
  EXPECT_EQ(input.RowsBy, chart::Grouping::kElement);
  // The control's records that are also in the group are left out of it,
  // told where there are any; with --keep-overlap the group tells its own.
  EXPECT_EQ(count::LineText(input.Group), "Group: g*.dat: 31 records in 2 files");
  EXPECT_EQ(count::LineText(input.Baseline),
            "Baseline: the control c.dat: 152 records in 1 file; E = n \xC3\x97 K_ij / K from "
            "its own table");
  // Each variant starts from a fresh report, so that one changed field accounts for the changed
  // text.
  CrosstabReport left_out = ControlReport();
  left_out.Control.Tally.Overlap = 3;
  EXPECT_EQ(count::LineText(HeatmapOf(left_out).Baseline),
            "Baseline: the control c.dat: 152 records in 1 file, 3 also in the group left out; E "
            "= n \xC3\x97 K_ij / K from its own table");
  CrosstabReport kept = ControlReport();
  // The helper's group tally already holds an overlap of 1, which the group line leaves out until
  // this flag is set.
  kept.KeepOverlap = true;
  EXPECT_EQ(count::LineText(HeatmapOf(kept).Group),
            "Group: g*.dat: 31 records in 2 files; 1 also in the control");
  // Two of the eight cells are empty in both tables, which leaves 6 - 1 = 5 degrees of freedom. V
  // is sqrt(11.7132 / (29 + 152)) = 0.2544. The low expected count is, for one, that of Earth in
  // the first column: 29 * (2 + 25) / 181 = 4.33.
  EXPECT_EQ(input.TableLines,
            (std::vector<std::string>{"chi-square test of homogeneity with the control",
                                      "chi2 11.7132, df 5, p 0.03894, Cram\xC3\xA9r's V 0.2544",
                                      "an expected count below 5: chi-square unreliable"}));
  // Fire 10 + 4, Earth 2 + 0, Air 6 + 7, Water none.
  EXPECT_EQ(input.RowTotals, (std::vector<std::uint64_t>{14, 2, 13, 0}));
  EXPECT_EQ(input.Cells.size(), 8u);
}

TEST(CrosstabSvgFormatTest, ATableNotTestedSaysWhy) {
  const CrosstabAxes axes{{2, chart::Grouping::kSign}, {3, chart::Grouping::kElement}};
  CrosstabReport report;
  report.Group = {{"g.dat"}, {"g.dat"}, {1, 0, 0, 1}};
  // No cell counts and one record without both positions: N is 0 while Records is 1, so there is
  // nothing to test.
  report.Result = Analyze(Table(axes, {}, 1), nullptr);
  const count::GridHeatmapInput input = HeatmapOf(report);
  EXPECT_EQ(input.RowPoint, "Mercury");
  EXPECT_EQ(input.ColPoint, "Venus");
  EXPECT_EQ(count::LineText(input.Group), "Group: g.dat: 1 record in 1 file");
  // Mercury and Venus: no cell is marked against independence.
  EXPECT_EQ(input.TableLines,
            (std::vector<std::string>{"chi-square test of independence",
                                      "not tested: no record with both positions known",
                                      "no cell is marked: Sun, Mercury and Venus move together"}));
  // Rows without records still get their totals, one for each of the 12 signs.
  EXPECT_EQ(input.RowTotals, std::vector<std::uint64_t>(12, 0));
  // 12 signs by 4 elements: empty cells are passed on too, so the grid stays whole.
  EXPECT_EQ(input.Cells.size(), 48u);
}

TEST(CrosstabSvgFormatTest, RegistryHoldsEveryFormatOnceTheDefaultFirst) {
  const struct {
    std::string_view name;
    std::string_view extension;
    std::string_view note;
    CrosstabWriter writer;
  } kExpected[] = {
      {"text", ".txt", "", &FormatText},
      {"csv", ".csv", "", &FormatCsv},
      {"json", ".json", "", &FormatJson},
      {"svg", ".svg", "a heatmap", &FormatSvg},
  };
  // Must hold before the loop, which reads kExpected at the registry's indexes.
  ASSERT_EQ(kCrosstabFormats.size(), std::size(kExpected));
  for (std::size_t i = 0; i < kCrosstabFormats.size(); ++i) {
    const CrosstabFormat& format = kCrosstabFormats[i];
    SCOPED_TRACE(kExpected[i].name);
    EXPECT_EQ(format.Name, kExpected[i].name);
    EXPECT_EQ(format.Extension, kExpected[i].extension);
    EXPECT_EQ(format.Note, kExpected[i].note);
    EXPECT_EQ(format.Writer, kExpected[i].writer);
    // Each writer appends: what out held stays before it.
    std::string out = "before\n";
    format.Writer(IndependenceReport(), out);
    EXPECT_TRUE(out.starts_with("before\n"));
    // "before\n" is 7 bytes long, so a greater size proves that the writer added something.
    EXPECT_GT(out.size(), 7u);
  }
  std::string svg;
  FormatSvg(ControlReport(), svg);
  // The string starts empty, so the XML declaration has to be the first thing written.
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
  EXPECT_NE(svg.find("<title>Sun element by Moon polarity: observed against expected</title>"),
            std::string::npos);
  EXPECT_NE(svg.find(">Group: g*.dat: 31 records in 2 files</text>"), std::string::npos);
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
}

}  // namespace
}  // namespace skyl::crosstab
