#include "count/formats.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::count {
namespace {

// Sun: 3 in Aries, 1 in Taurus; Moon: 2 in Leo; nothing else known. The
// control: Sun 1 in Aries, 1 in Taurus, 2 in Gemini.
CountReport SmallReport(bool with_control, chart::Grouping by = chart::Grouping::kSign) {
  Counts group{};
  group.Observed[0][0] = 3;
  group.Observed[0][1] = 1;
  group.Known[0] = 4;
  group.Observed[1][4] = 2;
  group.Known[1] = 2;
  Counts control{};
  control.Observed[0][0] = 1;
  control.Observed[0][1] = 1;
  control.Observed[0][2] = 2;
  control.Known[0] = 4;
  CountReport report;
  report.Group = {{"a.dat", "b*.dat"}, {"a.dat", "b1.dat", "b2.dat"}, {5, 1, 1, 5}};
  if (with_control) {
    report.HasControl = true;
    report.Control = {{"c.dat"}, {"c.dat"}, {4, 0, 0, 4}};
  }
  report.Result = Analyze(group, with_control ? &control : nullptr, by);
  return report;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The values, checked by hand and with SciPy: Sun chi2 = (8/3)^2 * 3 +
// (2/3)^2 * 3 + 10 * (1/3)^2 * 3 = 26, chi2.sf(26, 11) = 0.0064899;
// Moon chi2 = 22, chi2.sf = 0.024373; Holm: 2 * 0.0064899 = 0.012980.
// Sun in Aries: z = (3 - 1/3) / sqrt(4 * 1/12 * 11/12) = 4.8242, p = 1.4058e-06,
// times m = 24 cells = 3.3739e-05.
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
    "observed / expected (* significant after Bonferroni; - no expected count)\n"
    "             Ari    Tau    Gem    Can    Leo    Vir    Lib    Sco    Sag    Cap    Aqu    "
    "Pis\n"
    "Sun         9.00*  3.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   "
    "0.00\n"
    "Moon        0.00   0.00   0.00   0.00  12.00*  0.00   0.00   0.00   0.00   0.00   0.00   "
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
    "                 chi2  df           p      p_holm   low expected\n"
    "Sun                26  11     0.00649     0.01298*  yes\n"
    "Moon               22  11     0.02437     0.02437*  yes\n"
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
    "* a sign whose z test, or a planet whose chi-square test, stays significant at\n"
    "  alpha = 0.05 after Bonferroni's correction over 24 z tests or Holm's over 2 chi-square "
    "tests\n"
    "low expected: an expected count below 5, where the chi-square test is unreliable\n";

TEST(FormatsTest, TextLayoutWithUniformBaseline) {
  std::string text;
  FormatText(SmallReport(false), text);
  EXPECT_EQ(text, kUniformText);
}

TEST(FormatsTest, TextWithControlShowsItsCountsAndOverlap) {
  std::string text;
  FormatText(SmallReport(true), text);
  const std::vector<std::string_view> lines = Lines(text);
  ASSERT_GT(lines.size(), 70u);
  EXPECT_EQ(lines[0], "group:    a.dat b*.dat");
  EXPECT_EQ(lines[1],
            "          5 records in 3 files; 1 duplicate, counted; 1 also in the control");
  EXPECT_EQ(lines[2], "control:  c.dat");
  EXPECT_EQ(lines[3], "          4 records in 1 file; 0 duplicates");
  EXPECT_EQ(lines[4], "baseline: control, E = N x C_ps / C_p");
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
  // The 2 x 3 table [[3, 1, 0], [1, 1, 2]]: chi2 = 3, df 2, p = exp(-1.5).
  EXPECT_NE(text.find("\nSun                 3   2      0.2231      0.2231   yes\n"
                      "Moon       not tested: no known position in the control\n"),
            std::string::npos);
}

TEST(FormatsTest, TextStaysWithinOneHundredColumns) {
  CountReport report = SmallReport(false);
  // Counts of 15 digits and a long list of patterns.
  Counts group{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) group.Observed[p][s] = 123456789012345u + s;
    group.Known[p] = 12 * 123456789012345u + 66;
  }
  report.Result = Analyze(group, nullptr);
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
// lower.tail = FALSE)), Holm 2 x 0.1116; Sun in Fire z = 2 / sqrt(0.75) =
// 2.3094, p = 0.0209, times m = 8 cells = 0.167: nothing is significant.
TEST(FormatsTest, TextByElementNamesTheLevels) {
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
      "\nobserved / expected (* significant after Bonferroni; - no expected count)\n"
      "            Fire  Earth    Air  Water\n"
      "Sun         3.00   1.00   0.00   0.00\n"
      "Moon        4.00   0.00   0.00   0.00\n"
      "Mercury        -      -      -      -\n",
      "\nSun                 6   3      0.1116      0.2232   yes\n"
      "Moon                6   3      0.1116      0.2232   yes\n"
      "Mercury    not tested: no known position\n",
      "\n* an element whose z test, or a planet whose chi-square test, stays significant at\n"
      "  alpha = 0.05 after Bonferroni's correction over 8 z tests or Holm's over 2 chi-square "
      "tests\n",
  };
  for (const std::string_view part : expected_parts) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin\n" << text;
  }
  EXPECT_EQ(Lines(text).size(), 4 + 3 * 22 + 4u);
}

