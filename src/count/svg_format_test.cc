/*
 * Checks the heatmap's title lines as joined text, the cutting of a line that is too long, the
 * copying of numbers and marks from the result, and the final SVG text. Most cases start from
 * SmallReport and change only the fields that they are about, so the expected texts share the same
 * group and control.
 */
#include "count/svg_format.h"

#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "count/report_test_util.h"

namespace skyl::count {
namespace {

TEST(SvgFormatTest, GroupLineNamesPatternsRecordsFilesSelectionAndDuplicates) {
  // The tallies follow the field order of GroupTally: {9, 2, 0, 4, 6} is 9 records read, 2
  // duplicates, no overlap, 4 counted and 6 selected. There the 6 selected less the 2 duplicates
  // left out make the 4 counted. Where no condition is given, Selected may stay 0, as the line
  // does not show it.
  const struct {
    GroupDescription group;
    bool unique;
    std::string_view expected;
  } kCases[] = {
      {{{"a.dat", "b*.dat"}, {"a.dat", "b1.dat", "b2.dat"}, {5, 1, 0, 5}},
       false,
       "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted"},
      {{{"a.dat"}, {"a.dat"}, {1, 0, 0, 1, 1}, {"Sun in fire"}},
       false,
       "Group: a.dat: 1 record in 1 file, 1 selected where Sun in fire"},
      {{{"x"}, {"x", "y"}, {9, 2, 0, 4, 6}, {"Sun in fire or Moon known", "Mars direct"}},
       true,
       "Group: x: 9 records in 2 files, 6 selected where (Sun in fire or Moon known) and (Mars "
       "direct), 2 duplicates left out"},
      {{{"e*"}, {}, {0, 0, 0, 0}}, true, "Group: e*: 0 records in 0 files"},
  };
  for (const auto& c : kCases) {
    // The joined text does not show where one piece ends and the next begins; the next test covers
    // which pieces are cut.
    EXPECT_EQ(LineText(HeatmapGroupLine("Group:", c.group, c.unique)), c.expected);
  }
}

TEST(SvgFormatTest, AGroupLineTooLongCutsItsPatternsFirstAndKeepsItsConditions) {
  GroupDescription group{{}, {"a.dat"}, {40, 0, 0, 40, 12}, {"Sun in fire"}};
  // Thirty patterns of 17 characters, each with a blank, come to 540 characters, far more than the
  // line holds.
  group.Patterns.assign(30, "data/pattern*.dat");
  const TitleLine line = HeatmapGroupLine("Group:", group, false);
  // At 16 units a line of 1140: "Group:" and the counts and condition after
  // the patterns are kept whole, of the patterns as many as fit.
  const std::string fitted = FitLine(line, 16, 1140);
  EXPECT_TRUE(fitted.starts_with("Group: data/pattern*.dat data/pattern*.dat ")) << fitted;
  EXPECT_TRUE(fitted.ends_with("...: 40 records in 1 file, 12 selected where Sun in fire"))
      << fitted;
  EXPECT_LE(TextWidthEm(fitted) * 16, 1140);
  // The slack is 9 em at 16 units, or 144, so the fitted line must be wider than 996 and no wider
  // than 1140. Without this lower bound, a fit that dropped nearly all the patterns could pass.
  EXPECT_GT(TextWidthEm(fitted) * 16, 1140 - 16 * 9);  // no more cut than a pattern's width
}

TEST(SvgFormatTest, TitleLinesNameTheGroupAndTheBaseline) {
  CountReport given = SmallReport(false);
  given.Result.Base = Baseline::kGiven;
  given.ExpectedFile = "p&q.csv";
  CountReport kept = SmallReport(true);
  // Moves the overlap to the group's line, where the number comes from the group's own tally.
  kept.KeepOverlap = true;
  CountReport left_out = SmallReport(true);
  // Sets the control's tally, not the group's: without --keep-overlap, that is the one the
  // baseline line reads.
  left_out.Control.Tally.Overlap = 2;
  CountReport marked = SmallReport(false);
  // Marked changes the words of the uniform baseline only, so it is tried without a control.
  marked.Result.Marked = true;
  CountReport given_elements = SmallReport(false, chart::Grouping::kElement);
  given_elements.Result.Base = Baseline::kGiven;
  given_elements.ExpectedFile = "e.csv";
  const struct {
    CountReport report;
    std::string_view group, baseline;
  } kCases[] = {
      {SmallReport(false), "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: uniform, E = N/12 per sign; no cell is marked: compare with --control or "
       "--expected"},
      {SmallReport(false, chart::Grouping::kElement),
       "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: uniform, E = N/4 per element; no cell is marked: compare with --control or "
       "--expected"},
      {marked, "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: uniform, E = N/12 per sign; --uniform marks (valid only where planets cross the "
       "signs evenly)"},
      // The records that the control shares with the group: left out of it
      // (told where there are any), or with --keep-overlap counted there.
      {SmallReport(true), "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: the control c.dat: 4 records in 1 file; E = N \xC3\x97 C_ps / C_p"},
      {left_out, "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: the control c.dat: 4 records in 1 file, 2 also in the group left out; E = N "
       "\xC3\x97 C_ps / C_p"},
      {kept,
       "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted; 1 also in the control",
       "Baseline: the control c.dat: 4 records in 1 file; E = N \xC3\x97 C_ps / C_p"},
      {SmallReport(true, chart::Grouping::kModality),
       "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: the control c.dat: 4 records in 1 file; E = N \xC3\x97 C_pl / C_p"},
      {given, "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: given proportions from p&q.csv; E = N \xC3\x97 P_ps"},
      {given_elements, "Group: a.dat b*.dat: 5 records in 3 files, 1 duplicate counted",
       "Baseline: given proportions from e.csv; E = N \xC3\x97 P_pl"},
  };
  for (const auto& c : kCases) {
    const HeatmapInput input = HeatmapOf(c.report);
    EXPECT_EQ(input.By, c.report.Result.By);
    EXPECT_EQ(LineText(input.Group), c.group);
    EXPECT_EQ(LineText(input.Baseline), c.baseline);
  }
}

TEST(SvgFormatTest, CellsAndMarksComeFromTheResult) {
  // Uniform over 12 signs, worked by hand: the Sun's E = 4/12 a sign, the
  // Moon's 2/12; nothing marked against the uniform baseline, and with the
  // marks set in the result, they are the heatmap's.
  CountReport report = SmallReport(false);
  EXPECT_FALSE(HeatmapOf(report).Planets[0].Significant);
  EXPECT_FALSE(HeatmapOf(report).Planets[1].Significant);
  // The Sun is marked as a planet without a marked cell, the Moon both as a planet and in cell 4.
  // A mix-up of planet marks with cell marks, or of one cell with another, would then fail below.
  report.Result.Planets[0].Significant = true;
  report.Result.Planets[1].Significant = true;
  report.Result.Planets[1].Cells[4].Significant = true;
  const HeatmapInput input = HeatmapOf(report);
  EXPECT_EQ(input.Alpha, 0.05);
  EXPECT_EQ(input.TestedCells, 24);
  const HeatmapPlanet& sun = input.Planets[0];
  EXPECT_EQ(sun.N, 4u);
  EXPECT_TRUE(sun.Tested);
  EXPECT_TRUE(sun.Significant);
  // The Sun's expected count of 4/12 a sign is far below 5.
  EXPECT_TRUE(sun.LowExpected);
  EXPECT_EQ(sun.Cells[0].Observed, 3u);
  // 3 observed / (4/12) expected = 9; the next sign's 1 gives 3.
  EXPECT_NEAR(sun.Cells[0].Ratio, 9.0, 1e-12);
  EXPECT_EQ(sun.Cells[1].Observed, 1u);
  EXPECT_NEAR(sun.Cells[1].Ratio, 3.0, 1e-12);
  // The Sun's 3 + 1 records use up its N of 4. An empty cell with an expected count has the ratio
  // 0, not a missing one.
  EXPECT_EQ(sun.Cells[2].Ratio, 0.0);
  EXPECT_FALSE(sun.Cells[0].Significant);
  const HeatmapPlanet& moon = input.Planets[1];
  EXPECT_EQ(moon.N, 2u);
  EXPECT_EQ(moon.Cells[4].Observed, 2u);
  // Both of the Moon's records are in one sign: 2 / (2/12) = 12, the highest ratio that 12 equal
  // shares allow.
  EXPECT_NEAR(moon.Cells[4].Ratio, 12.0, 1e-12);
  EXPECT_TRUE(moon.Significant);
  EXPECT_TRUE(moon.Cells[4].Significant);
  EXPECT_FALSE(moon.Cells[3].Significant);
  const HeatmapPlanet& mercury = input.Planets[2];
  // A planet without a known position still has its row, with N 0 and not tested.
  EXPECT_EQ(mercury.N, 0u);
  EXPECT_FALSE(mercury.Tested);
}

TEST(SvgFormatTest, FormatSvgAppendsTheWholeHeatmapOfTheReport) {
  const CountReport report = SmallReport(true);
  // Text already in the string must stay in front of the document, as FormatSvg appends.
  std::string expected = "before\n";
  AppendHeatmapSvg(expected, HeatmapOf(report));
  std::string out = "before\n";
  FormatSvg(report, out);
  EXPECT_EQ(out, expected);
  // The tags on both sides show that the baseline stands whole in one text element, with nothing
  // cut.
  EXPECT_NE(out.find(">Baseline: the control c.dat: 4 records in 1 file; E = N \xC3\x97 C_ps / "
                     "C_p</text>"),
            std::string::npos);
  EXPECT_TRUE(out.ends_with("</svg>\n"));
}

}  // namespace
}  // namespace skyl::count
