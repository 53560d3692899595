// End-to-end tests of skyl aspects: the built program run in a temporary
// directory on datafiles written by hand, its counts against counts made by
// hand (an orb's edge, the wrap across Aries 0, 180 degrees, a missing
// position, two aspects of one pair), its statistics against R's, its own
// options' usage errors and its text. What it shares with the other data
// commands is tested in data_commands_test.cc.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/rendered_image.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;

// Sun and Moon of ten people, their separations worked out by hand. With the
// default orbs: P1 conjunction at its edge, P2 a minute beyond it, P3 across
// Aries 0, P4 an exact opposition, P5 an opposition at its edge, P6 a minute
// beyond, P7 and P8 each without one of the two, P9 a square across Aries 0
// (270 degrees the long way), P10 a conjunction across Aries 0.
constexpr std::string_view kHand =
    "Name=P1\nSun= 0Ari 0 \nMoon= 8Ari 0 \nEnd\n"    // 8 degrees
    "Name=P2\nSun= 0Ari 0 \nMoon= 8Ari 1 \nEnd\n"    // 8 01'
    "Name=P3\nSun=29Pis30 \nMoon= 3Ari 0 \nEnd\n"    // 3 30'
    "Name=P4\nSun=10Ari 0 \nMoon=10Lib 0 R\nEnd\n"   // 180
    "Name=P5\nSun= 0Ari 0 \nMoon=22Vir 0 \nEnd\n"    // 172
    "Name=P6\nSun= 0Ari 0 \nMoon=21Vir59 \nEnd\n"    // 171 59'
    "Name=P7\nSun=15Tau 0 \nMars= 1Ari 0 \nEnd\n"    // no Moon
    "Name=P8\nMoon= 5Gem 0 \nEnd\n"                  // no Sun
    "Name=P9\nSun= 5Cap 0 \nMoon= 5Ari 0 \nEnd\n"    // 90
    "Name=P10\nSun= 1Ari 0 \nMoon=29Pis 0 \nEnd\n";  // 2
// Ten people: a conjunction, two squares, an opposition, five Moons 45 or 135
// degrees from the Sun, which is no aspect of the default five, and P2 of
// kHand.
constexpr std::string_view kControl =
    "Name=K1\nSun= 0Ari 0 \nMoon= 5Ari 0 \nEnd\n"
    "Name=K2\nSun= 0Ari 0 \nMoon= 0Can 0 \nEnd\n"
    "Name=K3\nSun= 0Ari 0 \nMoon= 0Cap 0 \nEnd\n"
    "Name=K4\nSun= 0Ari 0 \nMoon= 0Lib 0 \nEnd\n"
    "Name=K5\nSun= 0Ari 0 \nMoon=15Tau 0 \nEnd\n"
    "Name=K6\nSun= 0Leo 0 \nMoon=15Vir 0 \nEnd\n"
    "Name=K7\nSun= 0Sag 0 \nMoon=15Cap 0 \nEnd\n"
    "Name=K8\nSun= 0Pis 0 \nMoon=15Ari 0 \nEnd\n"
    "Name=K9\nSun= 0Gem 0 \nMoon=15Cap 0 \nEnd\n"
    "Name=P2\nSun= 0Ari 0 \nMoon= 8Ari 1 \nEnd\n";

class AspectsTest : public SkylTest {
 protected:
  Outcome Csv(std::vector<std::string> args) {
    args.insert(args.begin(), {"aspects", "--format", "csv"});
    Outcome run = Direct(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
  }
};

TEST_F(AspectsTest, CountsTheHandWrittenSeparationsAsCountedByHand) {
  Put("hand.dat", kHand);
  const Outcome run = Csv({"--pairs", "moon-SUN", "hand.dat"});
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with(kAspectsCsvHeader)) << run.out;
  const std::vector<NamedRow> rows = NamedCsvRows(run.out);
  ASSERT_EQ(rows.size(), 5u);
  const struct {
    std::string aspect, angle, orb, observed;
  } expected[] = {
      {"conjunction", "0", "8", "3"},   // P1, P3, P10
      {"sextile", "60", "5", "0"},      //
      {"square", "90", "7", "1"},       // P9
      {"trine", "120", "7", "0"},       //
      {"opposition", "180", "8", "2"},  // P4, P5
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].aspect);
    EXPECT_EQ(rows[i].at("pair"), "Sun-Moon");
    EXPECT_EQ(rows[i].at("point_a"), "Sun");
    EXPECT_EQ(rows[i].at("point_b"), "Moon");
    EXPECT_EQ(rows[i].at("aspect"), expected[i].aspect);
    EXPECT_EQ(rows[i].at("angle"), expected[i].angle);
    EXPECT_EQ(rows[i].at("orb"), expected[i].orb);
    EXPECT_EQ(rows[i].at("observed"), expected[i].observed);
    EXPECT_EQ(rows[i].at("n"), "8");  // P7 and P8 lack a position
    // No control: no expected count, no test.
    for (const char* column : {"expected", "ratio", "z", "p", "p_exact", "p_bonferroni",
                               "p_exact_bonferroni", "p_bh", "control_observed", "control_n"}) {
      EXPECT_EQ(rows[i].at(column), "") << column;
    }
  }
}