TEST(FormatsTest, TextOfTheOtherGroupingsSaysWhatItCounts) {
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
      {chart::Grouping::kPolarity, false, "\n* a polarity whose z test, or a planet"},
      {chart::Grouping::kDecan, false, "\n* a decan whose z test, or a planet"},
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
  EXPECT_NE(text.find("\n\n           N Leo1 Leo2 Leo3 Vir1 Vir2 Vir3 Lib1 Lib2 Lib3 Sco1 Sco2 "
                      "Sco3\nSun "),
            std::string::npos);
  EXPECT_NE(text.find("\n\n           N Sag1 Sag2 Sag3 Cap1 Cap2 Cap3 Aqu1 Aqu2 Aqu3 Pis1 Pis2 "
                      "Pis3\nSun "),
            std::string::npos);
  EXPECT_NE(text.find("\n           Ari1  Ari2  Ari3  Tau1  Tau2  Tau3  Gem1  Gem2  Gem3  Can1  "
                      "Can2  Can3\nSun           -     -"),
            std::string::npos);
  // Counts of 15 digits: smaller blocks, still whole signs, every count there.
  CountReport report = SmallReport(false, chart::Grouping::kDecan);
  Counts group{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int d = 0; d < chart::MostLevels; ++d) group.DecanObserved[p][d] = 123456789012345u + d;
    group.DecanKnown[p] = 36 * 123456789012345u + 630;
  }
  report.Result = Analyze(group, nullptr, chart::Grouping::kDecan);
  FormatText(report, text);
  for (const std::string_view line : Lines(text)) EXPECT_LE(line.size(), 100u) << line;
  EXPECT_NE(text.find("123456789012380"), std::string::npos);  // Pisces 3
  EXPECT_NE(text.find("4444444404445050"), std::string::npos);
  EXPECT_NE(text.find(" N            Ari1            Ari2            Ari3            Tau1\nSun "),
            std::string::npos);
}

constexpr std::string_view kCsvHeader =
    "planet,sign,observed,n,percent,expected,ratio,z,p,p_bonferroni,control_observed,control_n,"
    "planet_chi2,planet_df,planet_p,planet_p_holm,low_expected";

