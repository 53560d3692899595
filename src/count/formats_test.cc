/*
 * Runs the count writers over small reports whose numbers were worked out apart from them, and
 * checks wording, layout and digits. SmallReport, from the shared test helper, gives a finished
 * report by grouping, with or without a control; a test that needs other counts fills a Counts,
 * passes it to Analyze and replaces report.Result. Counts are indexed by planet and then by level,
 * with the Sun at 0 and the Moon at 1, and Known has to hold the sum of the planet's row. The
 * writers append, so a string used twice is cleared first unless both texts may stay.
 */
#include "count/formats.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "count/report_test_util.h"

namespace skyl::count {
namespace {

// Views into the text, so the string behind them has to stay alive and unchanged while they are
// used. A line feed at the end adds no empty last line, and a last line without one still counts.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    // Without a line feed end is npos, and npos + 1 would wrap to 0: nothing would be removed and
    // the loop would not end.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The values, checked by hand and with SciPy: Sun chi2 = (8/3)^2 * 3 +
// (2/3)^2 * 3 + 10 * (1/3)^2 * 3 = 26, chi2.sf(26, 11) = 0.0064899;
// Moon chi2 = 22, chi2.sf = 0.024373; Holm: 2 * 0.0064899 = 0.012980.
// Sun in Aries: z = (3 - 1/3) / sqrt(4 * 1/12 * 11/12) = 4.8242, p = 1.4058e-06,
// times m = 24 cells = 3.3739e-05; but its exact p (R: binom.test(3, 4, 1/12),
// src/count/inference_reference.R) is 0.0021701, times 24 = 0.0521, and the
// Moon in Leo's is 1/144, times 24 = 0.1667: no sign is starred. Cohen's w:
// sqrt(26 / 4) = 2.5495, sqrt(22 / 2) = 3.3166. Against the uniform baseline
// nothing is marked, the planets' p_holm below 0.05 included, and the text
// ends by saying why.
constexpr std::string_view kUniformText =
    "group:    a.dat b*.dat\n"
    "          5 records in 3 files; 1 duplicate, counted\n"
    "control:  none\n"
    "baseline: uniform, N/12 per sign; a weak one: planets do not cross the signs evenly\n"
    "\n"
    "observed count per sign (N: records with a known position)\n"
    "           N Ari Tau Gem Can Leo Vir Lib Sco Sag Cap Aqu Pis\n"
    "Sun        4   3   1   0   0   0   0   0   0   0   0   0   0\n"
    "Moon       2   0   0   0   0   2   0   0   0   0   0   0   0\n"
    "Mercury    0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Venus      0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Mars       0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Jupiter    0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Saturn     0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Uranus     0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Neptune    0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Pluto      0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Cupido     0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Hades      0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Zeus       0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Kronos     0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Apollon    0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Admetos    0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Vulkanus   0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Proserpina 0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "Poseido    0   0   0   0   0   0   0   0   0   0   0   0   0\n"
    "\n"
    "observed / expected (* exact test significant after Bonferroni; - no expected count)\n"
    "             Ari    Tau    Gem    Can    Leo    Vir    Lib    Sco    Sag    Cap    Aqu    "
    "Pis\n"
    "Sun         9.00   3.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   "
    "0.00\n"
    "Moon        0.00   0.00   0.00   0.00  12.00   0.00   0.00   0.00   0.00   0.00   0.00   "
    "0.00\n"
    "Mercury        -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Venus          -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Mars           -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Jupiter        -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Saturn         -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Uranus         -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Neptune        -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Pluto          -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Cupido         -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Hades          -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Zeus           -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Kronos         -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Apollon        -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Admetos        -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Vulkanus       -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Proserpina     -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "Poseido        -      -      -      -      -      -      -      -      -      -      -      "
    "-\n"
    "\n"
    "chi-square test per planet (* significant after Holm)\n"
    "                 chi2  df           p      p_holm         w   low expected\n"
    "Sun                26  11     0.00649     0.01298      2.55   yes\n"
    "Moon               22  11     0.02437     0.02437     3.317   yes\n"
    "Mercury    not tested: no known position\n"
    "Venus      not tested: no known position\n"
    "Mars       not tested: no known position\n"
    "Jupiter    not tested: no known position\n"
    "Saturn     not tested: no known position\n"
    "Uranus     not tested: no known position\n"
    "Neptune    not tested: no known position\n"
    "Pluto      not tested: no known position\n"
    "Cupido     not tested: no known position\n"
    "Hades      not tested: no known position\n"
    "Zeus       not tested: no known position\n"
    "Kronos     not tested: no known position\n"
    "Apollon    not tested: no known position\n"
    "Admetos    not tested: no known position\n"
    "Vulkanus   not tested: no known position\n"
    "Proserpina not tested: no known position\n"
    "Poseido    not tested: no known position\n"
    "\n"
    "* a sign whose exact test, or a planet whose chi-square test, stays significant at alpha = "
    "0.05\n"
    "  after Bonferroni's correction over 24 exact tests or Holm's over 2 chi-square tests\n"
    "w: Cohen's w, sqrt(chi2 / N)\n"
    "low expected: an expected count below 5 in a tested cell, where the chi-square test is "
    "unreliable\n"
    "\n"
    "uniform baseline: no cell is marked; compare with --control or --expected\n";

// The one test that compares a whole text document, so blank lines, column widths and legend order
// are held here; the other text tests look for parts. SmallReport(false) has 3 of the Sun's 4
// positions in Aries and 1 in Taurus, and both of the Moon's in Leo.
TEST(FormatsTest, TextLayoutWithUniformBaseline) {
  std::string text;
  FormatText(SmallReport(false), text);
  EXPECT_EQ(text, kUniformText);
}

// With --uniform the marks are made: none of a sign, whose exact p times 24
// stays above 0.05, and none of a planet, whose low expected counts leave it
// no valid p without simulations; the legend says so, and the text ends with
// the (empty) list of the significant cells.
TEST(FormatsTest, UniformMarksAsAskedAndNotByAnInvalidP) {
  CountReport report = SmallReport(false);
  // The counts the small report also shows: Sun 3 in Aries and 1 in Taurus, Moon 2 in Leo. They
  // are analysed again because marking is decided by an option of the analysis and not of the
  // writer.
  Counts group{};
  group.Observed[0][0] = 3;
  group.Observed[0][1] = 1;
  group.Known[0] = 4;
  group.Observed[1][4] = 2;
  group.Known[1] = 2;
  AnalysisOptions options;
  // Marking is off by default for the uniform baseline; this turns it on, and with it the closing
  // list in place of the sentence that no cell is marked.
  options.MarkUniform = true;
  report.Result = Analyze(group, nullptr, options);
  std::string text;
  FormatText(report, text);
  const std::string_view parts[] = {
      "\nbaseline: uniform, N/12 per sign; --uniform marks: valid only where planets cross the "
      "signs evenly\n",
      "\nSun                26  11     0.00649     0.01298      2.55   yes\n",
      "unreliable\n"
      "not marked: expected counts below 5; --simulate gives a valid p\n"
      "\n"
      "no cell is significant\n",
  };
  for (const std::string_view part : parts) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  EXPECT_TRUE(text.ends_with("\nno cell is significant\n"));
  std::string json;
  FormatJson(report, json);
  EXPECT_NE(json.find("\n  \"baseline_note\": \"uniform, N/12 per sign; --uniform marks: valid "
                      "only where planets cross the signs evenly\",\n"),
            std::string::npos);
  EXPECT_NE(json.find("\n  \"alpha\": 0.05,\n  \"marked\": true,\n  \"not_marked\": null,\n"),
            std::string::npos);
  json.clear();
  // The same counts without the option: "marked" turns false, and "not_marked" gives the sentence
  // that closes the text document.
  FormatJson(SmallReport(false), json);
  EXPECT_NE(json.find("\n  \"marked\": false,\n  \"not_marked\": \"uniform baseline: no cell is "
                      "marked; compare with --control or --expected\",\n"),
            std::string::npos);
}

// A cell that stays significant ends the text in the list: the Sun in Aries
// for all 40, whose exact p is (1/12)^40 (R: binom.test(40, 40, 1/12)), times
// m = 12; its ratio 12 with the Wilson interval of 40 of 40 over 1/12 (R:
// prop.test(40, 40, correct = FALSE)$conf.int * 12, and * 36 by decan).
TEST(FormatsTest, TextEndsWithTheSignificantCells) {
  CountReport report = SmallReport(false);
  Counts group{};
  group.Observed[0][0] = 40;
  group.Known[0] = 40;
  AnalysisOptions options;
  options.MarkUniform = true;
  // E is 40/12 = 3.33, below 5, so the chi-square test alone would not be marked; the list rests
  // on the exact test, which needs no minimum, and p_exact x 12 is far below 0.05.
  report.Result = Analyze(group, nullptr, options);
  std::string text;
  FormatText(report, text);
  EXPECT_TRUE(text.ends_with(
      "\nsignificant cells:\n"
      "planet     sign        observed  expected   ratio  95% interval          p_exact  "
      "bonferroni\n"
      "Sun        Aries             40       3.3  12.000  [10.949, 12.000]    6.804e-44   "
      "8.165e-43\n"))
      << text;
  // By decan the levels' names are wider.
  Counts decans{};
  // Decans have counts of their own, not derived from the signs, as a sign alone does not tell the
  // decan. Now E = 40/36 = 1.11, the ratio is 36, and m = 36 gives 5.596e-63 x 36 = 2.015e-61.
  decans.DecanObserved[0][0] = 40;
  decans.DecanKnown[0] = 40;
  options.By = chart::Grouping::kDecan;
  // Only the result is replaced, yet the writer's headings change to decans, so the grouping
  // travels in the result.
  report.Result = Analyze(decans, nullptr, options);
  text.clear();
  FormatText(report, text);
  EXPECT_TRUE(text.ends_with(
      "\nplanet     decan         observed  expected   ratio  95% interval          p_exact  "
      "bonferroni\n"
      "Sun        Aries 1             40       1.1  36.000  [32.846, 36.000]    5.596e-63   "
      "2.015e-61\n"))
      << text;
}

TEST(FormatsTest, TextWithControlShowsItsCountsAndOverlap) {
  std::string text;
  FormatText(SmallReport(true), text);
  // These views point into text, which is therefore left alone below; the second report is written
  // to a string of its own.
  const std::vector<std::string_view> lines = Lines(text);
  // Fatal, so that the indexing below cannot run past the end.
  ASSERT_GT(lines.size(), 70u);
  EXPECT_EQ(lines[0], "group:    a.dat b*.dat");
  // By default the control's records that are also in the group are left
  // out of it, and its line tells how many; with --keep-overlap the group's
  // line tells how many of its records the control holds, as before.
  EXPECT_EQ(lines[1], "          5 records in 3 files; 1 duplicate, counted");
  EXPECT_EQ(lines[2], "control:  c.dat");
  EXPECT_EQ(lines[3], "          4 records in 1 file; 0 duplicates; 0 also in the group");
  EXPECT_EQ(lines[4], "baseline: control, E = N x C_ps / C_p");
  CountReport kept = SmallReport(true);
  // Set on the finished report, so no count changes: only the line that tells the overlap moves
  // from the control to the group, and its number from 0 to the group's 1.
  kept.KeepOverlap = true;
  std::string kept_text;
  FormatText(kept, kept_text);
  EXPECT_TRUE(kept_text.starts_with(
      "group:    a.dat b*.dat\n"
      "          5 records in 3 files; 1 duplicate, counted; 1 also in the control\n"
      "control:  c.dat\n"
      "          4 records in 1 file; 0 duplicates\n"));
  // The Moon's control row is all 0, so C_p = 0 and E = N x C_ps / C_p has no value; that is why
  // the Moon goes untested further down.
  EXPECT_NE(text.find("\ncontrol count per sign\n"
                      "           N Ari Tau Gem Can Leo Vir Lib Sco Sag Cap Aqu Pis\n"
                      "Sun        4   1   1   2   0   0   0   0   0   0   0   0   0\n"
                      "Moon       0   0   0   0   0   0   0   0   0   0   0   0   0\n"),
            std::string::npos);
  // E = 4 * C / 4 with C = 1, 1, 2, 0...: ratios 3, 1, 0 and none.
  EXPECT_NE(
      text.find(
          "\nSun        3.00  1.00  0.00     -     -     -     -     -     -     -     -     -\n"),
      std::string::npos);
  // The 2 x 3 table [[3, 1, 0], [1, 1, 2]]: chi2 = 3, df 2, p = exp(-1.5);
  // Cramer's V = sqrt(3 / 8); Cohen's w of the shares 3/4, 1/4, 0 against
  // 1/4, 1/4, 1/2: sqrt((1/2)^2 / (1/4) + (1/2)^2 / (1/2)) = sqrt(1.5).
  EXPECT_NE(text.find("\n                 chi2  df           p      p_holm         w        V   "
                      "low expected\n"
                      "Sun                 3   2      0.2231      0.2231     1.225   0.6124   yes\n"
                      "Moon       not tested: no known position in the control\n"),
            std::string::npos)
      << text;
  // Against a control marking is on without an option, so the list of significant cells is there
  // even when it is empty.
  EXPECT_TRUE(text.ends_with("\nno cell is significant\n"));
}

TEST(FormatsTest, TextStaysWithinOneHundredColumns) {
  CountReport report = SmallReport(false);
  // Counts of 15 digits and a long list of patterns.
  Counts group{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    // Twelve counts that differ in their last digits; the largest, at s = 11, ends in 356 and is
    // looked for below.
    for (int s = 0; s < chart::SignCount; ++s) group.Observed[p][s] = 123456789012345u + s;
    // 66 is 0 + 1 + ... + 11, which makes Known the exact sum of the row, 1481481468148206, the
    // second number looked for.
    group.Known[p] = 12 * 123456789012345u + 66;
  }
  report.Result = Analyze(group, nullptr);
  // 30 patterns of 17 characters come to 539 columns with the blanks between them, so the group's
  // line has to wrap.
  report.Group.Patterns.assign(30, "data/pattern*.dat");
  std::string text;
  FormatText(report, text);
  for (const std::string_view line : Lines(text)) EXPECT_LE(line.size(), 100u) << line;
  // The grid is cut into blocks, and every count still shows.
  EXPECT_NE(text.find("123456789012356"), std::string::npos);
  EXPECT_NE(text.find("1481481468148206"), std::string::npos);
  EXPECT_NE(text.find(" Ari"), text.rfind(" Ari"));
}

// By element the small report has Sun Fire 3, Earth 1 and Moon Fire 2: E is
// 1 and 0.5 a level, both chi2 = 6 with 3 df, p = 0.1116 (R: pchisq(6, 3,
// lower.tail = FALSE)), Holm 2 x 0.1116, w = sqrt(6 / 4) and sqrt(6 / 2);
// Sun in Fire z = 2 / sqrt(0.75) = 2.3094, p = 0.0209, times m = 8 cells =
// 0.167: nothing is significant, and by the exact test no more.
TEST(FormatsTest, TextByElementNamesTheLevels) {
  // Counted by sign and folded by the analysis: Aries and Leo are fire and Taurus is earth. The
  // columns grow to the longest level name, here 5 letters and a blank.
  std::string text;
  FormatText(SmallReport(false, chart::Grouping::kElement), text);
  const std::string_view expected_parts[] = {
      "baseline: uniform, N/4 per element; a weak one: planets do not cross the signs evenly\n"
      "\n"
      "observed count per element (N: records with a known position)\n"
      "           N  Fire Earth   Air Water\n"
      "Sun        4     3     1     0     0\n"
      "Moon       2     2     0     0     0\n"
      "Mercury    0     0     0     0     0\n",
      "\nobserved / expected (* exact test significant after Bonferroni; - no expected count)\n"
      "            Fire  Earth    Air  Water\n"
      "Sun         3.00   1.00   0.00   0.00\n"
      "Moon        4.00   0.00   0.00   0.00\n"
      "Mercury        -      -      -      -\n",
      "\nSun                 6   3      0.1116      0.2232     1.225   yes\n"
      "Moon                6   3      0.1116      0.2232     1.732   yes\n"
      "Mercury    not tested: no known position\n",
      "\n* an element whose exact test, or a planet whose chi-square test, stays significant at "
      "alpha = 0.05\n"
      "  after Bonferroni's correction over 8 exact tests or Holm's over 2 chi-square tests\n",
  };
  for (const std::string_view part : expected_parts) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  // 4 lines of head, three tables of a blank line, a title, a header and 19 planets each, then 7
  // lines of legend and closing sentence: 77 in all.
  EXPECT_EQ(Lines(text).size(), 4 + 3 * 22 + 7u);
}

TEST(FormatsTest, TextOfTheOtherGroupingsSaysWhatItCounts) {
  // By modality Aries is cardinal and Taurus and Leo are fixed, so the Sun has 3 and 1 and the
  // Moon 2; by polarity Aries and Leo are positive and Taurus is negative. Outside the signs the
  // control's formula says C_pl for C_ps.
  const struct {
    chart::Grouping by;
    bool control;
    std::string_view part;
  } cases[] = {
      {chart::Grouping::kModality, false,
       "baseline: uniform, N/3 per modality; a weak one: planets do not cross the signs evenly\n"
       "\n"
       "observed count per modality (N: records with a known position)\n"
       "           N Cardinal    Fixed  Mutable\n"
       "Sun        4        3        1        0\n"
       "Moon       2        0        2        0\n"},
      {chart::Grouping::kPolarity, false,
       "observed count per polarity (N: records with a known position)\n"
       "           N Positive Negative\n"
       "Sun        4        3        1\n"
       "Moon       2        2        0\n"},
      {chart::Grouping::kPolarity, false, "\n* a polarity whose exact test, or a planet"},
      {chart::Grouping::kDecan, false, "\n* a decan whose exact test, or a planet"},
      {chart::Grouping::kModality, true,
       "\nw: Cohen's w of the group's shares p against the control's p_c, sqrt(sum (p - p_c)^2 "
       "/ p_c)\nV: Cramer's V, sqrt(chi2 / (N + C_p)), which shrinks as the control grows\n"},
      {chart::Grouping::kModality, true,
       "baseline: control, E = N x C_pl / C_p\n"
       "\n"
       "observed count per modality (N: records with a known position)\n"},
      // The control: Sun in Aries, Taurus and twice in Gemini.
      {chart::Grouping::kModality, true,
       "\ncontrol count per modality\n"
       "           N Cardinal    Fixed  Mutable\n"
       "Sun        4        1        1        2\n"},
  };
  for (const auto& c : cases) {
    std::string text;
    FormatText(SmallReport(c.control, c.by), text);
    EXPECT_NE(text.find(c.part), std::string::npos) << c.part << "\nin\n" << text;
  }
}

TEST(FormatsTest, DecansComeInBlocksOfFourSignsWithinOneHundredColumns) {
  // The small report's decans: the Sun and the Moon have sign counts but no
  // decan counts (Counts holds those apart), so N is 0 by decan; the blocks
  // are laid out all the same.
  std::string text;
  FormatText(SmallReport(false, chart::Grouping::kDecan), text);
  EXPECT_NE(text.find("\nobserved count per decan (N: records with a known position)\n"
                      "           N Ari1 Ari2 Ari3 Tau1 Tau2 Tau3 Gem1 Gem2 Gem3 Can1 Can2 Can3\n"
                      "Sun        0    0    0    0    0    0    0    0    0    0    0    0    0\n"),
            std::string::npos)
      << text;
  // 12 decans make a block, and each later block repeats the header after a blank line but not the
  // title.
  EXPECT_NE(text.find("\n\n           N Leo1 Leo2 Leo3 Vir1 Vir2 Vir3 Lib1 Lib2 Lib3 Sco1 Sco2 "
                      "Sco3\nSun "),
            std::string::npos);
  EXPECT_NE(text.find("\n\n           N Sag1 Sag2 Sag3 Cap1 Cap2 Cap3 Aqu1 Aqu2 Aqu3 Pis1 Pis2 "
                      "Pis3\nSun "),
            std::string::npos);
  // N is 0 for the decans, so E has no value and the ratio grid holds dashes.
  EXPECT_NE(text.find("\n           Ari1  Ari2  Ari3  Tau1  Tau2  Tau3  Gem1  Gem2  Gem3  Can1  "
                      "Can2  Can3\nSun           -     -"),
            std::string::npos);
  // Counts of 15 digits: smaller blocks, still whole signs, every count there.
  CountReport report = SmallReport(false, chart::Grouping::kDecan);
  Counts group{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    // Each decan gets a count of its own; the last, d = 35, ends in 380.
    for (int d = 0; d < chart::MostLevels; ++d) group.DecanObserved[p][d] = 123456789012345u + d;
    // 630 is 0 + 1 + ... + 35, so the row sums to 36 x 123456789012345 + 630 = 4444444404445050.
    group.DecanKnown[p] = 36 * 123456789012345u + 630;
  }
  report.Result = Analyze(group, nullptr, chart::Grouping::kDecan);
  // The text is not cleared, so this one is appended and the width check covers the lines of both.
  FormatText(report, text);
  for (const std::string_view line : Lines(text)) EXPECT_LE(line.size(), 100u) << line;
  EXPECT_NE(text.find("123456789012380"), std::string::npos);  // Pisces 3
  EXPECT_NE(text.find("4444444404445050"), std::string::npos);
  // 10 columns of name, a blank, 16 digits of N and four columns of 16 make 91; a fifth would need
  // 107, so the first block stops at Tau1.
  EXPECT_NE(text.find(" N            Ari1            Ari2            Ari3            Tau1\nSun "),
            std::string::npos);
}

// The order is fixed: the first 17 columns are compared as text and the 11 after them as numbers,
// so a column put in between would shift both.
constexpr std::string_view kCsvHeader =
    "planet,sign,observed,n,percent,expected,ratio,z,p,p_bonferroni,control_observed,control_n,"
    "planet_chi2,planet_df,planet_p,planet_p_holm,low_expected,percent_low,percent_high,ratio_low,"
    "ratio_high,p_exact,p_exact_bonferroni,p_bh,planet_cohen_w,planet_cramer_v,planet_p_mc,"
    "planet_p_mc_holm";

// The columns of earlier versions: the first 17, then the 11 added after them.
constexpr std::size_t kFirstColumns = 17;

// Splits at each comma and knows no quotes, which is enough for rows of names and numbers. It
// starts with one empty field, so 27 commas give 28 fields and the empty ones at the row's end are
// kept.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back().push_back(c);
    }
  }
  return fields;
}

