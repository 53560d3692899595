// End-to-end tests of what skyl count alone does: the built program run in a
// temporary directory, its counts compared with the groups of write's
// report, what --unique leaves out of its counts, its statistics and its
// formats read by other tools. What it shares with the other data commands
// is tested in data_commands_test.cc.
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "count/heatmap.h"
#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/rendered_image.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;

// Anna twice (the second an exact duplicate), Ben without an end line, a
// misplaced end line, a name line without '=', a long name and no end at EOF.
constexpr std::string_view kDamaged =
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "Moon= 3Can 0 R\n"
    "Name=Ben\n"
    "Sun= 5Tau 3 R\n"
    "End\n"
    "End\n"
    "Name without equals\n"
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "Moon= 3Can 0 R\n"
    "End\n"
    "Name=xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"
    "Mars=10Sco10 \n";
constexpr std::string_view kDamagedWarnings =
    "skyl: b.dat: warning: missing end marker; chart already active (line 4)\n"
    "skyl: b.dat: warning: misplaced END marker detected (line 7)\n"
    "skyl: b.dat: warning: name line without '=' skipped (line 8)\n"
    "skyl: b.dat: warning: long name cut (line 13)\n"
    "skyl: b.dat: warning: missing END marker detected at EOF\n";
// Ben as in b.dat, and Dora.
constexpr std::string_view kControl =
    "Name=Ben\nSun= 5Tau 3 R\nEnd\n"
    "Name=Dora\nSun= 1Ari 0 \nMoon=29Pis59 \nEnd\n";

using Grid = std::array<std::array<long, chart::SignCount>, chart::PlanetCount>;

int IndexOf(std::span<const std::string_view> table, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == name) return static_cast<int>(i);
  }
  ADD_FAILURE() << "unknown name " << name;
  return 0;
}

// The number of people under each "  Planet in Sign" heading of a report.
Grid ReportGroups(const std::string& report) {
  Grid groups{};
  std::istringstream lines(report);
  std::string line;
  long* group = nullptr;
  while (std::getline(lines, line)) {
    const std::size_t in = line.find(" in ");
    if (line.starts_with("  ") && !line.starts_with("   ") && in != std::string::npos) {
      const int p = IndexOf(chart::PlanetNameTable, line.substr(2, in - 2));
      const int s = IndexOf(chart::SignNameTable, line.substr(in + 4));
      group = &groups[p][s];
    } else if (line.starts_with("   ") && group != nullptr) {
      ++*group;
    } else {
      group = nullptr;
    }
  }
  return groups;
}

class CountTest : public SkylTest {
 protected:
  void PutExamples() {
    Put("a.dat", testing::ReadFile(SKYL_SOURCE_DIR "/testdata/examples.dat"));
    Put("b.dat", kDamaged);
  }
};

TEST_F(CountTest, ObservedCountsAreTheGroupsOfWrite) {
  PutExamples();
  const Outcome write = In({"write", "*.dat", "report.txt"});
  ASSERT_EQ(write.status, 0);
  const Grid groups = ReportGroups(File("report.txt"));
  const Outcome count = Direct({"count", "--format", "csv", "*.dat"});
  ASSERT_EQ(count.status, 0) << count.err;
  EXPECT_EQ(count.err, kDamagedWarnings);
  const auto rows = SplitCsv(count.out);
  ASSERT_EQ(rows.size(), 229u);
  long people = 0;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    long known = 0;
    for (int s = 0; s < chart::SignCount; ++s) {
      const std::vector<std::string>& row = rows[1 + 12 * p + s];
      ASSERT_EQ(row.size(), 27u);
      EXPECT_EQ(row[0], chart::PlanetNameTable[p]);
      EXPECT_EQ(row[1], chart::SignNameTable[s]);
      EXPECT_EQ(row[2], std::to_string(groups[p][s])) << row[0] << " in " << row[1];
      known += groups[p][s];
    }
    EXPECT_EQ(rows[1 + 12 * p][3], std::to_string(known)) << chart::PlanetNameTable[p];
    people += known;
  }
  // 6 examples with 112 positions (two lack Proserpina); Anna 2 x 2, Ben 1, the long name 1.
  EXPECT_EQ(people, 112 + 6);
}