TEST_F(AspectsTest, OrbsAreComparedExactly) {
  // 90 degrees and one minute: one sixtieth of a degree off a square.
  Put("a.dat",
      "Name=A\nSun= 0Ari 0 \nMoon= 0Can 1 \nEnd\nName=B\nSun= 0Ari 0 \nMoon= 7Ari30 \nEnd\n");
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> observed;  // per aspect asked
  } cases[] = {
      {{"--aspects", "sq", "--orb", "0.016666667"}, {"1"}},
      {{"--aspects", "sq", "--orb", "0.016666666"}, {"0"}},
      {{"--aspects", "90.016666667", "--orb", "0"}, {"0"}},
      // B's 7 degrees 30 minutes: on the edge of 7.5, outside 7.499999999.
      {{"--aspects", "conj,square", "--orbs", "conj=7.5,sq=0.016666667"}, {"1", "1"}},
      {{"--aspects", "CONJUNCTION", "--orb", "7.499999999"}, {"0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1] + " " + c.options[3]);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--pairs", "Sun-Moon", "a.dat"});
    const std::vector<NamedRow> rows = NamedCsvRows(Csv(args).out);
    ASSERT_EQ(rows.size(), c.observed.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].at("observed"), c.observed[i]) << rows[i].at("aspect");
      EXPECT_EQ(rows[i].at("n"), "2");
    }
  }
}

TEST_F(AspectsTest, ARecordHoldsTwoAspectsOfAPairWhereTheirOrbsOverlap) {
  // 20 and 25 degrees apart.
  Put("a.dat",
      "Name=A\nSun= 0Ari 0 \nMoon=20Ari 0 \nEnd\nName=B\nSun= 0Ari 0 \nMoon=25Ari 0 \nEnd\n");
  const std::vector<NamedRow> rows = NamedCsvRows(
      Csv({"--pairs=Sun-Moon", "--aspects", "conj,30", "--orbs", "conj=20,30=10", "a.dat"}).out);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("aspect"), "conjunction");
  EXPECT_EQ(rows[0].at("orb"), "20");
  EXPECT_EQ(rows[0].at("observed"), "1");
  EXPECT_EQ(rows[1].at("aspect"), "30");  // a number is named as written
  EXPECT_EQ(rows[1].at("angle"), "30");
  EXPECT_EQ(rows[1].at("orb"), "10");
  EXPECT_EQ(rows[1].at("observed"), "2");
}

TEST_F(AspectsTest, EveryPairOfTheNineteenPointsByDefault) {
  Put("hand.dat", kHand);
  const std::vector<NamedRow> rows = NamedCsvRows(Csv({"hand.dat"}).out);
  ASSERT_EQ(rows.size(), 171u * 5);
  EXPECT_EQ(rows[0].at("pair"), "Sun-Moon");
  EXPECT_EQ(rows[5].at("pair"), "Sun-Mercury");
  EXPECT_EQ(rows.back().at("pair"), "Proserpina-Poseido");
  EXPECT_EQ(rows.back().at("aspect"), "opposition");
  // Sun-Mars: P7 alone has both, 14 degrees apart (no aspect).
  const std::size_t sun_mars = 3 * 5;
  EXPECT_EQ(rows[sun_mars].at("pair"), "Sun-Mars");
  for (std::size_t a = 0; a < 5; ++a) {
    EXPECT_EQ(rows[sun_mars + a].at("n"), "1");
    EXPECT_EQ(rows[sun_mars + a].at("observed"), "0");
  }
  // Moon-Mars: nobody has both.
  EXPECT_EQ(rows[18 * 5 + 2 * 5].at("pair"), "Moon-Mars");
  EXPECT_EQ(rows[18 * 5 + 2 * 5].at("n"), "0");
  EXPECT_EQ(rows[18 * 5 + 2 * 5].at("percent"), "");
}

