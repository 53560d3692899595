// End-to-end tests of skyl crosstab: the built program run in a temporary
// directory on datafiles written by hand, its tables of two points by sign
// and by element against tables made by hand, its statistics against R's,
// its own options' usage errors, its text and its heatmap. What it shares
// with the other data commands is tested in data_commands_test.cc.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "count/grid_heatmap.h"
#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/rendered_image.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;

// Sun and Moon of six people; C6 has no Moon. By element: Fire-Fire C1, C2,
// C4; Earth-Fire C3; Fire-Water C5.
constexpr std::string_view kHand =
    "Name=C1\nSun=10Ari 0 \nMoon=10Ari 0 \nEnd\n"
    "Name=C2\nSun=10Ari 0 \nMoon=10Leo 0 \nEnd\n"
    "Name=C3\nSun=10Tau 0 \nMoon=10Leo 0 R\nEnd\n"
    "Name=C4\nSun=10Leo 0 \nMoon=10Sag 0 \nEnd\n"
    "Name=C5\nSun=10Sag 0 \nMoon=10Can 0 \nEnd\n"
    "Name=C6\nSun=10Ari 0 \nMars=10Ari 0 \nEnd\n";
// Eight people. By element: Fire-Fire K1, K2; Earth-Fire K3, K4; Fire-Water
// K5; Water-Air K6, K7, K8. K1 is C1 of kHand.
constexpr std::string_view kControl =
    "Name=C1\nSun=10Ari 0 \nMoon=10Ari 0 \nEnd\n"
    "Name=K2\nSun= 1Leo 0 \nMoon= 1Leo 0 \nEnd\n"
    "Name=K3\nSun= 1Tau 0 \nMoon= 1Ari 0 \nEnd\n"
    "Name=K4\nSun= 1Vir 0 \nMoon= 1Sag 0 \nEnd\n"
    "Name=K5\nSun= 1Sag 0 \nMoon= 1Pis 0 \nEnd\n"
    "Name=K6\nSun= 1Can 0 \nMoon= 1Gem 0 \nEnd\n"
    "Name=K7\nSun= 1Sco 0 \nMoon= 1Lib 0 \nEnd\n"
    "Name=K8\nSun= 1Pis 0 \nMoon= 1Aqu 0 \nEnd\n";

// The rows by their levels.
std::map<std::pair<std::string, std::string>, NamedRow> ByCell(const std::vector<NamedRow>& rows) {
  // A pair that came twice would keep its last row, so the map hides duplicates; a test that cares
  // about them has to check the number of rows before calling this.
  std::map<std::pair<std::string, std::string>, NamedRow> cells;
  for (const NamedRow& row : rows) cells[{row.at("row_level"), row.at("col_level")}] = row;
  return cells;
}

