/*
 * Checks the text, CSV and JSON writers against reference values and examples worked by hand. Many
 * tests start from ControlReport, a 4 x 2 table against a control, or IndependenceReport, a 2 x 2
 * table without one, run a writer on a string and look at what it appended. CSV rows are split and
 * compared field by field, JSON is searched for fragments and for the order of its keys, and one
 * text report is compared whole. The last two tests build their own counts, to reach an empty
 * table and one too wide for a line.
 */
#include "crosstab/crosstab_formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "crosstab/crosstab_test_util.h"

namespace skyl::crosstab {
namespace {

using chart::Grouping;

// The parts are views into text, whose characters must outlive them. A text with n separators
// gives n + 1 parts, empty ones kept: "a,,b" gives three, and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    // Without this return npos + 1 would wrap to 0, nothing would be removed, and the loop would
    // never end.
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// A text that ends in a line end leaves an empty last part; it is checked and dropped, so the size
// of the result is the number of lines.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines = Split(text, '\n');
  EXPECT_EQ(lines.back(), "") << "no line end at the end";
  lines.pop_back();
  return lines;
}

// Compares a CSV row with the fields expected: a text field exactly, a real
// one (written with a '~' before it) within 1e-12 of its value.
void ExpectRow(std::string_view row, const std::vector<std::string>& expected) {
  // Splits at every comma, quoted or not, so the rows compared here must hold no comma inside a
  // field.
  const std::vector<std::string_view> fields = Split(row, ',');
  // A mismatch leaves this function, so the loop can index both lists with i; the calling test
  // itself goes on.
  ASSERT_EQ(fields.size(), expected.size()) << row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!expected[i].empty() && expected[i][0] == '~') {
      const double want = std::strtod(expected[i].c_str() + 1, nullptr);
      const double got = std::strtod(std::string(fields[i]).c_str(), nullptr);
      // The error is relative to the wanted value, so that a tiny p is held as tightly as a large
      // chi2. As want divides, it must not be 0: zeros are expected as the exact text "0", without
      // the '~'.
      EXPECT_NEAR(got / want, 1.0, 1e-12) << "field " << i << ": " << fields[i];
    } else {
      EXPECT_EQ(fields[i], expected[i]) << "field " << i;
    }
  }
}

// The first row can be followed by hand: the control has 30 of 152 in the cell, so 29 x 30 / 152 =
// 5.7237 are expected, and 10 / 5.7237 = 1.7471. Bonferroni's factor is 6, as 6 x 0.079456 =
// 0.47674, so six of the eight cells are tested.
TEST(CrosstabFormatsTest, CsvHeaderAndRowsAgainstR) {
  std::string out;
  FormatCsv(ControlReport(), out);
  const std::vector<std::string_view> lines = Lines(out);
  ASSERT_EQ(lines.size(), 9u);  // the header and 4 x 2 cells
  // Compared as one text: the 21 names of a cell and then the table's 4, the order in which the
  // rows below list their fields.
  EXPECT_EQ(lines[0],
            "row_point,row_level,col_point,col_level,observed,n,percent,percent_low,percent_high,"
            "expected,ratio,ratio_low,ratio_high,z,p,p_exact,p_bonferroni,p_exact_bonferroni,"
            "p_bh,control_observed,control_n,table_chi2,table_df,table_p,table_cramer_v");
  // Fire and Positive: 10 of 29 against 30 of 152.
  ExpectRow(lines[1], {"Sun",
                       "Fire",
                       "Moon",
                       "Positive",
                       "10",
                       "29",
                       "~34.482758620689655",
                       "~19.940718526675003",
                       "~52.654895909523844",
                       "~5.7236842105263159",
                       "~1.7471264367816091",
                       "~0.9632993500759055",
                       "~3.168745817030477",
                       "~1.7538494026059215",
                       "~0.079456315357858548",
                       "~0.090377340473940596",
                       "~0.47673789214715129",
                       "~0.5422640428436436",
                       "~0.2711320214218218",
                       "30",
                       "152",
                       "~11.713171324935201",
                       "5",
                       "~0.038936534969072206",
                       "~0.25438878459736342"});
  // Earth and Negative holds no record in either group: no test, no ratio,
  // and its interval from 0 with no high bound.
  ExpectRow(lines[4], {"Sun",
                       "Earth",
                       "Moon",
                       "Negative",
                       "0",
                       "29",
                       "0",
                       "0",
                       "~11.69697984997407",
                       "0",
                       "",
                       "0",
                       "",
                       "",
                       "",
                       "",
                       "",
                       "",
                       "",
                       "0",
                       "152",
                       "~11.713171324935201",
                       "5",
                       "~0.038936534969072206",
                       "~0.25438878459736342"});
}