// The fields of line from the added columns on against want (NaN: empty),
// each to 1e-9 relative.
void ExpectAddedColumns(std::string_view line, const std::vector<double>& want) {
  SCOPED_TRACE(line);
  const std::vector<std::string> fields = Fields(line);
  // Fatal, because the loop indexes fields up to this length.
  ASSERT_EQ(fields.size(), kFirstColumns + want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const std::string& field = fields[kFirstColumns + i];
    if (std::isnan(want[i])) {
      EXPECT_EQ(field, "") << "column " << kFirstColumns + i;
      continue;
    }
    // std::stod throws on an empty text, so an empty field has to stop the check here.
    ASSERT_FALSE(field.empty()) << "column " << kFirstColumns + i;
    // The tolerance grows with the wanted value, so a wanted 0 has to be met exactly.
    EXPECT_NEAR(std::stod(field), want[i], 1e-9 * std::fabs(want[i])) << "column " << i;
  }
}

// NaN stands for an empty field because no wanted number can equal it; it also differs from
// itself, so the checks use std::isnan.
constexpr double kEmpty = std::numeric_limits<double>::quiet_NaN();

TEST(FormatsTest, CsvRowsPerPlanetAndSign) {
  for (const bool control : {false, true}) {
    SCOPED_TRACE(control);
    std::string csv;
    FormatCsv(SmallReport(control), csv);
    ASSERT_FALSE(csv.empty());
    // Rows end in a bare line feed, the last one included, and hold no carriage return.
    EXPECT_EQ(csv.back(), '\n');
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const std::vector<std::string_view> lines = Lines(csv);
    // One header and 19 planets x 12 signs = 228 rows.
    ASSERT_EQ(lines.size(), 229u);
    EXPECT_EQ(lines[0], kCsvHeader);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      // Empty values keep their commas, so a row has 28 fields whatever was tested.
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 27) << lines[i];
      // Rows go planet by planet: row 25 is (25 - 1) / 12 = 2, Mercury, and row 228 is 227 / 12 =
      // 18, Poseido.
      EXPECT_TRUE(lines[i].starts_with(chart::PlanetNameTable[(i - 1) / 12]));
    }
    // A planet without positions: only its counts.
    EXPECT_EQ(lines[25], control ? "Mercury,Aries,0,0,,,,,,,0,0,,,,,,,,,,,,,,,,"
                                 : "Mercury,Aries,0,0,,,,,,,,,,,,,,,,,,,,,,,,");
    EXPECT_EQ(lines[228], control ? "Poseido,Pisces,0,0,,,,,,,0,0,,,,,,,,,,,,,,,,"
                                  : "Poseido,Pisces,0,0,,,,,,,,,,,,,,,,,,,,,,,,");
  }
  // The columns of earlier versions keep their values (shortest round-trip
  // numbers: the values of the text test, in full); the added ones hold
  // R's values of src/count/inference_reference.R: the Wilson interval, it
  // over 1/12, binom.test, times m = 24, p.adjust "BH", Cohen's w.
  std::string uniform;
  FormatCsv(SmallReport(false), uniform);
  const std::vector<std::string_view> u = Lines(uniform);
  EXPECT_TRUE(u[1].starts_with(
      "Sun,Aries,3,4,75,0.3333333333333333,9,4.824181513244218,1.405793518097851e-06,"
      "3.373904443434842e-05,,,25.999999999999986,11,0.006489917208191285,"
      "0.01297983441638257,true,"));
  // The ratio's interval is the percent's over 1/12: 30.064% x 12 = 3.6077. The last three are
  // empty, as Cramer's V needs a control and the Monte Carlo p a simulation.
  ExpectAddedColumns(u[1], {30.0641842582402, 95.441273919029939, 3.6077021109888241,
                            11.452952870283593, 0.0021701388888888868, 0.052083333333333287,
                            0.052083333333333287, 2.5495097567963922, kEmpty, kEmpty, kEmpty});
  // Row 1 + 12 x planet + sign: the Moon is planet 1 and Leo sign 4, so row 17.
  EXPECT_TRUE(u[17].starts_with(
      "Moon,Leo,2,2,100,0.16666666666666666,12,4.69041575982343,2.726504656155498e-06,"
      "6.543611174773195e-05,,,22.000000000000007,11,0.02437324374758164,"
      "0.02437324374758164,true,"));
  // The Moon's p_exact is the second smallest of 24, so Benjamini-Hochberg gives 1/144 x 24 / 2 =
  // 0.0833, where Bonferroni gives 1/144 x 24 = 0.1667.
  ExpectAddedColumns(u[17], {34.238022750665323, 100, 4.1085627300798384, 12, 0.0069444444444444441,
                             0.16666666666666666, 0.083333333333333329, 3.3166247903553994, kEmpty,
                             kEmpty, kEmpty});
  // With the control: Katz's interval, fisher.test, times m = 3, BH over the
  // 3, Cohen's w of the shares (sqrt(1.5), as the text test has it), Cramer's
  // V.
  std::string against;
  FormatCsv(SmallReport(true), against);
  const std::vector<std::string_view> c = Lines(against);
  // E = N x C_ps / C_p = 4 x 1 / 4 = 1, so the ratio is 3; p_bonferroni is 0.1573 x 3 = 0.4719,
  // the 3 being the cells tested.
  EXPECT_TRUE(c[1].starts_with(
      "Sun,Aries,3,4,75,1,3,1.414213562373095,0.1572992070502852,0.47189762115085554,1,4,3,2,"
      "0.22313016014842982,0.22313016014842982,true,"));
  // 0.4857 x 3 = 1.457 is cut to 1, the largest a p can be. For Benjamini-Hochberg it is the
  // second smallest of the three, so 0.4857 x 3 / 2 = 0.7286.
  ExpectAddedColumns(c[1], {30.0641842582402, 95.441273919029939, 0.50128430938694102,
                            17.953883318244678, 0.48571428571428582, 1, 0.72857142857142876,
                            1.2247448713915889, 0.61237243569579447, kEmpty, kEmpty});
  // Taurus has 1 of 4 in both groups: E = 1, ratio 1, z = 0 and p = 1. The planet's chi2, df and p
  // repeat on each of its rows.
  EXPECT_TRUE(c[2].starts_with(
      "Sun,Taurus,1,4,25,1,1,0,1,1,1,4,3,2,0.22313016014842982,0.22313016014842982,true,"));
  ExpectAddedColumns(
      c[2], {4.5587260809700592, 69.935815741759797, 0.090676610006543812, 11.028202310693281, 1, 1,
             1, 1.2247448713915889, 0.61237243569579447, kEmpty, kEmpty});
  // No control position, pooled proportion 0: no expected count, ratio or
  // test; the percent keeps its interval, and the ratio's interval, at O =
  // 0 and C = 0, is [0, none].
  EXPECT_TRUE(c[4].starts_with(
      "Sun,Cancer,0,4,0,0,,,,,0,4,3,2,0.22313016014842982,0.22313016014842982,true,"));
  ExpectAddedColumns(c[4], {0, 48.989083645459722, 0, kEmpty, kEmpty, kEmpty, kEmpty,
                            1.2247448713915889, 0.61237243569579447, kEmpty, kEmpty});
  // The Moon has no control position at all, so E is empty too; for Cancer above C_p is 4 and E =
  // 4 x 0 / 4 = 0.
  EXPECT_TRUE(c[17].starts_with("Moon,Leo,2,2,100,,,,,,0,0,,,,,,"));
  ExpectAddedColumns(c[17], {34.238022750665323, 100, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty,
                             kEmpty, kEmpty, kEmpty, kEmpty});
}

