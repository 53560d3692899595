// End-to-end tests of what skyl count alone does: the built program run in a
// temporary directory, its counts compared with the groups of write's
// report, its duplicates and overlap, and its formats read by other tools.
// What it shares with export is tested in data_commands_test.cc.
#include <unistd.h>

#include <array>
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
#include "driver/end_to_end_test_util.h"
#include "export/heatmap.h"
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

std::vector<std::vector<std::string>> CsvRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back().push_back(c);
      }
    }
    rows.push_back(fields);
  }
  return rows;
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
  const auto rows = CsvRows(count.out);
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

TEST_F(CountTest, DuplicatesAndOverlapAreTold) {
  PutExamples();
  Put("c.ctl", kControl);
  const Outcome plain = Direct({"count", "b.dat", "a.dat", "--control", "c.ctl"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(plain.out.starts_with(
      "group:    b.dat a.dat\n"
      "          10 records in 2 files; 1 duplicate, counted; 1 also in the control\n"
      "control:  c.ctl\n"
      "          2 records in 1 file; 0 duplicates\n"
      "baseline: control, E = N x C_ps / C_p\n"))
      << plain.out;
  // Left out: Anna's Sun and Moon count once.
  const Outcome unique =
      Direct({"count", "--unique", "--format=json", "b.dat", "a.dat", "--control=c.ctl"});
  ASSERT_EQ(unique.status, 0) << unique.err;
  EXPECT_NE(unique.out.find("\"group\": {\"patterns\": [\"b.dat\", \"a.dat\"], \"files\": "
                            "[\"b.dat\", \"a.dat\"], \"records\": 10, \"duplicates\": 1, "
                            "\"counted\": 9, \"overlap\": 1},\n"),
            std::string::npos)
      << unique.out;
  EXPECT_NE(unique.out.find("\"unique\": true,\n"), std::string::npos);
  const auto with = CsvRows(Direct({"count", "--format", "csv", "b.dat"}).out);
  const auto without = CsvRows(Direct({"count", "--format", "csv", "--unique", "b.dat"}).out);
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
  const Outcome group = Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][2])' map.svg");
  ASSERT_EQ(group.status, 0) << group.err;
  EXPECT_EQ(group.out, "Group: sun<&'\">.dat: 120 records in 1 file\n");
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
  const Outcome text = Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][2])' map.svg");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "Group: g\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.dat: 120 records in 1 file; "
            "120 also in the control\n");
  const Outcome baseline = Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][3])' map.svg");
  ASSERT_EQ(baseline.status, 0) << baseline.err;
  EXPECT_EQ(baseline.out,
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

// The --format entry of the help is made from the list of formats.
TEST_F(CountTest, HelpListsTheFormatsAndTheirExtensions) {
  const Outcome run = Direct({"count", "--help"});
  EXPECT_NE(run.out.find(
                "\n  --format FORMAT    text (the default), csv, json or svg (a heatmap); with -o\n"
                "                     and no --format, an extension .csv, .json or .svg picks it\n"
                "  -o, --output FILE  "),
            std::string::npos)
      << run.out;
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
    EXPECT_EQ(run.err, "");
    const auto rows = CsvRows(run.out);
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
  const auto rows = CsvRows(Direct({"count", "--by=element", "--format=csv", "hand.dat"}).out);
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
        const auto rows = CsvRows(run.out);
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

// The text of the n-th text element of the SVG map.svg, as an XML reader
// gives it back.
std::string TextElement(SkylTest& test, int n) {
  const Outcome text = test.Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][" +
                                  std::to_string(n) + "])' map.svg");
  EXPECT_EQ(text.status, 0) << text.err;
  return text.out;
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
  EXPECT_EQ(TextElement(*this, 1),
            "Planets in decans: observed count O against expected count E\n");
  EXPECT_EQ(TextElement(*this, 3),
            "Baseline: uniform, E = N/36 per decan (a weak one: planets do not cross the signs "
            "evenly)\n");
  const Outcome cells = Shell(
      "xmllint --xpath 'count(//*[local-name()=\"rect\"][@width=\"26\"][@height=\"30\"])' "
      "map.svg");
  EXPECT_EQ(cells.out, "684\n");

  const Outcome rendered = Shell(
      "rsvg-convert -w 1188 -h 840 -f png -o map.png map.svg && pngtopnm map.png > map.ppm "
      "2>/dev/null");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const testing::Image image = testing::ReadPpm(File("map.ppm"));
  ASSERT_EQ(image.width, exporting::kHeatmapWidth);
  const auto fill = [&](int planet, int level) {
    const exporting::Box box = exporting::HeatmapCellBox(planet, level, 36);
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
    EXPECT_EQ(TextElement(*this, 3), c.baseline);
  }
}

}  // namespace
}  // namespace skyl::driver