// The values of src/driver/aspects_crosstab_reference.R, from R's prop.test,
// fisher.test and p.adjust on the Sun-Moon counts of kHand (3, 0, 1, 0, 2 of
// 8) and kControl (1, 0, 2, 0, 1 of 10, P2 kept with --keep-overlap; of 9
// without it, P2 being in the group).
TEST_F(AspectsTest, AgainstAControlTheStatisticsAreRs) {
  Put("hand.dat", kHand);
  Put("control.dat", kControl);
  const NamedRow apart =
      NamedCsvRows(Csv({"--pairs", "Sun-Moon", "--control", "control.dat", "hand.dat"}).out)[0];
  EXPECT_EQ(apart.at("control_observed"), "1");
  EXPECT_EQ(apart.at("control_n"), "9");
  EXPECT_NEAR(Real(apart, "expected"), 8.0 / 9, 1e-12);
  EXPECT_NEAR(Real(apart, "ratio"), 3.375, 1e-12);
  EXPECT_NEAR(Real(apart, "ratio_low"), 0.43316562655086188, 1e-9);
  EXPECT_NEAR(Real(apart, "ratio_high"), 26.296234746739586, 1e-7);
  EXPECT_NEAR(Real(apart, "z"), 1.2802952717658467, 1e-9);
  EXPECT_NEAR(Real(apart, "p"), 0.20044130996949769, 1e-9);
  EXPECT_NEAR(Real(apart, "p_exact"), 0.29411764705882343, 1e-9);
  EXPECT_NEAR(Real(apart, "p_exact_bonferroni"), 0.88235294117647034, 1e-9);
  // The text ends with the significant cells: none here.
  const Outcome text =
      Direct({"aspects", "--pairs", "Sun-Moon", "--control", "control.dat", "hand.dat"});
  EXPECT_TRUE(text.out.ends_with(
      "\np_bh: the exact p after Benjamini-Hochberg's correction over the same tests\n"
      "\n"
      "no cell is significant\n"))
      << text.out;
  EXPECT_NE(text.out.find("\n          10 records in 1 file; 0 duplicates; 1 also in the group, "
                          "left out\n"),
            std::string::npos);

  const Outcome run =
      Csv({"--pairs", "Sun-Moon", "--keep-overlap", "--control", "control.dat", "hand.dat"});
  EXPECT_EQ(run.err, "");
  const std::vector<NamedRow> rows = NamedCsvRows(run.out);
  ASSERT_EQ(rows.size(), 5u);
  const NamedRow& conj = rows[0];
  EXPECT_EQ(conj.at("observed"), "3");
  EXPECT_EQ(conj.at("control_observed"), "1");
  EXPECT_EQ(conj.at("control_n"), "10");
  EXPECT_NEAR(Real(conj, "percent"), 37.5, 1e-12);
  EXPECT_NEAR(Real(conj, "percent_low"), 13.684428582359743, 1e-9);
  EXPECT_NEAR(Real(conj, "percent_high"), 69.425760539737269, 1e-9);
  EXPECT_NEAR(Real(conj, "expected"), 0.8, 1e-12);
  EXPECT_NEAR(Real(conj, "ratio"), 3.75, 1e-12);
  EXPECT_NEAR(Real(conj, "ratio_low"), 0.47633042011570104, 1e-9);
  EXPECT_NEAR(Real(conj, "ratio_high"), 29.52257383978165, 1e-7);
  EXPECT_NEAR(Real(conj, "z"), 1.3945045203020525, 1e-9);
  EXPECT_NEAR(Real(conj, "p"), 0.16316530543754268, 1e-9);
  EXPECT_NEAR(Real(conj, "p_exact"), 0.27450980392156876, 1e-9);
  // m = 3: the sextile and the trine, with no record in either group, have
  // no test.
  EXPECT_NEAR(Real(conj, "p_bonferroni"), 0.48949591631262801, 1e-9);
  EXPECT_NEAR(Real(conj, "p_exact_bonferroni"), 0.82352941176470629, 1e-9);
  EXPECT_NEAR(Real(conj, "p_bh"), 0.82352941176470629, 1e-9);
  EXPECT_EQ(rows[1].at("z"), "");
  EXPECT_EQ(rows[1].at("p_bh"), "");
  EXPECT_EQ(rows[1].at("control_n"), "10");
  const NamedRow& square = rows[2];
  EXPECT_NEAR(Real(square, "z"), -0.42426406871192857, 1e-9);
  EXPECT_NEAR(Real(square, "p_exact"), 1, 1e-12);
  EXPECT_NEAR(Real(square, "p_bh"), 1, 1e-12);
  const NamedRow& opposition = rows[4];
  EXPECT_NEAR(Real(opposition, "ratio_low"), 0.27339976891742229, 1e-9);
  EXPECT_NEAR(Real(opposition, "ratio_high"), 22.86029730291305, 1e-7);
  EXPECT_NEAR(Real(opposition, "p"), 0.39614390915207409, 1e-9);
  EXPECT_NEAR(Real(opposition, "p_exact"), 0.55882352941176461, 1e-9);
  EXPECT_NEAR(Real(opposition, "p_bh"), 0.83823529411764697, 1e-9);

  // At 90%, the conjunction's Wilson interval.
  const std::vector<NamedRow> ninety =
      NamedCsvRows(Csv({"--pairs", "Sun-Moon", "--confidence", ".9", "--keep-overlap", "--control",
                        "control.dat", "hand.dat"})
                       .out);
  EXPECT_NEAR(Real(ninety[0], "percent_low"), 16.117233776067351, 1e-9);
  EXPECT_NEAR(Real(ninety[0], "percent_high"), 65.200856159526722, 1e-9);
}

