/*
 * Checks the text, CSV and JSON writers against whole literal outputs, and the format registry
 * against its expected order. The tests build a plan with ParseAspectPlan, fill tallies by hand in
 * place of reading records, and pass both through AnalyzeAspects, so a literal here depends on the
 * parser and the statistics as well as on the writer. Most start from SmallReport, with or without
 * a control; two build their own extreme plans, for the line width and for numbers as typed. The
 * writers append to their string, so a test that reuses one has to clear it first.
 */
#include "aspects/aspect_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace skyl::aspects {
namespace {

// Sun-Moon and Sun-Mars, conjunction and 45.5 degrees. Group: Sun-Moon 12
// and 5 of 100, Sun-Mars 30 and 10 of 120; control: 30 and 0 of 400, 40 and
// 0 of 400. The values in the literals below agree with R's prop.test and
// fisher.test (see aspect_analysis_reference.R for the method) to 14 digits.
AspectReport SmallReport(bool with_control) {
  // The pair is typed as Mars-Sun, but the parser puts the lower point first and sorts the pairs,
  // so the plan holds Sun-Moon and then Sun-Mars. The tallies below have to follow that order, not
  // the typed one.
  AspectReport report;
  // The function returns a value, so ASSERT_EQ, which returns nothing from where it stands, would
  // not compile here; EXPECT_EQ records the failure and goes on.
  EXPECT_EQ(
      ParseAspectPlan({.Pairs = "Sun-Moon,Mars-Sun", .Aspects = "conj,45.5", .Orbs = {"45.5=7.25"}},
                      report.Plan),
      "");
  AspectTally group = NewTally(report.Plan);
  // FullyKnown counts for both pairs and Known[1] adds to the second alone, which gives n = 100
  // for Sun-Moon and 100 + 20 = 120 for Sun-Mars.
  group.FullyKnown = 100;
  group.Known[1] = 20;
  // Observed has one slot per aspect and one more for the records in none of them, pair after
  // pair. The slots of a pair add up to its n: 12 + 5 + 83 = 100 and 30 + 10 + 80 = 120. A changed
  // count needs its last slot changed too.
  group.Observed = {12, 5, 83, 30, 10, 80};
  AspectTally control = NewTally(report.Plan);
  control.FullyKnown = 400;
  // The zeros for 45.5 are deliberate test input: they make the expected count 0, so the ratio has
  // no value and the writers have to show a gap. The sums are again n, 30 + 0 + 370 = 400 and 40 +
  // 0 + 360 = 400.
  control.Observed = {30, 0, 370, 40, 0, 360};
  // Patterns, files, then four counts: 125 records, one duplicate, one record shared with the
  // other group, and 125 counted. As many are counted as were read because Unique stays false,
  // which the text output tells as "1 duplicate, counted".
  report.Group = {{"a.dat", "b*.dat"}, {"a.dat", "b1.dat", "b2.dat"}, {125, 1, 1, 125}};
  if (with_control) {
    report.HasControl = true;
    report.Control = {{"c.dat"}, {"c.dat"}, {400, 0, 0, 400}};
  }
  // The null pointer is how the analysis learns that there is no control. HasControl, set above,
  // tells the writers the same, so the two have to agree.
  report.Result = AnalyzeAspects(report.Plan, group, with_control ? &control : nullptr);
  return report;
}

// Splits text at its line ends. A final line end adds no empty line, while a blank line inside the
// text does count: "a\n\nb\n" gives "a", "" and "b". The views point into the caller's string,
// which must outlive them and stay unchanged.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // Without a further line end, end is npos; substr then takes all that is left, and the next
    // line removes the same amount, so the loop ends.
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// Compares the complete output, so column widths and blank lines are fixed as well as values.
// Without a control, the columns C_a and C_n and the tables of both tests are absent, and the
// closing note gives the reason in their place.
TEST(AspectFormatsTest, TextWithoutAControlSaysWhyThereIsNoTest) {
  std::string text;
  FormatAspectsText(SmallReport(false), text);
  EXPECT_EQ(text,
            "group:    a.dat b*.dat\n"
            "          125 records in 3 files; 1 duplicate, counted\n"
            "control:  none\n"
            "baseline: none: no test without a control group\n"
            "aspects:  conjunction 0 orb 8, 45.5 orb 7.25; in degrees\n"
            "pairs:    2; n: the records with both positions known\n"
            "\n"
            "observed count per pair and aspect, percent of n with its 95% Wilson interval\n"
            "pair     aspect      observed   n percent   low  high\n"
            "Sun-Moon conjunction       12 100   12.00  7.00 19.81\n"
            "Sun-Moon 45.5               5 100    5.00  2.15 11.18\n"
            "Sun-Mars conjunction       30 120   25.00 18.11 33.44\n"
            "Sun-Mars 45.5              10 120    8.33  4.59 14.66\n"
            "\n"
            "no test: aspect frequencies follow the planets' motions, so a control group is "
            "needed to test them\n");
}

// The ratio's interval holds the ratio: where the control has no record in
// an aspect, no ratio and no high bound, a low one from the table with 0.5
// added to each cell. The text ends with the cells that stay significant;
// their values are R's (Katz's interval from its definition, fisher.test,
// times m = 4).
TEST(AspectFormatsTest, TextWithAControlGivesBothTestsAndTheMarks) {
  // The numbers can be followed by hand. Sun-Moon conjunction expects 100 x 30 / 400 = 7.5, so its
  // ratio is 12 / 7.5 = 1.60. For Sun-Moon 45.5 the low bound starts from (5.5 / 101) / (0.5 /
  // 401) = 43.67, divided by exp(1.96 x 1.473) = 17.94, which gives 2.43. The column p_bh ranks
  // the four exact p values: the third smallest, 0.000295, becomes 0.000295 x 4 / 3 = 0.00039.
  std::string text;
  FormatAspectsText(SmallReport(true), text);
  EXPECT_EQ(text,
            "group:    a.dat b*.dat\n"
            "          125 records in 3 files; 1 duplicate, counted\n"
            "control:  c.dat\n"
            "          400 records in 1 file; 0 duplicates; 0 also in the group\n"
            "baseline: control, E = n x C_a / C_n\n"
            "aspects:  conjunction 0 orb 8, 45.5 orb 7.25; in degrees\n"
            "pairs:    2; n: the records with both positions known\n"
            "\n"
            "observed count per pair and aspect, percent of n with its 95% Wilson interval\n"
            "pair     aspect      observed   n percent   low  high C_a C_n\n"
            "Sun-Moon conjunction       12 100   12.00  7.00 19.81  30 400\n"
            "Sun-Moon 45.5               5 100    5.00  2.15 11.18   0 400\n"
            "Sun-Mars conjunction       30 120   25.00 18.11 33.44  40 400\n"
            "Sun-Mars 45.5              10 120    8.33  4.59 14.66   0 400\n"
            "\n"
            "observed / expected with its 95% Katz interval, and the z test\n"
            "pair     aspect      expected ratio  low high    z       p p_bonferroni\n"
            "Sun-Moon conjunction      7.5  1.60 0.85 3.01 1.45    0.15         0.59\n"
            "Sun-Moon 45.5             0.0     - 2.43    - 4.49   7e-06      2.8e-05\n"
            "Sun-Mars conjunction     12.0  2.50 1.63 3.83 4.22 2.4e-05      9.7e-05\n"
            "Sun-Mars 45.5             0.0     - 4.11    - 5.83 5.5e-09      2.2e-08\n"
            "\n"
            "Fisher's exact test (* significant after Bonferroni)\n"
            "pair     aspect      p_exact p_exact_bonferroni     p_bh\n"
            "Sun-Moon conjunction    0.16               0.64     0.16\n"
            "Sun-Moon 45.5        0.00029             0.0012* 0.00039\n"
            "Sun-Mars conjunction 9.7e-05            0.00039* 0.00019\n"
            "Sun-Mars 45.5        3.2e-07            1.3e-06* 1.3e-06\n"
            "\n"
            "C_a, C_n: the control's observed count and n; - where a value does not apply\n"
            "* the exact test significant at alpha = 0.05 after Bonferroni's correction over 4 "
            "tests\n"
            "p_bh: the exact p after Benjamini-Hochberg's correction over the same tests\n"
            "\n"
            "significant cells:\n"
            "pair     aspect      observed  expected   ratio  95% interval          p_exact  "
            "bonferroni\n"
            "Sun-Moon 45.5               5       0.0       -  [2.435, -]           0.000295     "
            "0.00118\n"
            "Sun-Mars conjunction       30      12.0   2.500  [1.631, 3.832]      9.674e-05   "
            "0.0003869\n"
            "Sun-Mars 45.5              10       0.0       -  [4.108, -]          3.179e-07   "
            "1.272e-06\n");
  // With --keep-overlap the group's line tells its records in the control.
  AspectReport kept = SmallReport(true);
  // The flag changes the header alone, since the tallies stay as they were. The shared record
  // moves from the control's line to the group's, and its number is then the group's own 1 instead
  // of the control's 0.
  kept.KeepOverlap = true;
  // Without this the second report would follow the first in the same string, and starts_with
  // would look at the old header.
  text.clear();
  FormatAspectsText(kept, text);
  EXPECT_TRUE(text.starts_with(
      "group:    a.dat b*.dat\n"
      "          125 records in 3 files; 1 duplicate, counted; 1 also in the control\n"
      "control:  c.dat\n"
      "          400 records in 1 file; 0 duplicates\n"));
}

TEST(AspectFormatsTest, TextStaysWithinOneHundredColumns) {
  // Every pair, the longest names that numbers allow, counts of 15 digits
  // and a long list of patterns.
  AspectReport report;
  // No pairs are given, so the plan takes all of them. The two numeric aspects have nine digits on
  // both sides of the point, the most that the parser accepts, and a number keeps its typed text
  // as its name: 19 characters in the aspect column.
  ASSERT_EQ(ParseAspectPlan({.Aspects = "000000001.000000001,000000179.999999999,opposition"},
                            report.Plan),
            "");
  AspectTally group = NewTally(report.Plan);
  group.FullyKnown = 987'654'321'098'765;
  AspectTally control = NewTally(report.Plan);
  control.FullyKnown = 999'999'999'999'999;
  // Three aspects and the slot for no aspect make four slots per pair, so i % 4 == 3 is that last
  // slot. Adding i gives the cells different values, and the first one keeps the exact number that
  // is searched for below.
  for (std::size_t i = 0; i < group.Observed.size(); ++i) {
    group.Observed[i] = 123'456'789'012'345 + i;
    control.Observed[i] = i % 4 == 3 ? 0 : 1'000 + i;
  }
  // Thirty patterns of 17 characters come to more than 500, so the header has to break the list
  // over several lines to stay within the limit.
  report.Group.Patterns.assign(30, "data/pattern*.dat");
  report.Group.Files.assign(1, "data/pattern1.dat");
  report.HasControl = true;
  report.Control.Patterns.assign(1, "c.dat");
  // A confidence other than the default shows that the table's title takes its percentage from the
  // result: 0.999 has to appear as 99.9%.
  report.Result = AnalyzeAspects(report.Plan, group, &control, 0.999);
  std::string text;
  FormatAspectsText(report, text);
  // The line is printed on failure because a bare length would not tell which table is too wide.
  for (const std::string_view line : Lines(text)) EXPECT_LE(line.size(), 100u) << line;
  EXPECT_NE(text.find("\nProserpina-Poseido  000000179.999999999"), std::string::npos);
  EXPECT_NE(text.find("99.9% Katz interval"), std::string::npos);
  // The tables are cut into blocks, each under the pair and the aspect, and
  // every value still shows.
  EXPECT_NE(text.find("\n\npair                aspect              "), std::string::npos);
  // The width test alone would also pass if columns were dropped or numbers cut. These searches
  // ask for the full 15 digits of n and of both counts, and for the last columns of the tests, at
  // the end of their lines where a line end is part of the search.
  EXPECT_NE(text.find(" 987654321098765"), std::string::npos);
  EXPECT_NE(text.find(" 123456789012345"), std::string::npos);
  EXPECT_NE(text.find(" 999999999999999\n"), std::string::npos);
  EXPECT_NE(text.find(" p_bonferroni\n"), std::string::npos);
  EXPECT_NE(text.find(" p_bh\n"), std::string::npos);
}

// Written by hand: the header of the columns, in order.
constexpr std::string_view kHeader =
    "pair,point_a,point_b,aspect,angle,orb,observed,n,percent,percent_low,percent_high,expected,"
    "ratio,ratio_low,ratio_high,z,p,p_exact,p_bonferroni,p_exact_bonferroni,p_bh,"
    "control_observed,control_n";

// Two pairs by two aspects give four rows under the header. The literals hold doubles to their
// last digit, so even a reordering of the arithmetic in the analysis can change them without being
// wrong; compare with the reference values before replacing one.
TEST(AspectFormatsTest, CsvHasOneRowPerPairAndAspect) {
  std::string csv;
  FormatAspectsCsv(SmallReport(true), csv);
  const std::vector<std::string_view> lines = Lines(csv);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], kHeader);
  // The written header and the constant are both held against the copy above. Comparing them with
  // each other alone would let a renamed or moved column pass unnoticed.
  EXPECT_EQ(kCsvHeader, kHeader);
  EXPECT_EQ(lines[1],
            "Sun-Moon,Sun,Moon,conjunction,0,8,12,100,12,6.999406437019489,19.812099426711423,7.5,"
            "1.6,0.849954868580465,3.0119246263928496,1.4510090708772068,0.14677733437740165,"
            "0.1589053645777783,0.5871093375096066,0.6356214583111132,0.1589053645777783,30,400");
  // No control record: an expected count of 0, no ratio and no high bound
  // of it, a low bound (R: 2.4349166804384494), and both tests.
  EXPECT_EQ(lines[2],
            "Sun-Moon,Sun,Moon,45.5,45.5,7.25,5,100,5,2.1543679154367963,11.175046923191914,0,,"
            "2.4349166804384486,,"
            "4.494665749754947,6.967931072849834e-06,0.00029496214282815914,"
            "2.7871724291399336e-05,0.0011798485713126366,0.00039328285710421215,0,400");
  EXPECT_TRUE(lines[3].starts_with("Sun-Mars,Sun,Mars,conjunction,0,8,30,120,25,"));
  EXPECT_TRUE(lines[4].starts_with("Sun-Mars,Sun,Mars,45.5,45.5,7.25,10,120,"));
  EXPECT_EQ(csv.back(), '\n');

  std::string alone;
  FormatAspectsCsv(SmallReport(false), alone);
  const std::vector<std::string_view> rows = Lines(alone);
  ASSERT_EQ(rows.size(), 5u);
  // A row keeps its 23 columns without a control: 11 are filled, up to percent_high, and the 12
  // from expected to control_n are empty. A reader can thus rely on the position of a column in
  // either case.
  EXPECT_EQ(rows[1],
            "Sun-Moon,Sun,Moon,conjunction,0,8,12,100,12,6.999406437019489,19.812099426711423,,,,,"
            ",,,,,,,");
}