// The number after "key": in text, or NaN for null.
double JsonNumber(std::string_view text, std::string_view key) {
  // The quotes and the colon belong to the search, so "p" does not match "p_exact". The first
  // match counts: for one cell pass its line, for the Sun's test the whole document will do.
  const std::string member = "\"" + std::string(key) + "\": ";
  const std::size_t at = text.find(member);
  EXPECT_NE(at, std::string_view::npos) << key;
  // Returns after a failed check because ASSERT works only in functions that return void; going on
  // would add to npos.
  if (at == std::string_view::npos) return 0;
  const std::string rest(text.substr(at + member.size()));
  if (rest.starts_with("null")) return std::numeric_limits<double>::quiet_NaN();
  // std::stod reads up to the comma or brace after the number.
  return std::stod(rest);
}

void ExpectJsonNumbers(std::string_view text, const std::vector<std::string_view>& keys,
                       const std::vector<double>& want) {
  // want must have at least as many values as keys, as both are read by one index.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const double value = JsonNumber(text, keys[i]);
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(value)) << keys[i] << " is " << value;
    } else {
      EXPECT_NEAR(value, want[i], 1e-9 * std::fabs(want[i])) << keys[i];
    }
  }
}

TEST(FormatsTest, JsonDocument) {
  std::string json;
  FormatJson(SmallReport(true), json);
  const std::vector<std::string_view> lines = Lines(json);
  // The head below has 20 lines, and the line after it, number 20 counted from 0, is read as the
  // Aries cell.
  ASSERT_GT(lines.size(), 20u);
  // V = sqrt(3 / 8), by hand.
  const std::string_view head[] = {
      "{",
      "  \"group\": {\"patterns\": [\"a.dat\", \"b*.dat\"], \"files\": [\"a.dat\", \"b1.dat\", "
      "\"b2.dat\"], \"records\": 5, \"duplicates\": 1, \"counted\": 5, \"overlap\": null},",
      "  \"control\": {\"patterns\": [\"c.dat\"], \"files\": [\"c.dat\"], \"records\": 4, "
      "\"duplicates\": 0, \"counted\": 4, \"overlap\": 0},",
      "  \"unique\": false,",
      "  \"overlap_left_out\": true,",
      "  \"baseline\": \"control\",",
      "  \"baseline_note\": \"control, E = N x C_ps / C_p\",",
      "  \"expected_file\": null,",
      "  \"alpha\": 0.05,",
      "  \"marked\": true,",
      "  \"not_marked\": null,",
      "  \"confidence\": 0.95,",
      "  \"simulations\": null,",
      "  \"seed\": null,",
      "  \"tested_cells\": 3,",
      "  \"tested_planets\": 1,",
      "  \"planets\": [",
      "    {\"planet\": \"Sun\", \"n\": 4, \"control_n\": 4,",
      "     \"test\": {\"tested\": true, \"not_tested\": null, \"chi2\": 3, \"df\": 2, \"p\": "
      "0.22313016014842982, \"p_holm\": 0.22313016014842982, \"low_expected\": true, "
      "\"cohen_w\": 1.224744871391589, \"cramer_v\": 0.6123724356957945, \"p_mc\": null, "
      "\"p_mc_holm\": null, \"significant\": false},",
      "     \"signs\": [",
  };
  // Three signs hold a position in either group, Aries, Taurus and Gemini, so "tested_cells" is 3,
  // and df is 3 - 1 = 2.
  for (std::size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(lines[i], head[i]);
  // The cell's members in the order of the CSV's columns, the verdict last;
  // the added ones R's values, as in the CSV test.
  const std::string_view aries = lines[std::size(head)];
  EXPECT_TRUE(aries.starts_with(
      "      {\"sign\": \"Aries\", \"observed\": 3, \"n\": 4, \"percent\": 75, \"expected\": 1, "
      "\"ratio\": 3, \"z\": 1.414213562373095, \"p\": 0.1572992070502852, \"p_bonferroni\": "
      "0.47189762115085554, \"control_observed\": 1, \"control_n\": 4, \"percent_low\": "))
      << aries;
  EXPECT_TRUE(aries.ends_with(", \"significant\": false},")) << aries;
  const std::vector<std::string_view> added = {"percent_low", "percent_high", "ratio_low",
                                               "ratio_high",  "p_exact",      "p_exact_bonferroni",
                                               "p_bh"};
  std::size_t at = 0;
  for (const std::string_view key : added) {
    // Searching for the quoted key finds "p_exact" and not "p_exact_bonferroni". Each key has to
    // come after the one before; a key that is missing fails in ExpectJsonNumbers.
    const std::size_t next = aries.find("\"" + std::string(key) + "\": ");
    EXPECT_GT(next, at) << key;
    at = next;
  }
  ExpectJsonNumbers(aries, added,
                    {30.0641842582402, 95.441273919029939, 0.50128430938694102, 17.953883318244678,
                     0.48571428571428582, 1, 0.72857142857142876});
  // Cancer: no control position, so no ratio and no test; the percent's
  // interval as R's prop.test gives it for 0 of 4.
  const std::size_t cancer = json.find("\n      {\"sign\": \"Cancer\"");
  // The first Cancer cell is the Sun's, as planets come in order. Fatal, since cancer + 1 below
  // steps over the line feed and would wrap to 0 for npos.
  ASSERT_NE(cancer, std::string::npos);
  const std::string_view line =
      std::string_view(json).substr(cancer + 1, json.find('\n', cancer + 1) - cancer - 1);
  EXPECT_TRUE(line.starts_with(
      "      {\"sign\": \"Cancer\", \"observed\": 0, \"n\": 4, \"percent\": 0, \"expected\": 0, "
      "\"ratio\": null, \"z\": null, \"p\": null, \"p_bonferroni\": null, \"control_observed\": 0, "
      "\"control_n\": 4, \"percent_low\": 0, \"percent_high\": "))
      << line;
  // With no test the verdict is null, not false: false means tested and not significant.
  EXPECT_TRUE(
      line.ends_with(", \"ratio_low\": 0, \"ratio_high\": null, \"p_exact\": null, "
                     "\"p_exact_bonferroni\": null, \"p_bh\": null, \"significant\": null},"))
      << line;
  EXPECT_NEAR(JsonNumber(line, "percent_high"), 48.989083645459722, 1e-12);
  // The untested Moon has the same members in its test as the Sun, with null for the numbers, so a
  // reader finds the same keys in both.
  EXPECT_NE(json.find("\n    {\"planet\": \"Moon\", \"n\": 2, \"control_n\": 0,\n"
                      "     \"test\": {\"tested\": false, \"not_tested\": \"no known position in "
                      "the control\", \"chi2\": null, \"df\": null, \"p\": null, \"p_holm\": null, "
                      "\"low_expected\": null, \"cohen_w\": null, \"cramer_v\": null, \"p_mc\": "
                      "null, \"p_mc_holm\": null, \"significant\": null},\n"),
            std::string::npos);
  // The closing line ends the cell, the list of signs and the planet in one; the list of planets
  // and the document close on lines of their own.
  EXPECT_TRUE(json.ends_with(
      "      {\"sign\": \"Pisces\", \"observed\": 0, \"n\": 0, \"percent\": null, \"expected\": "
      "null, \"ratio\": null, \"z\": null, \"p\": null, \"p_bonferroni\": null, "
      "\"control_observed\": 0, \"control_n\": 0, \"percent_low\": null, \"percent_high\": "
      "null, \"ratio_low\": null, \"ratio_high\": null, \"p_exact\": null, "
      "\"p_exact_bonferroni\": null, \"p_bh\": null, \"significant\": null}]}\n  ]\n}\n"));
  // Without a control, what belongs to it is null.
  std::string uniform;
  FormatJson(SmallReport(false), uniform);
  EXPECT_NE(uniform.find("\"overlap\": null},\n  \"control\": null,\n"), std::string::npos);
  EXPECT_NE(uniform.find("\"control_observed\": null, \"control_n\": null"), std::string::npos);
  EXPECT_NE(uniform.find("\"cramer_v\": null"), std::string::npos);
  // The Sun's, as the first "cohen_w" in the document: sqrt(26 / 4).
  EXPECT_NEAR(JsonNumber(uniform, "cohen_w"), 2.5495097567963922, 1e-12);
}

TEST(FormatsTest, CsvNamesItsSecondColumnAfterTheGrouping) {
  // E is N over the number of levels: 4/3 by modality gives the ratio 3 / (4/3) = 2.25, and 4/2 by
  // polarity gives 1.5. The decans are 0 because the small report has no decan counts.
  const struct {
    chart::Grouping by;
    std::string_view header_start;
    std::size_t rows;
    std::string_view sun_first;  // the start of the Sun's first row
    std::string_view last;       // the start of the last row
  } cases[] = {
      {chart::Grouping::kSign, "planet,sign,observed,", 19 * 12, "Sun,Aries,3,4,75,",
       "Poseido,Pisces,0,0,"},
      {chart::Grouping::kElement, "planet,element,observed,", 19 * 4, "Sun,Fire,3,4,75,1,3,",
       "Poseido,Water,0,0,"},
      {chart::Grouping::kModality, "planet,modality,observed,", 19 * 3,
       "Sun,Cardinal,3,4,75,1.3333333333333333,2.25,", "Poseido,Mutable,0,0,"},
      {chart::Grouping::kPolarity, "planet,polarity,observed,", 19 * 2,
       "Sun,Positive,3,4,75,2,1.5,", "Poseido,Negative,0,0,"},
      {chart::Grouping::kDecan, "planet,decan,observed,", 19 * 36, "Sun,Aries 1,0,0,,,,",
       "Poseido,Pisces 3,0,0,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(chart::GroupingName(c.by));
    std::string csv;
    FormatCsv(SmallReport(false, c.by), csv);
    const std::vector<std::string_view> lines = Lines(csv);
    ASSERT_EQ(lines.size(), 1 + c.rows);
    // The header of the signs, but for the second column.
    std::string header(kCsvHeader);
    // "planet," takes the first 7 characters and "sign" the next 4, so just the second name is
    // exchanged; for the signs it is replaced by itself.
    header.replace(7, 4, chart::GroupingName(c.by));
    EXPECT_EQ(lines[0], header);
    EXPECT_TRUE(lines[0].starts_with(c.header_start));
    EXPECT_TRUE(lines[1].starts_with(c.sun_first)) << lines[1];
    EXPECT_TRUE(lines.back().starts_with(c.last)) << lines.back();
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 27) << lines[i];
    }
  }
  // The element test's values, as the text shows them rounded.
  std::string csv;
  // By element Taurus is the Sun's 1 earth position: E = 4/4 = 1, so ratio 1, z 0 and p 1.
  FormatCsv(SmallReport(false, chart::Grouping::kElement), csv);
  EXPECT_TRUE(csv.find("\nSun,Earth,1,4,25,1,1,0,1,1,,,6,3,0.111") != std::string::npos) << csv;
}