TEST(FormatsTest, CsvRowsPerPlanetAndSign) {
  for (const bool control : {false, true}) {
    SCOPED_TRACE(control);
    std::string csv;
    FormatCsv(SmallReport(control), csv);
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.back(), '\n');
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const std::vector<std::string_view> lines = Lines(csv);
    ASSERT_EQ(lines.size(), 229u);
    EXPECT_EQ(lines[0], kCsvHeader);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 16) << lines[i];
      EXPECT_TRUE(lines[i].starts_with(chart::PlanetNameTable[(i - 1) / 12]));
    }
    // A planet without positions: only its counts.
    EXPECT_EQ(lines[25],
              control ? "Mercury,Aries,0,0,,,,,,,0,0,,,,," : "Mercury,Aries,0,0,,,,,,,,,,,,,");
    EXPECT_EQ(lines[228],
              control ? "Poseido,Pisces,0,0,,,,,,,0,0,,,,," : "Poseido,Pisces,0,0,,,,,,,,,,,,,");
  }
  std::string uniform;
  FormatCsv(SmallReport(false), uniform);
  const std::vector<std::string_view> u = Lines(uniform);
  // Shortest round-trip numbers: the values of the text test, in full.
  EXPECT_EQ(u[1],
            "Sun,Aries,3,4,75,0.3333333333333333,9,4.824181513244218,1.405793518097851e-06,"
            "3.373904443434842e-05,,,25.999999999999986,11,0.006489917208191285,"
            "0.01297983441638257,true");
  EXPECT_EQ(u[17],
            "Moon,Leo,2,2,100,0.16666666666666666,12,4.69041575982343,2.726504656155498e-06,"
            "6.543611174773195e-05,,,22.000000000000007,11,0.02437324374758164,"
            "0.02437324374758164,true");
  std::string against;
  FormatCsv(SmallReport(true), against);
  const std::vector<std::string_view> c = Lines(against);
  EXPECT_EQ(c[1],
            "Sun,Aries,3,4,75,1,3,1.414213562373095,0.1572992070502852,0.47189762115085554,1,4,3,2,"
            "0.22313016014842982,0.22313016014842982,true");
  EXPECT_EQ(c[2],
            "Sun,Taurus,1,4,25,1,1,0,1,1,1,4,3,2,0.22313016014842982,0.22313016014842982,true");
  // No control position, pooled proportion 0: no expected count, ratio or z.
  EXPECT_EQ(c[4], "Sun,Cancer,0,4,0,0,,,,,0,4,3,2,0.22313016014842982,0.22313016014842982,true");
  EXPECT_EQ(c[17], "Moon,Leo,2,2,100,,,,,,0,0,,,,,");
}

TEST(FormatsTest, JsonDocument) {
  std::string json;
  FormatJson(SmallReport(true), json);
  const std::vector<std::string_view> lines = Lines(json);
  ASSERT_GT(lines.size(), 20u);
  const std::string_view head[] = {
      "{",
      "  \"group\": {\"patterns\": [\"a.dat\", \"b*.dat\"], \"files\": [\"a.dat\", \"b1.dat\", "
      "\"b2.dat\"], \"records\": 5, \"duplicates\": 1, \"counted\": 5, \"overlap\": 1},",
      "  \"control\": {\"patterns\": [\"c.dat\"], \"files\": [\"c.dat\"], \"records\": 4, "
      "\"duplicates\": 0, \"counted\": 4, \"overlap\": null},",
      "  \"unique\": false,",
      "  \"baseline\": \"control\",",
      "  \"baseline_note\": \"control, E = N x C_ps / C_p\",",
      "  \"alpha\": 0.05,",
      "  \"tested_cells\": 3,",
      "  \"tested_planets\": 1,",
      "  \"planets\": [",
      "    {\"planet\": \"Sun\", \"n\": 4, \"control_n\": 4,",
      "     \"test\": {\"tested\": true, \"not_tested\": null, \"chi2\": 3, \"df\": 2, \"p\": "
      "0.22313016014842982, \"p_holm\": 0.22313016014842982, \"low_expected\": true, "
      "\"significant\": false},",
      "     \"signs\": [",
      "      {\"sign\": \"Aries\", \"observed\": 3, \"n\": 4, \"percent\": 75, \"expected\": 1, "
      "\"ratio\": 3, \"z\": 1.414213562373095, \"p\": 0.1572992070502852, \"p_bonferroni\": "
      "0.47189762115085554, \"control_observed\": 1, \"control_n\": 4, \"significant\": false},",
  };
  for (std::size_t i = 0; i < std::size(head); ++i) EXPECT_EQ(lines[i], head[i]);
  EXPECT_NE(json.find("\n      {\"sign\": \"Cancer\", \"observed\": 0, \"n\": 4, \"percent\": 0, "
                      "\"expected\": 0, \"ratio\": null, \"z\": null, \"p\": null, "
                      "\"p_bonferroni\": null, \"control_observed\": 0, \"control_n\": 4, "
                      "\"significant\": null},\n"),
            std::string::npos);
  EXPECT_NE(json.find("\n    {\"planet\": \"Moon\", \"n\": 2, \"control_n\": 0,\n"
                      "     \"test\": {\"tested\": false, \"not_tested\": \"no known position in "
                      "the control\", \"chi2\": null, \"df\": null, \"p\": null, \"p_holm\": null, "
                      "\"low_expected\": null, \"significant\": null},\n"),
            std::string::npos);
  EXPECT_TRUE(json.ends_with(
      "      {\"sign\": \"Pisces\", \"observed\": 0, \"n\": 0, \"percent\": null, \"expected\": "
      "null, \"ratio\": null, \"z\": null, \"p\": null, \"p_bonferroni\": null, "
      "\"control_observed\": 0, \"control_n\": 0, \"significant\": null}]}\n  ]\n}\n"));
  // Without a control, what belongs to it is null.
  std::string uniform;
  FormatJson(SmallReport(false), uniform);
  EXPECT_NE(uniform.find("\"overlap\": null},\n  \"control\": null,\n"), std::string::npos);
  EXPECT_NE(uniform.find("\"control_observed\": null, \"control_n\": null"), std::string::npos);
}