// Covers input that is legal but awkward. The name 045.50 stays as typed while its angle becomes
// 45.5, SQ becomes the full name square, and an orb of one billionth is written in plain decimals,
// not with an exponent.
TEST(AspectFormatsTest, CsvQuotesNoNameAndKeepsNumbersAsWritten) {
  AspectReport report;
  ASSERT_EQ(ParseAspectPlan(
                {.Pairs = "Vulkanus-Proserpina", .Aspects = "045.50,SQ", .Orb = "0.000000001"},
                report.Plan),
            "");
  // The tally is left at zero, so n is 0 and no percentage exists. The row shows empty fields from
  // percent onwards, where a division by n would have given NaN.
  const AspectTally group = NewTally(report.Plan);
  report.Result = AnalyzeAspects(report.Plan, group, nullptr);
  std::string csv;
  FormatAspectsCsv(report, csv);
  EXPECT_EQ(csv, std::string(kHeader) +
                     "\n"
                     "Vulkanus-Proserpina,Vulkanus,Proserpina,045.50,45.5,0.000000001,0,0,,,,,,,,"
                     ",,,,,,,\n"
                     "Vulkanus-Proserpina,Vulkanus,Proserpina,square,90,0.000000001,0,0,,,,,,,,,"
                     ",,,,,,\n");
}