class CrosstabTest : public SkylTest {
 protected:
  // Puts the command word and the CSV format in front, so that a test gives just its axes, options
  // and files. The ASSERT macros cannot be used in a function that returns a value, so a failed
  // run is recorded here and its outcome still goes back to the caller.
  Outcome Csv(std::vector<std::string> args) {
    args.insert(args.begin(), {"crosstab", "--format", "csv"});
    Outcome run = Direct(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
  }
};

// Covers the spellings of an axis as well as the counts: names and groupings are taken in any case
// ("moon", "SUN", "ELEMENT"), a value may follow "=" or stand alone, and a point without a
// grouping is counted by sign.
TEST_F(CrosstabTest, TwoPointsBySignAndByElementAsCountedByHand) {
  Put("hand.dat", kHand);
  // The number of cells is rows times columns, empty ones included: 12 x 12 signs make 144, 4 x 4
  // elements 16, and 12 signs by 2 polarities 24. In the last case C1 and C2 both have the Sun in
  // Aries, with the Moon in Aries and in Leo; both Moon signs are positive, so that cell holds 2.
  const struct {
    std::vector<std::string> axes;
    std::size_t cells;
    std::string first_row, last_col;  // the first row's level, the last column's
    std::map<std::pair<std::string, std::string>, std::string> counted;  // the others are 0
  } cases[] = {
      {{"--rows", "Sun", "--cols", "moon"},
       144,
       "Aries",
       "Pisces",
       {{{"Aries", "Aries"}, "1"},
        {{"Aries", "Leo"}, "1"},
        {{"Taurus", "Leo"}, "1"},
        {{"Leo", "Sagittarius"}, "1"},
        {{"Sagittarius", "Cancer"}, "1"}}},
      {{"--rows=SUN:element", "--cols", "Moon:ELEMENT"},
       16,
       "Fire",
       "Water",
       {{{"Fire", "Fire"}, "3"}, {{"Earth", "Fire"}, "1"}, {{"Fire", "Water"}, "1"}}},
      // The other way round, and a sign against an element.
      {{"--rows", "moon:element", "--cols", "sun:element"},
       16,
       "Fire",
       "Water",
       {{{"Fire", "Fire"}, "3"}, {{"Fire", "Earth"}, "1"}, {{"Water", "Fire"}, "1"}}},
      {{"--rows", "Sun:sign", "--cols", "Moon:polarity"},
       24,
       "Aries",
       "Negative",
       {{{"Aries", "Positive"}, "2"},
        {{"Taurus", "Positive"}, "1"},
        {{"Leo", "Positive"}, "1"},
        {{"Sagittarius", "Negative"}, "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.axes[0] + " " + c.axes.back());
    std::vector<std::string> args = c.axes;
    args.push_back("hand.dat");
    const Outcome run = Csv(args);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(kCrosstabCsvHeader)) << run.out.substr(0, 300);
    const std::vector<NamedRow> rows = NamedCsvRows(run.out);
    ASSERT_EQ(rows.size(), c.cells);
    EXPECT_EQ(rows.front().at("row_level"), c.first_row);
    EXPECT_EQ(rows.back().at("col_level"), c.last_col);
    // Goes through the whole table and not just the listed cells, so a record put into the wrong
    // cell fails twice: once where it is missing and once where a 0 was due.
    for (const auto& [cell, row] : ByCell(rows)) {
      const auto counted = c.counted.find(cell);
      EXPECT_EQ(row.at("observed"), counted == c.counted.end() ? "0" : counted->second)
          << cell.first << " x " << cell.second;
      EXPECT_EQ(row.at("n"), "5");  // C6 has no Moon
    }
  }
}

// The values of src/driver/aspects_crosstab_reference.R, from R's
// chisq.test and fisher.test on the tables of kHand and kControl.
TEST_F(CrosstabTest, WithoutAControlIndependenceAsRTellsIt) {
  // The Fire row holds 3 and 1, the Earth row 1 and 0, so the Fire row and the Fire column both
  // sum to 4 of 5, and the expected count is 4 x 4 / 5 = 3.2. The z is the adjusted residual, (3 -
  // 3.2) / sqrt(3.2 x 0.2 x 0.2), about -0.559.
  Put("hand.dat", kHand);
  const Outcome run = Csv({"--rows", "Sun:element", "--cols", "Moon:element", "hand.dat"});
  const auto cells = ByCell(NamedCsvRows(run.out));
  const NamedRow& fire = cells.at({"Fire", "Fire"});
  EXPECT_NEAR(Real(fire, "expected"), 3.2, 1e-12);
  EXPECT_NEAR(Real(fire, "ratio"), 3 / 3.2, 1e-12);
  EXPECT_NEAR(Real(fire, "percent"), 60, 1e-12);
  EXPECT_NEAR(Real(fire, "z"), -0.55901699437494801, 1e-9);
  EXPECT_NEAR(Real(fire, "p"), 0.57615012203057847, 1e-9);
  // What needs a control or an exact test is left as an empty field, so that it cannot be mistaken
  // for a calculated 0.
  for (const char* none : {"ratio_low", "ratio_high", "p_exact", "p_exact_bonferroni", "p_bh",
                           "control_observed", "control_n"}) {
    EXPECT_EQ(fire.at(none), "") << none;
  }
  // Over the non-empty rows and columns: a 2 x 2 table.
  EXPECT_NEAR(Real(fire, "table_chi2"), 0.3125, 1e-12);
  // Two rows and two columns are occupied, which gives (2 - 1) x (2 - 1) = 1 degree of freedom.
  // Counting the empty levels of the 4 x 4 grid would give 9. In a 2 x 2 table the chi-square is
  // the square of z, 0.3125, and Cramer's V is sqrt(0.3125 / 5) = 0.25.
  EXPECT_EQ(fire.at("table_df"), "1");
  EXPECT_NEAR(Real(fire, "table_p"), 0.57615012203057892, 1e-9);
  EXPECT_NEAR(Real(fire, "table_cramer_v"), 0.25, 1e-12);
  // The Wilson interval of Fire-Fire, 3 of 5, at 90%.
  const auto ninety = ByCell(NamedCsvRows(
      Csv({"--rows", "Sun:element", "--cols", "Moon:element", "--confidence", "9e-1", "hand.dat"})
          .out));
  // The level was given as 9e-1, so exponent notation has to be read as 0.9. The interval is not
  // centred on the observed 60 percent: its middle is pulled towards 50, to about 56.5, with some
  // 29.2 on either side.
  EXPECT_NEAR(Real(ninety.at({"Fire", "Fire"}), "percent_low"), 27.248317186619293, 1e-9);
  EXPECT_NEAR(Real(ninety.at({"Fire", "Fire"}), "percent_high"), 85.729352798078679, 1e-9);
  // The text warns that independence is no null hypothesis here.
  const Outcome text =
      Direct({"crosstab", "--rows", "Sun:element", "--cols", "Moon:element", "hand.dat"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("warning:  independence is no null hypothesis for points that move "
                          "together"),
            std::string::npos)
      << text.out;
}

// Sun, Moon and Mercury in one sign for each of 40 people, Aries or Taurus:
// by element every cell stands far from independence (R: adjusted residual
// 6.32, p 2.5e-10, times 4 1.0e-9, in aspects_crosstab_reference.R). Sun by
// Moon marks the cells; Sun by Mercury has the same values and marks none,
// since the two are never independent; against a control it marks again.
TEST_F(CrosstabTest, SunMercuryAndVenusAreNotMarkedAgainstIndependence) {
  std::string people;
  std::string others;
  for (int i = 0; i < 40; ++i) {
    const std::string sign = i < 20 ? "Ari" : "Tau";
    people += "Name=P" + std::to_string(i) + "\nSun=10" + sign + " 0 \nMoon=10" + sign +
              " 0 \nMercury=10" + sign + " 0 \nEnd\n";
    const std::string other = i % 4 == 0 ? "Leo" : i % 4 == 1 ? "Gem" : i % 4 == 2 ? "Ari" : "Tau";
    others += "Name=K" + std::to_string(i) + "\nSun=10" + other + " 0 \nMercury=10" + other +
              " 0 \nEnd\n";
  }
  Put("p.dat", people);
  Put("k.dat", others);
  const auto moon =
      ByCell(NamedCsvRows(Csv({"--rows", "Sun:element", "--cols", "Moon:element", "p.dat"}).out));
  const auto mercury = ByCell(
      NamedCsvRows(Csv({"--rows", "Sun:element", "--cols", "Mercury:element", "p.dat"}).out));
  EXPECT_NEAR(Real(moon.at({"Fire", "Fire"}), "z"), 6.3245553203367582, 1e-9);
  EXPECT_NEAR(Real(moon.at({"Fire", "Fire"}), "p_bonferroni"), 1.0158514357883495e-09, 1e-15);
  EXPECT_EQ(mercury.at({"Fire", "Fire"}).at("p_bonferroni"),
            moon.at({"Fire", "Fire"}).at("p_bonferroni"));
  const Outcome apart =
      Direct({"crosstab", "--rows", "Sun:element", "--cols", "Moon:element", "p.dat"});
  EXPECT_NE(
      apart.out.find("\nFire   2.00*  0.00*     -      -\nEarth  0.00*  2.00*     -      -\n"),
      std::string::npos)
      << apart.out;
  EXPECT_NE(apart.out.find("\nsignificant cells:\nrow    column observed"), std::string::npos);
  const Outcome together =
      Direct({"crosstab", "--rows", "Sun:element", "--cols", "Mercury:element", "p.dat"});
  ASSERT_EQ(together.status, 0) << together.err;
  EXPECT_NE(together.out.find("\nFire   2.00   0.00      -      -\nEarth  0.00   2.00      -      "
                              "-\n"),
            std::string::npos)
      << together.out;
  EXPECT_NE(together.out.find("\n\nno cell is marked: Sun, Mercury and Venus stay within 76 "
                              "degrees, so they are not independent\n\n* a cell whose adjusted "
                              "residual"),
            std::string::npos)
      << together.out;
  const Outcome json = Direct({"crosstab", "--rows", "Sun:element", "--cols", "Mercury:element",
                               "--format", "json", "p.dat"});
  EXPECT_NE(json.out.find("\n  \"marked\": false,\n"), std::string::npos);
  EXPECT_EQ(json.out.find("\"significant\": true"), std::string::npos);
  const Outcome against = Direct({"crosstab", "--rows", "Sun:element", "--cols", "Mercury:element",
                                  "--format", "json", "p.dat", "--control", "k.dat"});
  EXPECT_NE(against.out.find("\n  \"marked\": true,\n"), std::string::npos);
  EXPECT_NE(against.out.find("\"significant\": true"), std::string::npos);
}

TEST_F(CrosstabTest, AgainstAControlItsOwnTableAsRTellsIt) {
  Put("hand.dat", kHand);
  Put("control.dat", kControl);
  // One record of the control is also in the group: by default it is left
  // out of the control; R's values are those of the control with it.
  const auto apart = ByCell(NamedCsvRows(Csv({"--rows", "Sun:element", "--cols", "Moon:element",
                                              "hand.dat", "--control", "control.dat"})
                                             .out));
  EXPECT_EQ(apart.at({"Fire", "Fire"}).at("control_observed"), "1");
  EXPECT_EQ(apart.at({"Fire", "Fire"}).at("control_n"), "7");
  const Outcome run = Csv({"--rows", "Sun:element", "--cols", "Moon:element", "--keep-overlap",
                           "hand.dat", "--control", "control.dat"});
  EXPECT_EQ(run.err, "");
  const auto cells = ByCell(NamedCsvRows(run.out));
  const NamedRow& fire = cells.at({"Fire", "Fire"});
  EXPECT_EQ(fire.at("observed"), "3");
  EXPECT_EQ(fire.at("control_observed"), "2");
  EXPECT_EQ(fire.at("control_n"), "8");
  EXPECT_NEAR(Real(fire, "expected"), 1.25, 1e-12);
  EXPECT_NEAR(Real(fire, "p_exact"), 0.29292929292929287, 1e-9);
  EXPECT_NEAR(Real(fire, "table_chi2"), 3.000833333333333, 1e-9);
  EXPECT_EQ(fire.at("table_df"), "3");
  EXPECT_NEAR(Real(fire, "table_p"), 0.39149671050703855, 1e-9);
  EXPECT_NEAR(Real(fire, "table_cramer_v"), 0.48045117684665245, 1e-9);
  EXPECT_EQ(cells.at({"Water", "Air"}).at("observed"), "0");
  EXPECT_EQ(cells.at({"Water", "Air"}).at("control_observed"), "3");
}

// The numbers would show a condition applied to the wrong group: no Sun of kHand is in water, so
// the control's condition would empty the group, and "Moon in fire" would keep four control
// records instead of three. C5 drops out with its Moon in Cancer, which empties Fire-Water, and C6
// has no Moon to test.
TEST_F(CrosstabTest, WhereSelectsTheRecordsOfEachGroup) {
  Put("hand.dat", kHand);
  Put("control.dat", kControl);
  // The Moon in fire: C1 to C4; in the control, a Sun in water: K6 to K8.
  const Outcome run =
      Csv({"--rows", "Sun:element", "--cols", "Moon:element", "--where", "Moon in fire",
           "--control", "control.dat", "--control-where", "Sun in water", "hand.dat"});
  const auto cells = ByCell(NamedCsvRows(run.out));
  EXPECT_EQ(cells.at({"Fire", "Fire"}).at("observed"), "3");
  EXPECT_EQ(cells.at({"Earth", "Fire"}).at("observed"), "1");
  EXPECT_EQ(cells.at({"Fire", "Water"}).at("observed"), "0");
  EXPECT_EQ(cells.at({"Fire", "Fire"}).at("n"), "4");
  EXPECT_EQ(cells.at({"Water", "Air"}).at("control_observed"), "3");
  EXPECT_EQ(cells.at({"Fire", "Fire"}).at("control_n"), "3");
}

TEST_F(CrosstabTest, UsageErrorsAreExact) {
  Put("hand.dat", kHand);
  Put("out.csv", "EARLIER\n");
  const std::string points =
      "Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto, Cupido, Hades, "
      "Zeus, Kronos, Apollon, Admetos, Vulkanus, Proserpina, Poseido";
  // With both axes missing the rows are named first. Two axes clash by their point, whatever their
  // groupings, so "Sun" against "sun:element" is refused, and the message writes the point in its
  // standard spelling.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"hand.dat"}, "missing option '--rows'"},
      {{"--cols", "Moon", "hand.dat"}, "missing option '--rows'"},
      {{"--rows", "Sun", "hand.dat"}, "missing option '--cols'"},
      {{"--rows", "Sun", "--cols", "sun:element", "hand.dat"},
       "'--rows' and '--cols' name the same point, Sun; a table needs two"},
      {{"--rows", "Sol", "--cols", "Moon", "hand.dat"},
       "invalid point 'Sol' for '--rows' (valid: " + points + ")"},
      {{"--rows", "Sun", "--cols", "Moon:house", "hand.dat"},
       "invalid grouping 'house' for '--cols' (valid: sign, element, modality, polarity, decan)"},
      {{"--rows", "Sun", "--cols", "Moon", "--format", "jsonl", "hand.dat"},
       "invalid argument 'jsonl' for '--format' (valid: text, csv, json, svg)"},
      {{"--rows", "Sun", "hand.dat", "--cols"}, "option '--cols' requires an argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = {"crosstab"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2);
    // The whole of the error stream is compared, so a second message or a lost help hint fails
    // too.
    EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl crosstab --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(File("out.csv"), "EARLIER\n");
  // The listing would also show a temporary or a new output left behind by a run that was refused.
  EXPECT_EQ(Listing(), "hand.dat out.csv ");
}

TEST_F(CrosstabTest, HeatmapIsTheGridOfLevels) {
  if (!testing::HaveTool("xmllint") || !testing::HaveTool("rsvg-convert") ||
      !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils), rsvg-convert (librsvg2-bin), pngtopnm (netpbm)";
  }
  Put("hand.dat", kHand);
  Put("control.dat", kControl);
  const Outcome run =
      Direct({"crosstab", "--rows", "Sun:element", "--cols", "Moon:element", "--keep-overlap",
              "--control", "control.dat", "-o", "map.svg", "hand.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  EXPECT_EQ(SvgText("map.svg", 1),
            "Sun element by Moon element: observed count O against expected count E\n");
  EXPECT_EQ(SvgText("map.svg", 2), "Group: hand.dat: 6 records in 1 file; 1 also in the control\n");
  EXPECT_EQ(SvgText("map.svg", 3),
            "Baseline: the control control.dat: 8 records in 1 file; E = n \xC3\x97 K_ij / K from "
            "its own table\n");
  // Four by four cells of 234 by 144.
  EXPECT_EQ(Shell("xmllint --xpath 'count(//*[local-name()=\"rect\"][@width=\"234\"][@height="
                  "\"144\"])' map.svg")
                .out,
            "16\n");
  const testing::Image image = Drawn("map.svg");
  ASSERT_EQ(image.width, count::kHeatmapWidth);
  const auto fill = [&](int row, int col) {
    const count::Box box = count::GridHeatmapCellBox(row, col, 4, 4);
    return image.At(box.X + 8, box.Y + 8);
  };
  // Fire-Fire: 3 against 1.25, red; Water-Air 0 against 1.875, blue; Air-Air
  // without an expected count, grey; Earth-Fire 1 against 1.25, nearly white.
  EXPECT_TRUE(testing::Near(fill(0, 0), {178, 24, 43}));
  EXPECT_TRUE(testing::Near(fill(3, 2), {33, 102, 172}));
  EXPECT_TRUE(testing::Near(fill(2, 2), {189, 189, 189}));
  const count::Rgb earth_fire = count::HeatmapColour(1 / 1.25);
  EXPECT_TRUE(testing::Near(fill(1, 0), {earth_fire.R, earth_fire.G, earth_fire.B}));
}

TEST_F(CrosstabTest, DecansMakeAGridOfThirtySixByThirtySix) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  Put("hand.dat", kHand);
  const Outcome run = Direct({"crosstab", "--rows", "Sun:decan", "--cols", "Moon:decan", "--format",
                              "svg", "--where", "Moon in fire", "hand.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  Put("map.svg", run.out);
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  EXPECT_EQ(SvgText("map.svg", 2),
            "Group: hand.dat: 6 records in 1 file, 4 selected where Moon in fire\n");
  EXPECT_EQ(Shell("xmllint --xpath 'count(//*[local-name()=\"rect\"][@width=\"26\"][@height="
                  "\"16\"])' map.svg")
                .out,
            "1296\n");
}

// Text as the manual page's examples write it: minus signs and quotes
// escaped.
std::string AsRoff(const std::string& text) {
  // Other characters pass unchanged, a backslash included, so the text given must not hold roff
  // escapes of its own. For example, "a-b's" becomes "a\-b\(aqs".
  std::string roff;
  for (const char c : text) {
    if (c == '-') {
      roff += "\\-";
    } else if (c == '\'') {
      roff += "\\(aq";
    } else {
      roff += c;
    }
  }
  return roff;
}

// The README and the manual page show what the two commands print for the
// example charts.
TEST(DocumentsTest, ShowWhatTheExamplesGive) {
  testing::RunOptions options;
  // The examples name testdata/examples.dat by a relative path and may print it back, so the
  // program has to run from the source directory for its output to match the documents.
  options.cwd = SKYL_SOURCE_DIR;
  const std::string readme = testing::ReadFile(SKYL_SOURCE_DIR "/README.md");
  const std::string page = testing::ReadFile(SKYL_SOURCE_DIR "/doc/skyl.1");
  const Outcome aspects = testing::Run(SKYL_BINARY,
                                       {"aspects", "--pairs", "Sun-Mercury,Mars-Saturn",
                                        "--aspects", "conj,sext,sq", "testdata/examples.dat"},
                                       options);
  ASSERT_EQ(aspects.status, 0) << aspects.err;
  // The code fences are part of the searched text, so the document must show the complete output
  // and not just contain a piece of it.
  EXPECT_NE(readme.find("\n```\n" + aspects.out + "```\n"), std::string::npos) << aspects.out;
  EXPECT_NE(page.find("\n.EX\n" + AsRoff(aspects.out) + ".EE\n"), std::string::npos);
  const Outcome crosstab = testing::Run(
      SKYL_BINARY,
      {"crosstab", "--rows", "Sun:element", "--cols", "Moon:element", "testdata/examples.dat"},
      options);
  ASSERT_EQ(crosstab.status, 0) << crosstab.err;
  // Up to the first grid's totals, then the table's test.
  const std::size_t totals = crosstab.out.find("\ntotal ");
  ASSERT_NE(totals, std::string::npos);
  // The search starts one past the newline that was matched, or it would find that same newline
  // and cut the totals row off. The last + 1 keeps the row's own line end.
  const std::string head = crosstab.out.substr(0, crosstab.out.find('\n', totals + 1) + 1);
  EXPECT_NE(readme.find("\n```\n" + head + "...\n"), std::string::npos) << head;
  // A roff line that begins with a dot is read as a request; the zero-width \& in front makes the
  // three dots plain text.
  EXPECT_NE(page.find("\n.EX\n" + AsRoff(head) + "\\&...\n.EE\n"), std::string::npos);
  const std::size_t test = crosstab.out.find("chi-square test of independence");
  ASSERT_NE(test, std::string::npos);
  // The inner find gives the end of the heading's line and the outer one the end of the line after
  // it, so the piece is exactly two lines with their line ends.
  const std::string test_lines = crosstab.out.substr(
      test, crosstab.out.find('\n', crosstab.out.find('\n', test) + 1) + 1 - test);
  EXPECT_NE(readme.find(test_lines + "```\n"), std::string::npos) << test_lines;
}

}  // namespace
}  // namespace skyl::driver