TEST(FormatsTest, CsvNamesItsSecondColumnAfterTheGrouping) {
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
    header.replace(7, 4, chart::GroupingName(c.by));
    EXPECT_EQ(lines[0], header);
    EXPECT_TRUE(lines[0].starts_with(c.header_start));
    EXPECT_TRUE(lines[1].starts_with(c.sun_first)) << lines[1];
    EXPECT_TRUE(lines.back().starts_with(c.last)) << lines.back();
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 16) << lines[i];
    }
  }
  // The element test's values, as the text shows them rounded.
  std::string csv;
  FormatCsv(SmallReport(false, chart::Grouping::kElement), csv);
  EXPECT_TRUE(csv.find("\nSun,Earth,1,4,25,1,1,0,1,1,,,6,3,0.111") != std::string::npos) << csv;
}

TEST(FormatsTest, JsonNamesTheLevelsAfterTheGrouping) {
  std::string json;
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
  EXPECT_TRUE(
      decans.ends_with("{\"decan\": \"Pisces 3\", \"observed\": 0, \"n\": 0, \"percent\": "
                       "null, \"expected\": null, \"ratio\": null, \"z\": null, \"p\": "
                       "null, \"p_bonferroni\": null, \"control_observed\": null, "
                       "\"control_n\": null, \"significant\": null}]}\n  ]\n}\n"));
  // 36 levels for each of the 19 planets.
  std::size_t levels = 0;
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
  EXPECT_EQ(NotTestedReason(PlanetTest::kTooFewSigns, chart::Grouping::kModality),
            "fewer than two modalities hold a position");
  EXPECT_EQ(NotTestedReason(PlanetTest::kTooFewSigns, chart::Grouping::kDecan),
            "fewer than two decans hold a position");
}

void FakeSvg(const CountReport&, std::string& out) {
  out.append("<svg/>");
}

TEST(FormatsTest, RegistryNamesEveryFormatOnceTheDefaultFirst) {
  constexpr auto formats = CountFormats(&FakeSvg);
  const struct {
    std::string_view name;
    std::string_view extension;
    CountWriter writer;
  } expected[] = {
      {"text", "", &FormatText},
      {"csv", ".csv", &FormatCsv},
      {"json", ".json", &FormatJson},
      {"svg", ".svg", &FakeSvg},
  };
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
    EXPECT_GT(out.size(), 7u) << format.Name;
  }
}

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