TEST(FormatsTest, JsonNamesTheLevelsAfterTheGrouping) {
  std::string json;
  // The list takes the plural of the grouping's name and each cell the singular; the last two
  // checks on this document show that no sign key is left over.
  FormatJson(SmallReport(true, chart::Grouping::kElement), json);
  EXPECT_NE(json.find("\n  \"baseline_note\": \"control, E = N x C_pl / C_p\",\n"),
            std::string::npos);
  EXPECT_NE(json.find("\n     \"elements\": [\n      {\"element\": \"Fire\", \"observed\": 3, "
                      "\"n\": 4, \"percent\": 75, \"expected\": 1, \"ratio\": 3, "),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find("\"signs\""), std::string::npos);
  EXPECT_EQ(json.find("\"sign\""), std::string::npos);
  std::string decans;
  FormatJson(SmallReport(false, chart::Grouping::kDecan), decans);
  EXPECT_NE(decans.find("\n  \"baseline_note\": \"uniform, N/36 per decan; a weak one: planets do "
                        "not cross the signs evenly\",\n"),
            std::string::npos);
  EXPECT_NE(decans.find("\n     \"decans\": [\n      {\"decan\": \"Aries 1\", \"observed\": 0, "),
            std::string::npos);
  // Without a control its counts are null, while the group's own counts stay 0.
  EXPECT_TRUE(
      decans.ends_with("{\"decan\": \"Pisces 3\", \"observed\": 0, \"n\": 0, \"percent\": "
                       "null, \"expected\": null, \"ratio\": null, \"z\": null, \"p\": "
                       "null, \"p_bonferroni\": null, \"control_observed\": null, "
                       "\"control_n\": null, \"percent_low\": null, \"percent_high\": null, "
                       "\"ratio_low\": null, \"ratio_high\": null, \"p_exact\": null, "
                       "\"p_exact_bonferroni\": null, \"p_bh\": null, \"significant\": "
                       "null}]}\n  ]\n}\n"));
  // 36 levels for each of the 19 planets.
  std::size_t levels = 0;
  // The opening brace in the search leaves out the list's own "decans" key. Going on from at + 1
  // keeps the same cell from being found again; 19 x 36 = 684.
  for (std::size_t at = decans.find("{\"decan\": "); at != std::string::npos;
       at = decans.find("{\"decan\": ", at + 1)) {
    ++levels;
  }
  EXPECT_EQ(levels, 19u * 36);
}