// The cells have the CSV's values under the CSV's column names, plus "significant". Where the CSV
// leaves a field empty, JSON writes null, so a missing ratio cannot be mistaken for 0.
TEST(AspectFormatsTest, JsonCarriesTheSameKeys) {
  std::string json;
  FormatAspectsJson(SmallReport(true), json);
  const std::vector<std::string_view> lines = Lines(json);
  const std::string_view expected[] = {
      "{",
      "  \"group\": {\"patterns\": [\"a.dat\", \"b*.dat\"], \"files\": [\"a.dat\", \"b1.dat\", "
      "\"b2.dat\"], \"records\": 125, \"duplicates\": 1, \"counted\": 125, \"overlap\": null},",
      "  \"control\": {\"patterns\": [\"c.dat\"], \"files\": [\"c.dat\"], \"records\": 400, "
      "\"duplicates\": 0, \"counted\": 400, \"overlap\": 0},",
      "  \"unique\": false,",
      "  \"overlap_left_out\": true,",
      "  \"baseline\": \"control\",",
      "  \"baseline_note\": \"control, E = n x C_a / C_n\",",
      "  \"alpha\": 0.05,",
      "  \"confidence\": 0.95,",
      "  \"tested_cells\": 4,",
      "  \"aspects\": [",
      "    {\"aspect\": \"conjunction\", \"angle\": 0, \"orb\": 8},",
      "    {\"aspect\": \"45.5\", \"angle\": 45.5, \"orb\": 7.25}",
      "  ],",
      "  \"cells\": [",
      "    {\"pair\": \"Sun-Moon\", \"point_a\": \"Sun\", \"point_b\": \"Moon\", \"aspect\": "
      "\"conjunction\", \"angle\": 0, \"orb\": 8, \"observed\": 12, \"n\": 100, \"percent\": 12, "
      "\"percent_low\": 6.999406437019489, \"percent_high\": 19.812099426711423, \"expected\": "
      "7.5, \"ratio\": 1.6, \"ratio_low\": 0.849954868580465, \"ratio_high\": "
      "3.0119246263928496, \"z\": 1.4510090708772068, \"p\": 0.14677733437740165, \"p_exact\": "
      "0.1589053645777783, \"p_bonferroni\": 0.5871093375096066, \"p_exact_bonferroni\": "
      "0.6356214583111132, \"p_bh\": 0.1589053645777783, \"control_observed\": 30, "
      "\"control_n\": 400, \"significant\": false},",
      "    {\"pair\": \"Sun-Moon\", \"point_a\": \"Sun\", \"point_b\": \"Moon\", \"aspect\": "
      "\"45.5\", \"angle\": 45.5, \"orb\": 7.25, \"observed\": 5, \"n\": 100, \"percent\": 5, "
      "\"percent_low\": 2.1543679154367963, \"percent_high\": 11.175046923191914, \"expected\": "
      "0, \"ratio\": null, \"ratio_low\": 2.4349166804384486, \"ratio_high\": null, \"z\": "
      "4.494665749754947, "
      "\"p\": 6.967931072849834e-06, \"p_exact\": 0.00029496214282815914, \"p_bonferroni\": "
      "2.7871724291399336e-05, \"p_exact_bonferroni\": 0.0011798485713126366, \"p_bh\": "
      "0.00039328285710421215, \"control_observed\": 0, \"control_n\": 400, \"significant\": "
      "true},",
  };
  ASSERT_EQ(lines.size(), 21u);
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(lines[i], expected[i]);
  EXPECT_TRUE(
      lines[18].starts_with("    {\"pair\": \"Sun-Mars\", \"point_a\": \"Sun\", "
                            "\"point_b\": \"Mars\", \"aspect\": \"45.5\""));
  // The last cell ends without a comma, unlike the ones before it; one there would make the
  // document invalid JSON.
  EXPECT_TRUE(lines[18].ends_with("\"significant\": true}"));
  EXPECT_EQ(lines[19], "  ]");
  EXPECT_EQ(lines[20], "}");

  std::string alone;
  FormatAspectsJson(SmallReport(false), alone);
  EXPECT_NE(alone.find("\"overlap\": null},\n  \"control\": null,\n"), std::string::npos);
  EXPECT_NE(alone.find("\n  \"baseline\": \"none\",\n  \"baseline_note\": \"none: aspect "
                       "frequencies follow the planets' motions, so a control group is needed "
                       "to test them\",\n"),
            std::string::npos);
  // Without a test "significant" is null, not false, which keeps "not tested" apart from "tested
  // and not significant".
  EXPECT_NE(alone.find("\"p_bh\": null, \"control_observed\": null, \"control_n\": null, "
                       "\"significant\": null}"),
            std::string::npos);
  EXPECT_NE(alone.find("\n  \"tested_cells\": 0,\n"), std::string::npos);
}