TEST_F(AspectsTest, TheTextTellsThatAControlIsNeeded) {
  Put("hand.dat", kHand);
  const Outcome alone = Direct({"aspects", "--pairs", "Sun-Moon", "hand.dat"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_NE(alone.out.find("aspect frequencies follow the planets' motions, so a control group is "
                           "needed to test them"),
            std::string::npos)
      << alone.out;
}

TEST_F(AspectsTest, TheRecordsOfTheSecondFileCountOnceUnlessKept) {
  Put("hand.dat", kHand);
  const std::vector<NamedRow> twice =
      NamedCsvRows(Csv({"--keep-duplicates", "--pairs", "Sun-Moon", "hand.dat", "hand.dat"}).out);
  ASSERT_FALSE(twice.empty());
  EXPECT_EQ(twice[0].at("n"), "16");
  EXPECT_EQ(twice[0].at("observed"), "6");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--pairs", "Sun-Moon", "hand.dat", "hand.dat"},
        std::vector<std::string>{"--unique", "--pairs", "Sun-Moon", "hand.dat", "hand.dat"}}) {
    const std::vector<NamedRow> rows = NamedCsvRows(Csv(args).out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("n"), "8");
    EXPECT_EQ(rows[0].at("observed"), "3");
  }
}

TEST_F(AspectsTest, WhereSelectsTheRecordsOfEachGroup) {
  Put("hand.dat", kHand);
  Put("control.dat", kControl);
  // The Sun in Aries: P1, P2, P4, P5, P6, P10; in the control, the Moon in
  // Cancer or Capricorn: K2 and K3, both squares, and K7 and K9, 45 and 135
  // degrees.
  const Outcome run =
      Csv({"--pairs", "Sun-Moon", "--where", "Sun in Aries", "--control", "control.dat",
           "--control-where", "Moon in Cancer, Capricorn", "hand.dat", "--format", "csv"});
  const std::vector<NamedRow> rows = NamedCsvRows(run.out);
  ASSERT_EQ(rows.size(), 5u);
  const char* const observed[] = {"2", "0", "0", "0", "2"};
  const char* const control[] = {"0", "0", "2", "0", "0"};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].at("aspect"));
    EXPECT_EQ(rows[i].at("observed"), observed[i]);
    EXPECT_EQ(rows[i].at("n"), "6");
    EXPECT_EQ(rows[i].at("control_observed"), control[i]);
    EXPECT_EQ(rows[i].at("control_n"), "4");
  }
}