TEST(FormatsTest, APlanetInOneLevelOnlyIsNotTestedInTheGroupingsWords) {
  // The Sun earth and negative in both groups: Taurus twice, the control's
  // Virgo three times.
  Counts group{};
  Counts control{};
  // Taurus and Virgo are both earth and negative, but one is fixed and the other mutable. With one
  // level in use a table has one column and 0 degrees of freedom, so there is nothing to test.
  group.Observed[0][1] = 2;
  group.Known[0] = 2;
  control.Observed[0][5] = 3;
  control.Known[0] = 3;
  CountReport report = SmallReport(true, chart::Grouping::kPolarity);
  report.Result = Analyze(group, &control, chart::Grouping::kPolarity);
  std::string text;
  FormatText(report, text);
  EXPECT_NE(text.find("\nSun        not tested: fewer than two polarities hold a position\n"),
            std::string::npos)
      << text;
  std::string json;
  FormatJson(report, json);
  EXPECT_NE(json.find("\"not_tested\": \"fewer than two polarities hold a position\""),
            std::string::npos);
  // The decan counts were not filled, so N is 0 by decan and the reason is that no position is
  // known, not that the levels are too few.
  report.Result = Analyze(group, &control, chart::Grouping::kDecan);
  json.clear();
  FormatJson(report, json);
  EXPECT_NE(json.find("\"not_tested\": \"no known position\""), std::string::npos);  // no degrees
  // Fixed and mutable: tested by modality.
  EXPECT_EQ(Analyze(group, &control, chart::Grouping::kModality).Planets[0].Test,
            PlanetTest::kTested);
  report.Result = Analyze(group, &control, chart::Grouping::kElement);
  EXPECT_EQ(report.Result.Planets[0].Test, PlanetTest::kTooFewSigns);
  text.clear();
  FormatText(report, text);
  EXPECT_NE(text.find("\nSun        not tested: fewer than two elements hold a position\n"),
            std::string::npos);
  // One enum value serves the different groupings; the words come from the grouping, with its own
  // plural.
  EXPECT_EQ(NotTestedReason(PlanetTest::kTooFewSigns, chart::Grouping::kModality),
            "fewer than two modalities hold a position");
  EXPECT_EQ(NotTestedReason(PlanetTest::kTooFewSigns, chart::Grouping::kDecan),
            "fewer than two decans hold a position");
}