TEST_F(CountTest, DuplicatesAreToldAndUniqueCountsThemOnce) {
  PutExamples();
  Put("c.ctl", kControl);
  // The groups as every command tells them (data_commands_test.cc), then
  // count's baseline.
  const Outcome plain = Direct({"count", "b.dat", "a.dat", "--control", "c.ctl"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(plain.out.starts_with(
      "group:    b.dat a.dat\n"
      "          10 records in 2 files; 1 duplicate, counted; 1 also in the control\n"
      "control:  c.ctl\n"
      "          2 records in 1 file; 0 duplicates\n"
      "baseline: control, E = N x C_ps / C_p\n"))
      << plain.out;
  const auto with = SplitCsv(Direct({"count", "--format", "csv", "b.dat"}).out);
  const auto without = SplitCsv(Direct({"count", "--format", "csv", "--unique", "b.dat"}).out);
  EXPECT_EQ(with[1][2], "2");     // Sun in Aries: Anna twice
  EXPECT_EQ(without[1][2], "1");  // once
  EXPECT_EQ(with[1][3], "3");
  EXPECT_EQ(without[1][3], "2");
}

TEST_F(CountTest, AnotherToolReadsTheCsvAndTheJson) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is not installed";
  PutExamples();
  ASSERT_EQ(Direct({"count", "a.dat", "-o", "x.csv"}).status, 0);
  ASSERT_EQ(Direct({"count", "a.dat", "-o", "x.json"}).status, 0);
  const std::string check = "cd '" + dir_.path().string() +
                            "' && /usr/bin/python3 -c 'import csv, json, sys; "
                            "json.load(open(\"x.json\")); "
                            "rows = list(csv.reader(open(\"x.csv\", newline=\"\"))); "
                            "sys.exit(0 if len(rows) == 229 and len(rows[5]) == 27 else 1)'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// 120 people with the Sun in Aries 30 times (E = 10), in Taurus 3 times, in
// Gemini 10 times, and no other planet.
std::string SkewedSun() {
  const int per_sign[12] = {30, 3, 10, 8, 9, 9, 9, 9, 9, 8, 8, 8};
  std::string text;
  for (int s = 0, n = 0; s < 12; ++s) {
    for (int i = 0; i < per_sign[s]; ++i, ++n) {
      text += "Name=P" + std::to_string(n) + "\nSun=10" +
              std::string(chart::SignAbbrevTable[static_cast<std::size_t>(s)]) + "30 \nEnd\n";
    }
  }
  return text;
}

// The heatmap read back by an XML parser names the group as given; how its
// cells look is tested on the picture itself, beside the heatmap.
TEST_F(CountTest, HeatmapNamesTheGroupWithTheCharactersThatXmlEscapes) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  const std::string name = "sun<&'\">.dat";
  Put(name, SkewedSun());
  const Outcome run = Direct({"count", "-o", "map.svg", name});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  EXPECT_EQ(SvgText("map.svg", 2), "Group: sun<&'\">.dat: 120 records in 1 file\n");
}

// U+FFFE, U+FFFF, an escape and a byte that is not UTF-8, in the group's file
// name and in the control's pattern: each becomes U+FFFD, and the picture is
// still XML.
TEST_F(CountTest, HeatmapReplacesCharactersThatXmlDoesNotAllow) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  const std::string group = "g\xEF\xBF\xBE\xEF\xBF\xBF\x1b\xFF.dat";
  Put(group, SkewedSun());
  Put("c\xEF\xBF\xBF.dat", SkewedSun());
  const Outcome run = Direct({"count", "-o", "map.svg", "--control", "c\xEF\xBF\xBF*", group});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  EXPECT_EQ(SvgText("map.svg", 2),
            "Group: g\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.dat: 120 records in 1 file; "
            "120 also in the control\n");
  EXPECT_EQ(SvgText("map.svg", 3),
            "Baseline: the control c\xEF\xBF\xBD*: 120 records in 1 file; E = N \xC3\x97 C_ps / "
            "C_p\n");
}

// The README shows this picture of the examples: it stays as it is.
TEST_F(CountTest, TheExamplesGiveThePictureInTheDocumentation) {
  testing::RunOptions options;
  options.cwd = SKYL_SOURCE_DIR;
  const Outcome run =
      testing::Run(SKYL_BINARY, {"count", "--format", "svg", "testdata/examples.dat"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, testing::ReadFile(SKYL_SOURCE_DIR "/doc/examples-heatmap.svg"));
}

// Ten people written by hand: their Suns and the first four's Moons. Sun:
// Aries 0, 9 and 10 degrees, Taurus at a damaged 35 (a sign but no decan),
// Gemini 12, Cancer 1, Leo 25, Sagittarius 15, Capricorn 20, Pisces 29.
// Moon: Scorpio 14 twice, Aquarius 5, Virgo 28.
constexpr std::string_view kHandCounted =
    "Name=P1\nSun= 0Ari 0 \nMoon=14Sco 0 \nEnd\n"
    "Name=P2\nSun= 9Ari59 \nMoon= 5Aqu 0 \nEnd\n"
    "Name=P3\nSun=10Ari 0 \nMoon=28Vir 0 \nEnd\n"
    "Name=P4\nSun=25Leo 3 \nMoon=14Sco 0 R\nEnd\n"
    "Name=P5\nSun=15Sag30 \nEnd\n"
    "Name=P6\nSun= 1Can 0 R\nEnd\n"
    "Name=P7\nSun=29Pis59 \nEnd\n"
    "Name=P8\nSun=12Gem 0 \nEnd\n"
    "Name=P9\nSun=20Cap 0 \nEnd\n"
    "Name=P10\nSun=35Tau 0 \nEnd\n";

// The rows of a count's CSV by planet and level name: observed and n.
std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> ByLevel(
    const std::vector<std::vector<std::string>>& rows) {
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> cells;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    cells[{rows[i][0], rows[i][1]}] = {rows[i][2], rows[i][3]};
  }
  return cells;
}