TEST_F(AspectsTest, UsageErrorsAreExact) {
  Put("hand.dat", kHand);
  Put("out.csv", "EARLIER\n");
  const std::string not_an_aspect =
      "not an aspect (conjunction, sextile, square, trine, opposition, conj, sext, sq, tri, opp, "
      "or degrees from 0 to 180)";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--pairs", "Sun-Sun", "hand.dat"},
       "invalid argument 'Sun-Sun' for '--pairs': a point paired with itself"},
      {{"--pairs", "Sun-Moon,moon-sun", "hand.dat"},
       "invalid argument 'moon-sun' for '--pairs': the pair Sun-Moon is given twice"},
      {{"--pairs=Sun-Marz", "hand.dat"},
       "invalid argument 'Sun-Marz' for '--pairs': unknown point 'Marz'"},
      {{"--pairs", "Sun", "hand.dat"},
       "invalid argument 'Sun' for '--pairs': expected POINT-POINT"},
      {{"--aspects", "square,sq", "hand.dat"},
       "invalid argument 'sq' for '--aspects': the aspect of 90 degrees is given twice"},
      {{"--aspects", "181", "hand.dat"},
       "invalid argument '181' for '--aspects': angle outside 0 to 180 degrees"},
      {{"--aspects", "quincunx", "hand.dat"},
       "invalid argument 'quincunx' for '--aspects': " + not_an_aspect},
      {{"--orb", "-1", "hand.dat"}, "invalid argument '-1' for '--orb': negative orb"},
      {{"--aspects", "conj", "--orbs", "sq=2", "hand.dat"},
       "invalid argument 'sq=2' for '--orbs': an orb for an aspect not asked for"},
      {{"--orbs", "tri", "hand.dat"}, "invalid argument 'tri' for '--orbs': expected NAME=DEGREES"},
      {{"--format", "png", "hand.dat"},
       "invalid argument 'png' for '--format' (valid: text, csv, json, svg)"},
      {{"--color-range", "3.25", "hand.dat"},
       "invalid argument '3.25' for '--color-range' (valid: 0.25, or a whole or half number "
       "from 0.5 to 4, such as 2 or 1.5)"},
      {{"--or=2", "hand.dat"}, "option '--or' is ambiguous; possibilities: '--orb' '--orbs'"},
      {{"hand.dat", "--pairs"}, "option '--pairs' requires an argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"aspects"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl aspects --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(File("out.csv"), "EARLIER\n");
  EXPECT_EQ(Listing(), "hand.dat out.csv ");
}

// 30 people of a group with the Sun and the Moon 2 degrees apart and 5
// without a Moon; 30 of a control, 10 of them conjunct and 20 opposed.
std::string Conjunctions(const std::string& name, int conjunct, int opposed, int moonless) {
  std::string text;
  int n = 0;
  const auto person = [&](const std::string& moon) {
    text += "Name=" + name + std::to_string(++n) + "\nSun= 0Ari 0 \n" + moon + "End\n";
  };
  for (int i = 0; i < conjunct; ++i) person("Moon= 2Ari 0 \n");
  for (int i = 0; i < opposed; ++i) person("Moon= 0Lib 0 \n");
  for (int i = 0; i < moonless; ++i) person("");
  return text;
}