// The small report against given proportions: the Sun's Aries twice the
// other signs, the Moon not listed.
CountReport GivenReport() {
  CountReport report = SmallReport(false);
  std::string text = "planet,sign,proportion\nSun,Aries,2\n";
  // Aries is in the text already, so the loop starts at Taurus. The proportions need not add up to
  // 1: they sum to 2 + 11 = 13, and Aries gets 2/13.
  for (int s = 1; s < chart::SignCount; ++s) {
    text += "Sun," + std::string(chart::SignNameTable[static_cast<std::size_t>(s)]) + ",1\n";
  }
  GivenProportions given;
  GivenProportionsError error;
  // EXPECT and not ASSERT, as this function returns a value; error.Reason tells why the text was
  // refused.
  EXPECT_TRUE(ParseGivenProportions(text, chart::Grouping::kSign, given, error)) << error.Reason;
  Counts group{};
  group.Observed[0][0] = 3;
  group.Observed[0][1] = 1;
  group.Known[0] = 4;
  group.Observed[1][4] = 2;
  group.Known[1] = 2;
  AnalysisOptions options;
  // Only a pointer is handed over, so given has to live until Analyze has run.
  options.Given = &given;
  // Used for the words only; the numbers come from given. The comma in the name is printed as it
  // is.
  report.ExpectedFile = "days,1.csv";
  report.Result = Analyze(group, nullptr, options);
  return report;
}