TEST_F(CountTest, GroupingsCountTheHandWrittenDatafileAsCountedByHand) {
  Put("hand.dat", kHandCounted);
  const struct {
    std::string by;
    std::size_t levels;
    std::string first, last;  // level names
    // Non-zero counts of the Sun and the Moon, by hand; every other is 0.
    std::vector<std::pair<std::string, int>> sun, moon;
    int sun_n, moon_n;
  } cases[] = {
      {"element",
       4,
       "Fire",
       "Water",
       {{"Fire", 5}, {"Earth", 2}, {"Air", 1}, {"Water", 2}},
       {{"Earth", 1}, {"Air", 1}, {"Water", 2}},
       10,
       4},
      {"modality",
       3,
       "Cardinal",
       "Mutable",
       {{"Cardinal", 5}, {"Fixed", 2}, {"Mutable", 3}},
       {{"Fixed", 3}, {"Mutable", 1}},
       10,
       4},
      {"polarity",
       2,
       "Positive",
       "Negative",
       {{"Positive", 6}, {"Negative", 4}},
       {{"Positive", 1}, {"Negative", 3}},
       10,
       4},
      // Taurus at 35 degrees has no decan: the Sun's N is 9.
      {"decan",
       36,
       "Aries 1",
       "Pisces 3",
       {{"Aries 1", 2},
        {"Aries 2", 1},
        {"Gemini 2", 1},
        {"Cancer 1", 1},
        {"Leo 3", 1},
        {"Sagittarius 2", 1},
        {"Capricorn 3", 1},
        {"Pisces 3", 1}},
       {{"Virgo 3", 1}, {"Scorpio 2", 2}, {"Aquarius 1", 1}},
       9,
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.by);
    const Outcome run = Direct({"count", "--by", c.by, "--format", "csv", "hand.dat"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The damaged Sun is told of, and still counted in Taurus.
    EXPECT_EQ(run.err, "skyl: hand.dat: warning: Sun position out of range (line 33)\n");
    const auto rows = SplitCsv(run.out);
    ASSERT_EQ(rows.size(), 1 + 19 * c.levels);
    EXPECT_EQ(rows[0][1], c.by);
    EXPECT_EQ(rows[1][1], c.first);
    EXPECT_EQ(rows.back()[1], c.last);
    const auto cells = ByLevel(rows);
    ASSERT_EQ(cells.size(), 19 * c.levels);
    for (const auto& [key, value] : cells) {
      const auto& [planet, level] = key;
      int expected = 0;
      int n = 0;
      if (planet == "Sun" || planet == "Moon") {
        n = planet == "Sun" ? c.sun_n : c.moon_n;
        for (const auto& [name, count] : planet == "Sun" ? c.sun : c.moon) {
          if (name == level) expected = count;
        }
      }
      EXPECT_EQ(value.first, std::to_string(expected)) << planet << " in " << level;
      EXPECT_EQ(value.second, std::to_string(n)) << planet << " in " << level;
    }
  }
  // The Sun by element, uniform: chi2 3.6, 3 df, p 0.30802217155899364 (R's
  // chisq.test, src/count/groupings_reference.R); z of Fire 1.8257418583505538.
  const auto rows = SplitCsv(Direct({"count", "--by=element", "--format=csv", "hand.dat"}).out);
  ASSERT_EQ(rows[1].size(), 27u);
  EXPECT_EQ(rows[1][0] + " " + rows[1][1], "Sun Fire");
  EXPECT_NEAR(std::stod(rows[1][7]), 1.8257418583505538, 1e-12);
  EXPECT_NEAR(std::stod(rows[1][12]), 3.6, 1e-12);
  EXPECT_EQ(rows[1][13], "3");
  EXPECT_NEAR(std::stod(rows[1][14]), 0.30802217155899364, 1e-12);
}

TEST_F(CountTest, GroupingsCountAlikeOnOneThreadAndOnMany) {
  // Large enough for many chunks: person i has the Sun at degree i % 31 of
  // sign i % 12 + 1 (31 degrees a cycle, so some at 30, of no decan) and
  // every third person is written twice.
  std::string text;
  std::uint64_t decans[36] = {};
  std::uint64_t known = 0;
  std::uint64_t unique_decans[36] = {};
  std::uint64_t unique_known = 0;
  static const char* const kAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                         "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
  for (int i = 0; i < 30000; ++i) {
    const int sign = i % 12;
    const int degree = i % 31;
    char line[64];
    std::snprintf(line, sizeof line, "Name=Person %d\nSun=%2d%s 7 \nEnd\n", i, degree,
                  kAbbrevs[sign]);
    const int copies = i % 3 == 0 ? 2 : 1;
    for (int k = 0; k < copies; ++k) text += line;
    if (degree > 29) continue;
    decans[sign * 3 + degree / 10] += static_cast<std::uint64_t>(copies);
    known += static_cast<std::uint64_t>(copies);
    ++unique_decans[sign * 3 + degree / 10];
    ++unique_known;
  }
  Put("many.dat", text);
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    std::string one_thread;
    for (const std::string threads : {"1", "4", "16"}) {
      std::vector<std::string> args = {"count", "--by", "decan", "--format", "csv", "many.dat"};
      if (unique) args.push_back("--unique");
      testing::RunOptions options{.cwd = dir_.path().string()};
      options.env = {"SKYL_THREADS=" + threads};
      const Outcome run = testing::Run(SKYL_BINARY, args, options);
      ASSERT_EQ(run.status, 0) << run.err;
      if (threads == "1") {
        one_thread = run.out;
        const auto rows = SplitCsv(run.out);
        ASSERT_EQ(rows.size(), 1 + 19 * 36u);
        for (int d = 0; d < 36; ++d) {
          EXPECT_EQ(rows[1 + d][2], std::to_string(unique ? unique_decans[d] : decans[d]))
              << rows[1 + d][1];
          EXPECT_EQ(rows[1 + d][3], std::to_string(unique ? unique_known : known));
        }
        continue;
      }
      EXPECT_TRUE(run.out == one_thread) << "SKYL_THREADS=" << threads << " differs";
    }
  }
}

TEST_F(CountTest, BySignIsTheCountAsItWas) {
  PutExamples();
  Put("c.ctl", kControl);
  for (const std::string format : {"text", "csv", "json", "svg"}) {
    SCOPED_TRACE(format);
    const Outcome plain = Direct({"count", "--format", format, "a.dat", "--control", "c.ctl"});
    const Outcome by_sign =
        Direct({"count", "--by", "sign", "--format", format, "a.dat", "--control", "c.ctl"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(by_sign.status, 0);
    EXPECT_EQ(by_sign.out, plain.out);
    EXPECT_EQ(by_sign.err, plain.err);
  }
}

TEST_F(CountTest, EachGroupingNamesItsColumnsAndStaysWithinTheTextWidth) {
  PutExamples();
  const struct {
    std::string by;
    std::string header;  // the start of the CSV header
    std::string json;    // the start of a planet's levels in JSON
  } cases[] = {
      {"sign", "planet,sign,observed,n,", "\"signs\": [\n      {\"sign\": \"Aries\", "},
      {"element", "planet,element,observed,n,", "\"elements\": [\n      {\"element\": \"Fire\", "},
      {"modality", "planet,modality,observed,n,",
       "\"modalities\": [\n      {\"modality\": \"Cardinal\", "},
      {"polarity", "planet,polarity,observed,n,",
       "\"polarities\": [\n      {\"polarity\": \"Positive\", "},
      {"decan", "planet,decan,observed,n,", "\"decans\": [\n      {\"decan\": \"Aries 1\", "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.by);
    const Outcome csv = Direct({"count", "--by", c.by, "--format", "csv", "a.dat"});
    EXPECT_TRUE(csv.out.starts_with(c.header)) << csv.out.substr(0, 80);
    const Outcome json = Direct({"count", "--by", c.by, "-o", "x.json", "a.dat"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(File("x.json").find(c.json), std::string::npos);
    const Outcome text = Direct({"count", "--by", c.by, "a.dat", "b.dat"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 100u) << line;
  }
}

TEST_F(CountTest, ByUsageErrors) {
  PutExamples();
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--by", "house", "a.dat"},
       "invalid argument 'house' for '--by' (valid: sign, element, modality, polarity, decan)"},
      {{"--by=Element", "a.dat"},
       "invalid argument 'Element' for '--by' (valid: sign, element, modality, polarity, decan)"},
      {{"--by=", "a.dat"},
       "invalid argument '' for '--by' (valid: sign, element, modality, polarity, decan)"},
      {{"a.dat", "--by"}, "option '--by' requires an argument"},
      // Checked before the operands, as --format is.
      {{"--by", "decans"},
       "invalid argument 'decans' for '--by' (valid: sign, element, modality, polarity, decan)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl count --help'.\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(CountTest, HelpTellsTheGroupings) {
  const Outcome run = In({"count", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(
                "\n  --by GROUPING      count each planet over the levels of GROUPING: sign (the\n"
                "                     default), element (fire, earth, air, water), modality\n"
                "                     (cardinal, fixed, mutable), polarity (positive, negative)\n"
                "                     or decan (Aries 1 to Pisces 3, of ten degrees each)\n"
                "  --confidence LEVEL "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nWith --by, the same over the k levels of the grouping, with k - 1 "
                         "degrees of\nfreedom.\n"),
            std::string::npos);
}

TEST_F(CountTest, DecansMakeAGridOfThirtySixColumns) {
  if (!testing::HaveTool("xmllint") || !testing::HaveTool("rsvg-convert") ||
      !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils), rsvg-convert (librsvg2-bin), pngtopnm (netpbm)";
  }
  // The Suns of SkewedSun are all at 10 degrees: in the second decan of
  // their signs, none in the first or third.
  Put("sun.dat", SkewedSun());
  const Outcome run = Direct({"count", "--by", "decan", "-o", "map.svg", "sun.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  EXPECT_EQ(SvgText("map.svg", 1),
            "Planets in decans: observed count O against expected count E\n");
  EXPECT_EQ(SvgText("map.svg", 3),
            "Baseline: uniform, E = N/36 per decan (a weak one: planets do not cross the signs "
            "evenly)\n");
  const Outcome cells = Shell(
      "xmllint --xpath 'count(//*[local-name()=\"rect\"][@width=\"26\"][@height=\"30\"])' "
      "map.svg");
  EXPECT_EQ(cells.out, "684\n");

  const testing::Image image = Drawn("map.svg");
  ASSERT_EQ(image.width, count::kHeatmapWidth);
  const auto fill = [&](int planet, int level) {
    const count::Box box = count::HeatmapCellBox(planet, level, 36);
    return image.At(box.X + 5, box.Y + 6);
  };
  // E = 120/36 = 3.3: Aries 2 (30) red, Aries 1 and 3 (none) blue, and no
  // Moon: grey.
  EXPECT_TRUE(testing::Near(fill(0, 1), {178, 24, 43}));
  EXPECT_TRUE(testing::Near(fill(0, 0), {33, 102, 172}));
  EXPECT_TRUE(testing::Near(fill(0, 2), {33, 102, 172}));
  EXPECT_TRUE(testing::Near(fill(1, 1), {189, 189, 189}));
}

TEST_F(CountTest, HeatmapBaselineSaysTheLevels) {
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  Put("sun.dat", SkewedSun());
  const struct {
    std::vector<std::string> args;
    std::string baseline;
  } cases[] = {
      {{"--by", "element"},
       "Baseline: uniform, E = N/4 per element (a weak one: planets do not cross the signs "
       "evenly)\n"},
      {{"--by=polarity"},
       "Baseline: uniform, E = N/2 per polarity (a weak one: planets do not cross the signs "
       "evenly)\n"},
      {{"--by", "modality", "--control", "sun.dat"},
       "Baseline: the control sun.dat: 120 records in 1 file; E = N \xC3\x97 C_pl / C_p\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count", "--format", "svg", "-o", "map.svg", "sun.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
    EXPECT_EQ(SvgText("map.svg", 3), c.baseline);
  }
}

// The title lines say which records the conditions chose, and the legend
// the range of the colours.
TEST_F(CountTest, HeatmapStatesItsConditionsAndItsColourRange) {
  if (!testing::HaveTool("xmllint") || !testing::HaveTool("rsvg-convert") ||
      !testing::HaveTool("pngtopnm")) {
    GTEST_SKIP() << "needs xmllint (libxml2-utils), rsvg-convert (librsvg2-bin), pngtopnm (netpbm)";
  }
  Put("sun.dat", SkewedSun());
  const Outcome run = Direct({"count", "--where", "Sun in Aries, Taurus, Gemini", "--control",
                              "sun.dat", "--control-where", "not Sun in Taurus", "--color-range",
                              "2", "-o", "map.svg", "sun.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  // 30 + 3 + 10 selected, of which the 40 not in Taurus are in the control
  // too, whose 117 are all but Taurus's 3.
  EXPECT_EQ(SvgText("map.svg", 2),
            "Group: sun.dat: 120 records in 1 file, 43 selected where Sun in Aries, Taurus, "
            "Gemini; 40 also in the control\n");
  EXPECT_EQ(SvgText("map.svg", 3),
            "Baseline: the control sun.dat: 120 records in 1 file, 117 selected where not Sun in "
            "Taurus; E = N \xC3\x97 C_ps / C_p\n");
  const std::string svg = File("map.svg");
  for (const std::string legend : {">1/4 or fewer<", ">4\xC3\x97 or more<",
                                   ">(colour by log2 O/E, clamped at \xC2\xB1"
                                   "2)<"}) {
    EXPECT_NE(svg.find(legend), std::string::npos) << legend;
  }
  // The Sun in Aries: O = 30 against E = 43 x 30 / 117, a ratio of 117 / 43:
  // log2 1.444, 0.722 of the way to red on a range of 2 (full red on 1).
  const testing::Image image = Drawn("map.svg");
  const count::Box aries = count::HeatmapCellBox(0, 0);
  EXPECT_TRUE(testing::Near(image.At(aries.X + 8, aries.Y + 8), {199, 88, 102}));
}

// ---- Intervals, exact tests, given proportions and simulations -------------

// The fields of the row of planet and level in a count's CSV, by column name.
std::map<std::string, std::string> CsvRow(const std::string& csv, const std::string& planet,
                                          const std::string& level) {
  const auto rows = SplitCsv(csv);
  std::map<std::string, std::string> fields;
  if (rows.empty()) return fields;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].size() < 2 || rows[i][0] != planet || rows[i][1] != level) continue;
    for (std::size_t c = 0; c < rows[0].size() && c < rows[i].size(); ++c) {
      fields[rows[0][c]] = rows[i][c];
    }
  }
  return fields;
}

// Near to 1e-9 relative, as the text of a CSV field.
::testing::AssertionResult NearField(const std::string& field, double expected) {
  if (field.empty()) return ::testing::AssertionFailure() << "empty where " << expected;
  const double value = std::stod(field);
  if (std::fabs(value - expected) <= 1e-9 * std::fabs(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << field << " differs from " << expected;
}

// The z test starred three cells of the six example charts (Apollon in
// Libra, Admetos in Taurus, Vulkanus in Cancer: 4 of 6 each); their exact
// p is 6.3e-4, times 228 = 0.1437 (R's binom.test, in
// src/count/inference_reference.R), and no cell is starred now.
TEST_F(CountTest, TheExactTestStarsNoCellOfTheExampleCharts) {
  PutExamples();
  const Outcome text = Direct({"count", "a.dat"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::size_t grid = text.out.find("\nobserved / expected (");
  const std::size_t tests = text.out.find("\nchi-square test per planet");
  ASSERT_NE(grid, std::string::npos);
  ASSERT_NE(tests, std::string::npos);
  // The grid under its title line, which explains the star.
  const std::size_t body = text.out.find('\n', grid + 1);
  EXPECT_EQ(text.out.substr(body, tests - body).find('*'), std::string::npos)
      << "a cell is starred:\n"
      << text.out.substr(grid, tests - grid);
  EXPECT_NE(
      text.out.find("\nApollon    0.00  0.00  0.00  0.00  2.00  2.00  8.00  0.00  0.00  0.00  "
                    "0.00  0.00\n"),
      std::string::npos);
  const Outcome csv = Direct({"count", "--format", "csv", "a.dat"});
  ASSERT_EQ(csv.status, 0);
  for (const auto& [planet, sign] : std::vector<std::pair<std::string, std::string>>{
           {"Apollon", "Libra"}, {"Admetos", "Taurus"}, {"Vulkanus", "Cancer"}}) {
    SCOPED_TRACE(planet);
    auto row = CsvRow(csv.out, planet, sign);
    EXPECT_EQ(row["observed"], "4");
    EXPECT_LT(std::stod(row["p_bonferroni"]), 0.05);  // the z test's, as it was
    EXPECT_TRUE(NearField(row["p_exact"], 0.0006302779921124825));
    EXPECT_TRUE(NearField(row["p_exact_bonferroni"], 0.143703382201646));
  }
  // In JSON every sign's verdict is false (the planets' tests keep theirs).
  const Outcome json = Direct({"count", "--format", "json", "a.dat"});
  std::istringstream json_lines(json.out);
  std::string line;
  int signs = 0;
  while (std::getline(json_lines, line)) {
    if (!line.starts_with("      {\"sign\": ")) continue;
    ++signs;
    EXPECT_NE(line.find(", \"significant\": false}"), std::string::npos) << line;
  }
  EXPECT_EQ(signs, 228);
  // The heatmap has no outline but the legend's.
  const Outcome svg = Direct({"count", "--format", "svg", "a.dat"});
  std::size_t outlines = 0;
  for (std::size_t at = svg.out.find("stroke=\"#111111\" stroke-width=\"4\"");
       at != std::string::npos;
       at = svg.out.find("stroke=\"#111111\" stroke-width=\"4\"", at + 1)) {
    ++outlines;
  }
  EXPECT_EQ(outlines, 1u);
}

// One record with the Sun in Aries: the z test's Bonferroni p is 0.0109
// and starred it; the exact one is 1 (inference_reference.R).
TEST_F(CountTest, OneRecordIsNotSignificant) {
  Put("one.dat", "Name=One\nSun= 5Ari 0 \nEnd\n");
  const Outcome text = Direct({"count", "one.dat"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("\nSun        12.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   "
                          "0.00   0.00   0.00   0.00\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("over 12 exact tests or Holm's over 1 chi-square test\n"),
            std::string::npos);
  auto row = CsvRow(Direct({"count", "--format", "csv", "one.dat"}).out, "Sun", "Aries");
  EXPECT_TRUE(NearField(row["p_bonferroni"], 0.010933426525844555));
  EXPECT_TRUE(NearField(row["p_exact"], 0.083333333333333329));
  EXPECT_EQ(row["p_exact_bonferroni"], "1");
  EXPECT_EQ(row["percent_high"], "100");
  const Outcome svg = Direct({"count", "--format", "svg", "one.dat"});
  EXPECT_EQ(svg.out.find("stroke=\"#111111\" stroke-width=\"4\""),
            svg.out.rfind("stroke=\"#111111\" stroke-width=\"4\""));  // the legend's alone
}

// The days the Sun spends in each sign, as weights, and the Moon with
// Pisces of weight 0.
std::string DaysFile(std::string_view level_column = "sign") {
  const double days[12] = {30.6, 30.9, 31.5, 31.4, 31.0, 30.5, 29.9, 29.5, 29.4, 29.5, 29.6, 30.2};
  std::string text = "planet," + std::string(level_column) + ",proportion\n";
  for (int s = 0; s < 12; ++s) {
    char line[64];
    std::snprintf(line, sizeof line, "Sun,%s,%.1f\n",
                  std::string(chart::SignNameTable[static_cast<std::size_t>(s)]).c_str(), days[s]);
    text += line;
  }
  for (int s = 0; s < 12; ++s) {
    text += "Moon," + std::string(chart::SignNameTable[static_cast<std::size_t>(s)]) +
            (s == 11 ? ",0\n" : ",1\n");
  }
  return text;
}

TEST_F(CountTest, GivenProportionsAgainstR) {
  // 120 Suns of SkewedSun, and one person with the Moon in Pisces.
  Put("sun.dat", SkewedSun() + "Name=M\nMoon=10Pis 0 \nEnd\n");
  Put("days.csv", DaysFile());
  const Outcome csv = Direct({"count", "--expected", "days.csv", "--format", "csv", "sun.dat"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The Moon has its person where the file says no one can be: not tested.
  EXPECT_EQ(csv.err,
            "skyl: days.csv: warning: Moon not tested: a position in a sign of proportion 0\n");
  // R (inference_reference.R): chisq.test(sun, p = days), binom.test,
  // prop.test's interval over the share, p.adjust "BH" over the 12.
  auto aries = CsvRow(csv.out, "Sun", "Aries");
  EXPECT_TRUE(NearField(aries["planet_chi2"], 46.363898750310511));
  EXPECT_EQ(aries["planet_df"], "11");
  EXPECT_TRUE(NearField(aries["planet_p"], 2.7880261030157956e-06));
  EXPECT_TRUE(NearField(aries["planet_cohen_w"], 0.62158331937018252));
  EXPECT_EQ(aries["planet_cramer_v"], "");
  EXPECT_TRUE(NearField(aries["expected"], 120 * 30.6 / 364));
  const std::pair<const char*, double> aries_values[] = {
      {"percent_low", 18.109821656809569}, {"percent_high", 33.441136664125615},
      {"ratio_low", 2.1542402232283275},   {"ratio_high", 3.9779652763861839},
      {"p_exact", 4.661116918157264e-08},  {"p_exact_bonferroni", 5.5933403017887163e-07},
      {"p_bh", 5.5933403017887163e-07},
  };
  for (const auto& [column, value] : aries_values)
    EXPECT_TRUE(NearField(aries[column], value)) << column;
  auto taurus = CsvRow(csv.out, "Sun", "Taurus");
  EXPECT_TRUE(NearField(taurus["p_exact"], 0.013144513544467797));
  EXPECT_TRUE(NearField(taurus["p_exact_bonferroni"], 0.15773416253361355));
  EXPECT_TRUE(NearField(taurus["p_bh"], 0.078867081266806777));
  auto moon = CsvRow(csv.out, "Moon", "Pisces");
  EXPECT_EQ(moon["expected"], "0");
  EXPECT_EQ(moon["ratio"], "");
  EXPECT_EQ(moon["z"], "");
  EXPECT_EQ(moon["p_exact"], "");
  EXPECT_EQ(moon["planet_chi2"], "");
  EXPECT_EQ(moon["percent"], "100");
  // Mercury is not listed: counts alone.
  auto mercury = CsvRow(csv.out, "Mercury", "Aries");
  EXPECT_EQ(mercury["expected"], "");
  // At 0.99 the interval widens and the tests stay.
  auto wider = CsvRow(
      Direct({"count", "--expected=days.csv", "--confidence=0.99", "--format=csv", "sun.dat"}).out,
      "Sun", "Aries");
  EXPECT_TRUE(NearField(wider["percent_low"], 16.312134332967986));
  EXPECT_TRUE(NearField(wider["percent_high"], 36.307560861290064));
  EXPECT_EQ(wider["p_exact"], aries["p_exact"]);

  const Outcome text = Direct({"count", "--expected", "days.csv", "sun.dat"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("\nbaseline: given proportions from days.csv, E = N x P_ps\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("\nMoon       not tested: a position in a sign of proportion 0\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("\nMercury    not tested: no known position\n"), std::string::npos);
  const Outcome json = Direct({"count", "--expected", "days.csv", "--format", "json", "sun.dat"});
  EXPECT_NE(json.out.find("\n  \"baseline\": \"given\",\n  \"baseline_note\": \"given proportions "
                          "from days.csv, E = N x P_ps\",\n  \"expected_file\": \"days.csv\",\n"),
            std::string::npos);
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  ASSERT_EQ(Direct({"count", "--expected", "days.csv", "-o", "map.svg", "sun.dat"}).status, 0);
  EXPECT_EQ(SvgText("map.svg", 3),
            "Baseline: given proportions from days.csv; E = N \xC3\x97 P_ps\n");
}

TEST_F(CountTest, GivenProportionsByElement) {
  // Fire holds Aries, Leo and Sagittarius: 30 + 9 + 9 of the 120 Suns.
  Put("sun.dat", SkewedSun());
  Put("elements.csv",
      "planet,element,proportion\nSun,Fire,1\nSun,Earth,1\nSun,Air,1\nSun,Water,1\n");
  const Outcome run = Direct(
      {"count", "--by", "element", "--expected", "elements.csv", "--format", "csv", "sun.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The uniform test over again: the same bytes in every column.
  const Outcome uniform = Direct({"count", "--by", "element", "--format", "csv", "sun.dat"});
  const auto given_rows = SplitCsv(run.out);
  const auto uniform_rows = SplitCsv(uniform.out);
  ASSERT_EQ(given_rows.size(), uniform_rows.size());
  for (int l = 0; l < 4; ++l) EXPECT_EQ(given_rows[1 + l], uniform_rows[1 + l]) << l;
  // A file of signs does not serve --by element.
  Put("days.csv", DaysFile());
  const Outcome wrong = Direct({"count", "--by", "element", "--expected", "days.csv", "sun.dat"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "skyl: days.csv:1: expected the header \"planet,element,proportion\"\n");
}

// Every way that the file of --expected fails: status 1, the message, and
// the output file as it was.
TEST_F(CountTest, ExpectedFileErrors) {
  Put("sun.dat", SkewedSun());
  const std::string header = "planet,sign,proportion\n";
  std::string all_suns;
  for (const std::string_view sign : chart::SignNameTable) {
    all_suns += "Sun," + std::string(sign) + ",1\n";
  }
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "skyl: p.csv:1: empty file, expected the header \"planet,sign,proportion\"\n"},
      {"planet,level,proportion\n",
       "skyl: p.csv:1: expected the header \"planet,sign,proportion\"\n"},
      {header, "skyl: p.csv:1: no rows after the header\n"},
      {header + "Sun,Aries\n", "skyl: p.csv:2: expected 3 fields, found 2\n"},
      {header + "Sol,Aries,1\n", "skyl: p.csv:2: unknown planet \"Sol\"\n"},
      {header + "Sun,Ophiuchus,1\n", "skyl: p.csv:2: unknown sign \"Ophiuchus\"\n"},
      {header + "Sun,Aries,1,5\n", "skyl: p.csv:2: expected 3 fields, found 4\n"},
      {header + "Sun,Aries,one\n", "skyl: p.csv:2: proportion \"one\" is not a number\n"},
      {header + "Sun,Aries,-1\n", "skyl: p.csv:2: proportion \"-1\" is negative\n"},
      {header + "Sun,Aries,\"1\n", "skyl: p.csv:2: unterminated quoted field\n"},
      {header + "Sun,\"Aries\"x,1\n", "skyl: p.csv:2: text after a closing quote\n"},
      {header + "Sun,Aries,1e999\n", "skyl: p.csv:2: proportion \"1e999\" is out of range\n"},
      {header +
           [] {
             std::string rows = "Sun,Aries,1e-300\n";
             for (const std::string_view sign : chart::SignNameTable) {
               if (sign != "Aries") rows += "Sun," + std::string(sign) + ",1e300\n";
             }
             return rows;
           }(),
       "skyl: p.csv:2: proportion of Sun in Aries too small beside the others\n"},
      {header + all_suns + "Sun,Leo,2\n",
       "skyl: p.csv:14: Sun in Leo given twice (first on line 6)\n"},
      {header + "Sun,Aries,1\n", "skyl: p.csv:2: no row for Sun in Taurus\n"},
      {header +
           [] {
             std::string zeros;
             for (const std::string_view sign : chart::SignNameTable) {
               zeros += "Sun," + std::string(sign) + ",0\n";
             }
             return zeros;
           }(),
       "skyl: p.csv:13: the proportions of Sun sum to 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Put("p.csv", c.text);
    Put("out.csv", "as it was\n");
    const Outcome run = Direct({"count", "--expected", "p.csv", "-o", "out.csv", "sun.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.csv"), "as it was\n");
  }
  // A file that cannot be read.
  Put("out.csv", "as it was\n");
  MakeDirectory("dir.csv");
  const struct {
    std::string file;
    std::string message;
  } unreadable[] = {
      {"missing.csv", "skyl: missing.csv: No such file or directory\n"},
      {"dir.csv", "skyl: dir.csv: Is a directory\n"},
  };
  for (const auto& c : unreadable) {
    const Outcome run = Direct({"count", "--expected", c.file, "-o", "out.csv", "sun.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(File("out.csv"), "as it was\n");
  }
}

TEST_F(CountTest, InferenceUsageErrors) {
  Put("sun.dat", SkewedSun());
  Put("days.csv", DaysFile());
  const std::string simulate = " (valid: a whole number from 1 to 1000000000)";
  const std::string seed = " (valid: a whole number from 0 to 18446744073709551615)";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--simulate", "0"}, "invalid argument '0' for '--simulate'" + simulate},
      {{"--simulate", "1.5"}, "invalid argument '1.5' for '--simulate'" + simulate},
      {{"--simulate", "+5"}, "invalid argument '+5' for '--simulate'" + simulate},
      {{"--simulate", "1e4"}, "invalid argument '1e4' for '--simulate'" + simulate},
      {{"--simulate", "1000000001"}, "invalid argument '1000000001' for '--simulate'" + simulate},
      {{"--simulate", "100", "--seed", "-1"}, "invalid argument '-1' for '--seed'" + seed},
      {{"--simulate", "100", "--seed", "18446744073709551616"},
       "invalid argument '18446744073709551616' for '--seed'" + seed},
      {{"--seed", "5"}, "option '--seed' requires '--simulate'"},
      {{"--expected", "days.csv", "--control", "sun.dat"},
       "options '--expected' and '--control' cannot be used together"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("sun.dat");
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl count --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  // Values at the edges are taken.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--confidence", ".5"},
                                             {"--confidence", "9.99e-1"},
                                             {"--simulate", "1", "--seed", "18446744073709551615"},
                                             {"--simulate", "0001", "--seed", "0"},
                                             {"--sim", "3", "--see", "2"}}) {
    std::vector<std::string> full = {"count", "--format", "json"};
    full.insert(full.end(), args.begin(), args.end());
    full.push_back("sun.dat");
    const Outcome run = Direct(full);
    EXPECT_EQ(run.status, 0) << args[0] << " " << args[1] << ": " << run.err;
  }
  const Outcome seeded = Direct({"count", "--format", "json", "--simulate", "1", "--seed",
                                 "18446744073709551615", "sun.dat"});
  EXPECT_NE(seeded.out.find("\n  \"simulations\": 1,\n  \"seed\": 18446744073709551615,\n"),
            std::string::npos);
}

TEST_F(CountTest, HelpTellsTheInferenceOptions) {
  const Outcome run = In({"count", "--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* part :
       {"\n  --confidence LEVEL the level of the intervals, between 0 and 1 (default 0.95)\n",
        "\n  --expected FILE    expected counts from the proportions in FILE, a CSV file\n",
        "\n  --simulate B       add a Monte Carlo p of each chi-square test, from B (1 to\n",
        "\n  --seed S           the seed of the simulations, a whole number (default 1)\n",
        " No continuity correction is applied. ",
        "\nalpha = 0.05: a planet after Holm, a sign by its exact test after Bonferroni.\n"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 79u) << line;
}

// The same bytes on 1, 2 and 16 threads and on every run, with simulations,
// uniform and against a control, in every format.
TEST_F(CountTest, InferenceIsTheSameOnAnyNumberOfThreadsAndEveryRun) {
  // Person i: the Sun in sign i % 12 + 1 at degree i % 30, the Moon in sign
  // (i * 7) % 12 + 1; the control every other person of another sample.
  std::string group;
  std::string control;
  static const char* const kAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                         "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
  for (int i = 0; i < 20000; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "Name=P%d\nSun=%2d%s 7 \nMoon= 3%s 0 \nEnd\n", i, i % 30,
                  kAbbrevs[(i * i) % 12], kAbbrevs[(i * 7) % 12]);
    group += line;
    if (i % 2 == 0) {
      std::snprintf(line, sizeof line, "Name=C%d\nSun=%2d%s 7 \nEnd\n", i, i % 30,
                    kAbbrevs[(i / 3) % 12]);
      control += line;
    }
  }
  Put("group.dat", group);
  Put("control.dat", control);
  const std::vector<std::vector<std::string>> runs = {
      {"count", "--simulate", "3000", "--seed", "42", "--format", "csv", "group.dat"},
      {"count", "--simulate", "3000", "--format", "json", "--control", "control.dat", "group.dat"},
      {"count", "--simulate", "700", "--by", "decan", "group.dat"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[5]);
    std::string first;
    for (const std::string threads : {"1", "2", "16", "1", "16"}) {
      testing::RunOptions options{.cwd = dir_.path().string()};
      options.env = {"SKYL_THREADS=" + threads};
      const Outcome run = testing::Run(SKYL_BINARY, args, options);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      if (first.empty()) {
        first = run.out;
        continue;
      }
      EXPECT_TRUE(run.out == first) << "SKYL_THREADS=" << threads << " differs";
    }
    // The simulations are there.
    EXPECT_NE(first.find(args[5] == "json" ? "\"p_mc\": 0" : "p_mc"), std::string::npos);
  }
}

}  // namespace
}  // namespace skyl::driver