// Seven fields must be empty here, and not 0: the two limits of the ratio, the exact p and its
// correction, p_bh and the control's two counts.
TEST(CrosstabFormatsTest, CsvWithoutAControlLeavesItsColumnsEmpty) {
  std::string out;
  FormatCsv(IndependenceReport(), out);
  const std::vector<std::string_view> lines = Lines(out);
  // The header and 2 x 2 cells. In a 2 x 2 table chi2 has one degree of freedom and is the square
  // of each cell's z: 2.5690 squared is 6.6, so p and table_p are equal.
  ASSERT_EQ(lines.size(), 5u);
  // 9 of 22 where 12 x 11 / 22 = 6 are expected; z and the table's test
  // from chisq.test.
  ExpectRow(lines[1], {"Sun",
                       "Positive",
                       "Moon",
                       "Positive",
                       "9",
                       "22",
                       "~40.909090909090907",
                       "~23.25581619647188",
                       "~61.265181523684873",
                       "6",
                       "1.5",
                       "",
                       "",
                       "~2.5690465157330258",
                       "~0.010197876776240266",
                       "",
                       "~0.040791507104961064",
                       "",
                       "",
                       "",
                       "",
                       "~6.5999999999999996",
                       "1",
                       "~0.010197876776240266",
                       "~0.54772255750516607"});
}

// The names are taken from the CSV header instead of being listed again, so a column that JSON
// lacks makes the test fail.
TEST(CrosstabFormatsTest, JsonHasTheCsvKeys) {
  for (const CrosstabReport& report : {ControlReport(), IndependenceReport()}) {
    std::string csv;
    FormatCsv(report, csv);
    std::string json;
    FormatJson(report, json);
    const std::vector<std::string_view> names = Split(Lines(csv)[0], ',');
    // Each cell's keys in the CSV's order, the table's once before the cells.
    std::size_t at = 0;
    // The first 21 names belong to a cell and the rest to the table. A change in the number of
    // cell columns has to be made here and in the loop below.
    for (std::size_t i = 21; i < names.size(); ++i) {
      // The quotes and the colon make the whole key match, so "p" does not stop at "p_exact". As
      // the search starts from the last key found, success also proves the order.
      const std::size_t found = json.find("\"" + std::string(names[i]) + "\": ", at);
      ASSERT_NE(found, std::string::npos) << names[i];
      at = found;
    }
    // The position is carried from cell to cell. A key missing from one cell would be found in a
    // later one instead, and the search would then run out before the last cell was done.
    for (int cell = 0; cell < static_cast<int>(report.Result.Cells.size()); ++cell) {
      for (std::size_t i = 0; i < 21; ++i) {
        const std::size_t found = json.find("\"" + std::string(names[i]) + "\": ", at);
        ASSERT_NE(found, std::string::npos) << names[i] << " of cell " << cell;
        at = found;
      }
    }
    // No row_point may follow the last key of the last cell, so JSON has no more cells than the
    // report.
    EXPECT_EQ(json.find("\"row_point\": ", at + 1), std::string::npos);
    // Brackets and braces balance outside the strings.
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (in_string) {
        if (json[i] == '\\') ++i;
        if (json[i] == '"') in_string = false;
      } else if (json[i] == '"') {
        in_string = true;
      } else if (json[i] == '{' || json[i] == '[') {
        ++depth;
      } else if (json[i] == '}' || json[i] == ']') {
        // Looks at the depth before lowering it, so a bracket closed with none open fails here,
        // even if a later opening one would bring the sum back to 0.
        EXPECT_GT(depth--, 0);
      }
    }
    EXPECT_EQ(depth, 0);
    EXPECT_FALSE(in_string);
  }
}