// The order matters beyond the listing, because the first entry is the default, as the sentence
// from FormatChoices shows. Comparing the writers' addresses catches a name or extension that is
// joined to the wrong function.
TEST(AspectFormatsTest, RegistryHasTextFirstThenCsvJsonAndSvg) {
  ASSERT_EQ(kAspectFormats.size(), 4u);
  EXPECT_EQ(kAspectFormats[0].Name, "text");
  EXPECT_EQ(kAspectFormats[0].Extension, ".txt");
  EXPECT_EQ(kAspectFormats[0].Writer, &FormatAspectsText);
  EXPECT_EQ(kAspectFormats[1].Name, "csv");
  EXPECT_EQ(kAspectFormats[1].Extension, ".csv");
  EXPECT_EQ(kAspectFormats[1].Writer, &FormatAspectsCsv);
  EXPECT_EQ(kAspectFormats[2].Name, "json");
  EXPECT_EQ(kAspectFormats[2].Extension, ".json");
  EXPECT_EQ(kAspectFormats[2].Writer, &FormatAspectsJson);
  EXPECT_EQ(kAspectFormats[3].Name, "svg");
  EXPECT_EQ(kAspectFormats[3].Extension, ".svg");
  EXPECT_EQ(kAspectFormats[3].Writer, &FormatAspectsSvg);
  EXPECT_EQ(text::FormatChoices(kAspectFormats),
            "text (the default), csv, json or svg (a heatmap)");
}

}  // namespace
}  // namespace skyl::aspects