TEST_F(AspectsTest, HeatmapIsThePairsByTheAspectsAgainstTheControl) {
  if (!testing::HaveTool("xmllint") || !testing::HaveTool("rsvg-convert") ||
      !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils), rsvg-convert (librsvg2-bin), pngtopnm (netpbm)";
  }
  Put("g.dat", Conjunctions("G", 30, 0, 5));
  Put("c.dat", Conjunctions("C", 10, 20, 0));
  const Outcome run =
      Direct({"aspects", "--pairs", "Sun-Moon", "--aspects", "conj,opp", "--where", "Moon known",
              "--control", "c.dat", "--control-where", "not Mars known", "-o", "asp.svg", "g.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Shell("xmllint --noout asp.svg").status, 0);
  EXPECT_EQ(SvgText("asp.svg", 1), "Pairs by aspects: observed count O against expected count E\n");
  EXPECT_EQ(SvgText("asp.svg", 2),
            "Group: g.dat: 35 records in 1 file, 30 selected where Moon known\n");
  EXPECT_EQ(SvgText("asp.svg", 3),
            "Baseline: the control c.dat: 30 records in 1 file, 30 selected where not Mars known; "
            "E = n \xC3\x97 C_a / C_n\n");
  // The records that both hold are told as count's and crosstab's heatmaps
  // tell them: left out of the control, or with --keep-overlap kept.
  for (const bool keep : {false, true}) {
    std::vector<std::string> args = {"aspects", "--pairs", "Sun-Moon", "--control",
                                     "g.dat",   "-o",      "both.svg", "g.dat"};
    if (keep) args.push_back("--keep-overlap");
    ASSERT_EQ(Direct(args).status, 0);
    EXPECT_EQ(SvgText("both.svg", 2),
              keep ? "Group: g.dat: 35 records in 1 file; 35 also in the control\n"
                   : "Group: g.dat: 35 records in 1 file\n");
    EXPECT_EQ(SvgText("both.svg", 3),
              keep ? "Baseline: the control g.dat: 35 records in 1 file; E = n \xC3\x97 C_a / C_n\n"
                   : "Baseline: the control g.dat: 35 records in 1 file, 35 also in the group left "
                     "out; E = n \xC3\x97 C_a / C_n\n");
  }
  // Each aspect by its name, its angle and its orb; the pair with its n.
  EXPECT_EQ(SvgText("asp.svg", 5), "conjunction\n");
  EXPECT_EQ(SvgText("asp.svg", 6),
            "0\xC2\xB0 \xC2\xB1"
            "8\xC2\xB0\n");
  EXPECT_EQ(SvgText("asp.svg", 7), "opposition\n");
  EXPECT_EQ(SvgText("asp.svg", 9), "Sun-Moon\n");
  EXPECT_EQ(SvgText("asp.svg", 10), "30\n");
  // One row of two cells, 468 by 30 from (230, 138); the page as high as
  // the title, the row and the legend, 138 + 30 + 132, to a whole 5 mm.
  EXPECT_EQ(Shell("xmllint --xpath 'string(/*/@viewBox)' asp.svg").out, "0 0 1188 308\n");
  EXPECT_EQ(Shell("xmllint --xpath 'string(/*/@height)' asp.svg").out, "70mm\n");
  const Outcome drawn = Shell(
      "rsvg-convert -w 1188 -h 308 -f png -o drawn.png asp.svg && pngtopnm drawn.png > drawn.ppm "
      "2>/dev/null");
  ASSERT_EQ(drawn.status, 0) << drawn.err;
  const testing::Image image = testing::ReadPpm(File("drawn.ppm"));
  ASSERT_EQ(image.width, 1188);
  // Conjunction: 30 against E = 30 x 10/30 = 10, red; opposition: none
  // against 20, blue; both far beyond chance (Fisher's p below 1e-7), so
  // outlined in dark just inside their edges.
  EXPECT_TRUE(testing::Near(image.At(240, 153), {178, 24, 43}));
  EXPECT_TRUE(testing::Near(image.At(708, 153), {33, 102, 172}));
  for (const int x : {232, 695, 700, 1163}) {
    EXPECT_TRUE(testing::Near(image.At(x, 153), {17, 17, 17})) << x;
  }
  EXPECT_TRUE(testing::Near(image.At(464, 140), {17, 17, 17}));
}

TEST_F(AspectsTest, HeatmapWithoutAControlIsGreyAndSaysWhy) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  Put("hand.dat", kHand);
  const Outcome run = Direct({"aspects", "--format", "svg", "hand.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  Put("asp.svg", run.out);
  ASSERT_EQ(Shell("xmllint --noout asp.svg").status, 0);
  EXPECT_EQ(SvgText("asp.svg", 3),
            "Baseline: none: aspect frequencies follow the planets' motions, so a control group "
            "is needed to test them\n");
  // 171 pairs by 5 aspects, every cell grey; rows of 18 make the page
  // 138 + 171 x 18 + 132 = 3348 high, 3366 to a whole 5 mm.
  EXPECT_EQ(Shell("xmllint --xpath 'count(//*[local-name()=\"rect\"][@fill=\"rgb(189,189,189)\"]"
                  "[@width=\"187\"][@height=\"18\"])' asp.svg")
                .out,
            "855\n");
  EXPECT_EQ(Shell("xmllint --xpath 'string(/*/@viewBox)' asp.svg").out, "0 0 1188 3366\n");
  EXPECT_EQ(Shell("xmllint --xpath 'count(//*[@stroke=\"#111111\"])' asp.svg").out, "1\n");
}

}  // namespace
}  // namespace skyl::driver