// Values that are none have to appear as null with their keys kept, so the fragments below include
// several of them.
TEST(CrosstabFormatsTest, JsonNamesTheBaselineAndLeavesNoneNull) {
  std::string json;
  FormatJson(IndependenceReport(), json);
  // The fragments fix the spacing too, and those that span several members fix which keys stand
  // next to each other.
  for (const std::string_view member :
       {"\"control\": null", "\"baseline\": \"independence\"", "\"control_n\": null",
        "\"rows\": {\"point\": \"Sun\", \"grouping\": \"polarity\"}", "\"table_df\": 1",
        "\"cols\": {\"point\": \"Moon\", \"grouping\": \"polarity\"}", "\"confidence\": 0.95",
        "\"table_test\": \"independence\"", "\"table_not_tested\": null",
        "\"ratio\": 1.5, \"ratio_low\": null, \"ratio_high\": null", "\"p_exact\": null",
        "\"control_observed\": null, \"control_n\": null, "
        "\"significant\": true}",
        "\n  \"alpha\": 0.05,\n  \"marked\": true,\n  \"not_marked\": null,\n",
        "\n  \"unique\": false,\n  \"overlap_left_out\": null,\n"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member;
  }
  // FormatJson appends, so without this the members of the first report could satisfy the searches
  // for the second.
  json.clear();
  FormatJson(ControlReport(), json);
  // An overlap is a matter of the control: the group's is null, the control's a number, here 0.
  for (const std::string_view member :
       {"\"baseline\": \"control\"", "\"control_n\": 152", "\"table_test\": \"homogeneity\"",
        "\"files\": [\"g1.dat\", \"g2.dat\"]", "\"overlap_left_out\": true",
        "\"counted\": 31, \"overlap\": null}", "\"counted\": 152, \"overlap\": 0}",
        "\"table_low_expected\": true",
        // Earth and Negative: no test, no verdict.
        "\"col_level\": \"Negative\", \"observed\": 0, \"n\": 29, \"percent\": 0, "
        "\"percent_low\": 0, \"percent_high\": 11.69"}) {
    EXPECT_NE(json.find(member), std::string::npos) << member;
  }
}

// The whole report is compared to the character, so a change of wording, width or order shows
// here. The 8 letters of Positive set the width of labels and cells alike: a count column takes 1
// + 8 characters and a ratio column one more for its mark, so the ratio headings stand further
// apart.
TEST(CrosstabFormatsTest, TextOfATwoByTwoTable) {
  std::string out;
  // Each count lies 3 from its expected count, so chi2 is 9 / 6 twice and 9 / 5 twice, 1.5 + 1.5 +
  // 1.8 + 1.8 = 6.6, and Cramer's V is the root of 6.6 / 22, 0.5477.
  FormatText(IndependenceReport(), out);
  // Worked by hand: E = 6, 6, 5, 5; chi2 = 6.6 with p 0.0102 (chisq.test),
  // each |z| = sqrt(6.6), Bonferroni 4 x 0.0102 = 0.04079.
  EXPECT_EQ(out,
            "group:    g.dat\n"
            "          24 records in 1 file; 0 duplicates\n"
            "control:  none\n"
            "rows:     Sun by polarity\n"
            "columns:  Moon by polarity\n"
            "n:        22 of 24 records counted have both positions known\n"
            "baseline: independence, E = R_i x C_j / n from the group's own margins\n"
            "warning:  independence is no null hypothesis for points that move together, as "
            "Sun, Mercury and\n"
            "          Venus do; a control group is: give one with --control\n"
            "\n"
            "observed count (rows: Sun by polarity, columns: Moon by polarity)\n"
            "         Positive Negative    total\n"
            "Positive        9        3       12\n"
            "Negative        2        8       10\n"
            "total          11       11       22\n"
            "\n"
            "expected count\n"
            "         Positive Negative\n"
            "Positive      6.0      6.0\n"
            "Negative      5.0      5.0\n"
            "\n"
            "observed / expected (* significant, z after Bonferroni; - no expected count)\n"
            "         Positive  Negative\n"
            "Positive     1.50*     0.50*\n"
            "Negative     0.40*     1.60*\n"
            "\n"
            "chi-square test of independence over the rows and columns that hold a record\n"
            "  chi2 6.6  df 1  p 0.0102  Cramer's V 0.5477  low expected: no\n"
            "\n"
            "significant cells:\n"
            "row      column   observed  expected   ratio          p  bonferroni\n"
            "Positive Positive        9       6.0   1.500     0.0102     0.04079\n"
            "Positive Negative        3       6.0   0.500     0.0102     0.04079\n"
            "Negative Positive        2       5.0   0.400     0.0102     0.04079\n"
            "Negative Negative        8       5.0   1.600     0.0102     0.04079\n"
            "\n"
            "* a cell whose adjusted residual (z) stays significant at alpha = 0.05 after "
            "Bonferroni's correction\n"
            "  over 4 cells tested; intervals at 95%\n"
            "low expected: an expected count below 5, where the chi-square test is unreliable\n");
}

// The table's p of 0.03894 lies below 0.05 while no cell is marked. Both can hold, because a
// cell's mark needs its own exact test to stay significant after the correction.
TEST(CrosstabFormatsTest, TextWithAControl) {
  std::string out;
  FormatText(ControlReport(), out);
  // The df of 5 shows which test was made: homogeneity of two groups over six cells that hold a
  // record has 6 - 1, where independence in a full 4 x 2 table would have 3 x 1 = 3.
  for (const std::string_view line :
       {"control:  c.dat\n", "          31 records in 2 files; 0 duplicates\n",
        "          152 records in 1 file; 0 duplicates; 0 also in the group\n",
        "n:        29 of 31 records counted have both positions known\n",
        "K:        152 of 152 records counted have both positions known\n",
        "baseline: control, E = n x K_ij / K from the control's own table\n", "\ncontrol count\n",
        "Water       27        0       27\n",
        "  chi2 11.7132  df 5  p 0.03894  Cramer's V 0.2544  low expected: yes\n",
        "\nsignificant cells: none\n",
        "* a cell whose Fisher exact test stays significant at alpha = 0.05"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  // The warning concerns the independence baseline and must not appear beside a control.
  EXPECT_EQ(out.find("warning:"), std::string::npos);
}

// Sun by Venus against independence: the same values, no mark, and a line
// that says why where the significant cells would be.
TEST(CrosstabFormatsTest, PointsThatMoveTogetherMarkNoCell) {
  const CrosstabAxes axes{{0, Grouping::kPolarity}, {3, Grouping::kPolarity}};
  // A copy of the ready report with its result replaced, so the lines about the group stay those
  // of the original.
  CrosstabReport report = IndependenceReport();
  // The counts go in row by row, 9 and 3, then 2 and 8, as in the 2 x 2 report above. Chi2 and the
  // ratios therefore stay the same, and the difference lies in the marks; the null pointer means
  // no control.
  report.Result = Analyze(Table(axes, {9, 3, 2, 8}, 2), nullptr);
  std::string out;
  FormatText(report, out);
  // The ratio rows keep a blank where a star would stand, and the one at the end of the line is
  // cut.
  for (const std::string_view part :
       {"\nwarning:  independence is no null hypothesis for points that move together",
        "\nPositive     1.50      0.50\nNegative     0.40      1.60\n",
        "  chi2 6.6  df 1  p 0.0102  Cramer's V 0.5477  low expected: no\n"
        "\n"
        "no cell is marked: Sun, Mercury and Venus stay within 76 degrees, so they are not "
        "independent\n"
        "\n"
        "* a cell whose adjusted residual"}) {
    EXPECT_NE(out.find(part), std::string::npos) << part << "\nin\n" << out;
  }
  std::string json;
  FormatJson(report, json);
  EXPECT_NE(json.find("\n  \"marked\": false,\n  \"not_marked\": \"no cell is marked: Sun, "
                      "Mercury and Venus stay within 76 degrees, so they are not independent\",\n"),
            std::string::npos);
  // The cells do have a z test, so their verdicts are false and not null, and none may be true.
  EXPECT_EQ(json.find("\"significant\": true"), std::string::npos);
  EXPECT_NE(json.find("\"significant\": false"), std::string::npos);
}

// An empty table must still give a full report, with the reason where chi2 would be.
TEST(CrosstabFormatsTest, TextSaysWhyATableWasNotTested) {
  const CrosstabAxes axes{{2, Grouping::kSign}, {3, Grouping::kElement}};
  CrosstabReport report;
  report.Group = {{"g.dat"}, {"g.dat"}, {1, 0, 0, 1}};
  // No counts are given and the single record has an unknown position, so N is 0 while Records is
  // 1.
  report.Result = Analyze(Table(axes, {}, 1), nullptr);
  std::string out;
  FormatText(report, out);
  EXPECT_NE(out.find("\n  not tested: no record with both positions known\n"), std::string::npos)
      << out;
  // The singular follows the 1 record counted, not the 0 before it.
  EXPECT_NE(out.find("n:        0 of 1 record counted has both positions known\n"),
            std::string::npos);
  // The grid is written in full with zeros: four elements and the total, each column 1 + 5 wide,
  // as Earth, Water and total have 5 letters.
  EXPECT_NE(out.find("Sagittarius     0     0     0     0     0\n"), std::string::npos) << out;
}

// Decans on both axes give 12 x 3 = 36 levels a side, so the grids have to be cut into blocks to
// fit a line.
TEST(CrosstabFormatsTest, WideTablesKeepToOneHundredColumns) {
  const CrosstabAxes axes{{0, Grouping::kDecan}, {1, Grouping::kDecan}};
  CrosstabCounts group = EmptyCounts(axes);
  CrosstabCounts control = EmptyCounts(axes);
  for (int r = 0; r < kMostLevels; ++r) {
    for (int c = 0; c < kMostLevels; ++c) {
      // The seven digits of the diagonal widen the columns and make its cells stand out from their
      // rows and columns. Elsewhere the counts are small: row 1, column 0 gets 1 x 7 + 0 = 7.
      group.Cells[r][c] = r == c ? 1234567 : static_cast<std::uint64_t>(r * 7 + c);
      control.Cells[r][c] = 10000 + static_cast<std::uint64_t>(r + c);
      // The cells are set directly and not through AddRecord, so N has to be kept equal to their
      // sum by hand.
      group.N += group.Cells[r][c];
      control.N += control.Cells[r][c];
    }
  }
  // Equal to N, as if no record had an unknown position.
  group.Records = group.N;
  control.Records = control.N;
  // Both baselines are run, since a control adds a count grid and intervals to the list of cells,
  // which makes its lines longer.
  for (const bool with_control : {false, true}) {
    CrosstabReport report;
    report.Group = {{"g.dat"}, {"g.dat"}, {group.N, 0, 0, group.N}};
    report.Result = Analyze(group, with_control ? &control : nullptr);
    std::string out;
    FormatText(report, out);
    std::size_t significant = 0;
    for (const std::string_view line : Lines(out)) {
      EXPECT_LE(line.size(), 100u) << line;
      if (!line.empty()) {
        // The check on empty lines comes first because back() needs a character. A blank here
        // would be the place of a mark or the padding of a heading left at the end of a line.
        EXPECT_NE(line.back(), ' ') << line;
      }
      // Counts lines that begin with this text. Names in the list are padded to 13 characters, the
      // length of "Sagittarius 1", and a blank follows, so this is the row of the first cell; in
      // the grids a number comes after the label.
      significant += line.find("Aries 1       Aries 1") == 0 ? 1 : 0;
    }
    // The diagonal stands out, and its first cell is listed.
    EXPECT_EQ(significant, 1u) << out;
    // Checks the flag in the result as well, so that the listed line and the mark are known to
    // agree.
    EXPECT_TRUE(report.Result.At(0, 0).Significant);
  }
}

}  // namespace
}  // namespace skyl::crosstab