TEST(FormatsTest, GivenProportionsNameTheirFile) {
  // The Moon has no proportions, so only the Sun counts: 12 exact tests and one chi-square test.
  // The Sun's ratio in Aries is 3 / (8/13) = 4.875, and in Taurus 1 / (4/13) = 3.25.
  const CountReport report = GivenReport();
  std::string text;
  FormatText(report, text);
  // E of the Sun in Aries: 4 x 2/13, by hand; Taurus 4/13.
  const std::string_view parts[] = {
      "\nbaseline: given proportions from days,1.csv, E = N x P_ps\n",
      "\nSun        4.88  3.25  0.00",
      "\nMoon          -     -     -",
      "\nMoon       not tested: no given proportions\n",
      "over 12 exact tests or Holm's over 1 chi-square test\n",
  };
  for (const std::string_view part : parts) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  std::string json;
  FormatJson(report, json);
  EXPECT_NE(json.find("\n  \"baseline\": \"given\",\n  \"baseline_note\": \"given proportions from "
                      "days,1.csv, E = N x P_ps\",\n  \"expected_file\": \"days,1.csv\",\n"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"not_tested\": \"no given proportions\""), std::string::npos);
  std::string csv;
  FormatCsv(report, csv);
  // The Moon's counts and percent stay, with the percent's interval.
  EXPECT_NE(csv.find("\nMoon,Leo,2,2,100,,,,,,,,,,,,,"), std::string::npos) << csv;
  // By element, the note speaks of levels.
  EXPECT_EQ(GivenNote(chart::Grouping::kDecan, "d.csv"),
            "given proportions from d.csv, E = N x P_pl");
}

TEST(FormatsTest, SimulationsShowTheirPAndSeed) {
  Counts group{};
  group.Observed[0][0] = 3;
  group.Observed[0][1] = 1;
  group.Known[0] = 4;
  CountReport report = SmallReport(false);
  AnalysisOptions options;
  options.Simulations = 1;
  // The largest 64-bit number. It must be printed as a whole number, since a double would round it
  // to 18446744073709551616.
  options.Seed = 18446744073709551615u;
  report.Result = Analyze(group, nullptr, options);
  std::string text;
  FormatText(report, text);
  // One simulation: p is (1 + b) / 2, 0.5 or 1.
  const double p = report.Result.Planets[0].PMonteCarlo;
  // Which of the two comes out depends on the draw, so the texts below are chosen by p. Both
  // values print exactly and can be compared as text.
  ASSERT_TRUE(p == 0.5 || p == 1) << p;
  // With one planet simulated, Holm's correction leaves its p as it is.
  const std::string_view parts[] = {
      "\nchi-square test per planet (* Monte Carlo p significant after Holm)\n"
      "                 chi2  df           p      p_holm         w        p_mc   p_mc_holm    low "
      "expected\n",
      p == 1 ? "     2.55           1           1    yes\n"
             : "     2.55         0.5         0.5    yes\n",
      "\np_mc: the Monte Carlo p of the chi-square test, 1 simulation, seed 18446744073709551615\n"
      "p_mc_holm: p_mc after Holm's correction over the planets simulated\n"
      "low expected: ",
  };
  for (const std::string_view part : parts) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  // The two Monte Carlo columns widen the table, which still has to fit.
  for (const std::string_view line : Lines(text)) EXPECT_LE(line.size(), 100u) << line;
  std::string json;
  FormatJson(report, json);
  EXPECT_NE(json.find("\n  \"confidence\": 0.95,\n  \"simulations\": 1,\n  \"seed\": "
                      "18446744073709551615,\n"),
            std::string::npos)
      << json.substr(0, 600);
  EXPECT_NE(
      json.find(p == 1 ? "\"p_mc\": 1, \"p_mc_holm\": 1, " : "\"p_mc\": 0.5, \"p_mc_holm\": 0.5, "),
      std::string::npos);
  std::string csv;
  FormatCsv(report, csv);
  // The empty field after Cohen's w is Cramer's V, which is there only with a control.
  EXPECT_NE(csv.find(p == 1 ? ",2.549509756796392,,1,1\n" : ",2.549509756796392,,0.5,0.5\n"),
            std::string::npos)
      << csv.substr(0, 600);
}

TEST(FormatsTest, RegistryNamesEveryFormatOnceTheDefaultFirst) {
  const auto& formats = kCountFormats;
  const struct {
    std::string_view name;
    std::string_view extension;
    CountWriter writer;
  } expected[] = {
      {"text", ".txt", &FormatText},
      {"csv", ".csv", &FormatCsv},
      {"json", ".json", &FormatJson},
      {"svg", ".svg", &FormatSvg},
  };
  // A format added to the registry fails here until it gets a row above, and the row's place fixes
  // its order: the first is the default.
  ASSERT_EQ(formats.size(), std::size(expected));
  for (std::size_t i = 0; i < formats.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(formats[i].Name, expected[i].name);
    EXPECT_EQ(formats[i].Extension, expected[i].extension);
    EXPECT_EQ(formats[i].Writer, expected[i].writer);
  }
  EXPECT_EQ(formats[3].Note, "a heatmap");
  // Each writer appends: what out held stays before it.
  for (const CountFormat& format : formats) {
    std::string out = "before\n";
    format.Writer(SmallReport(true), out);
    EXPECT_TRUE(out.starts_with("before\n")) << format.Name;
    // 7 is the length of the text put in before, so more than that means the writer added
    // something.
    EXPECT_GT(out.size(), 7u) << format.Name;
  }
}

// AppendReal writes the shortest text that reads back as the same double: 0.05 stays 0.05, and 1/3
// takes 16 digits. 5e-324 is the smallest double above 0.
TEST(FormatsTest, RealsReadBackExactly) {
  const struct {
    double value;
    std::string_view text;
  } cases[] = {
      {0.05, "0.05"}, {1.0 / 3, "0.3333333333333333"},
      {100, "100"},   {1.244192114854348e-15, "1.244192114854348e-15"},
      {0, "0"},       {5e-324, "5e-324"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendReal(out, c.value);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace skyl::count
