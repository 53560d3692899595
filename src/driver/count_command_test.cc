// End-to-end tests of what skyl count alone does: the built program run in a
// temporary directory, its counts compared with the groups of write's
// report, what --unique leaves out of its counts, its statistics and its
// formats read by other tools. What it shares with the other data commands
// is tested in data_commands_test.cc.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "chart/sign_groups.h"
#include "count/heatmap.h"
#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/rendered_image.h"
#include "testing/sanitizers.h"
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

// An unknown name fails the test but returns 0, a valid index, so that the caller can go on
// without reading outside its grid. The counts of entry 0 mean nothing after that.
int IndexOf(std::span<const std::string_view> table, std::string_view name) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == name) return static_cast<int>(i);
  }
  ADD_FAILURE() << "unknown name " << name;
  return 0;
}

// The number of people under each "  Planet in Sign" heading of a report.
Grid ReportGroups(const std::string& report) {
  // The indent tells the lines apart: two spaces and " in " make a heading, three or more a person
  // under it, and anything else ends the group. For "  Sun in Aries" the " in " is found at 5, so
  // the planet is the 3 characters from 2 and the sign begins at 9.
  Grid groups{};
  std::istringstream lines(report);
  std::string line;
  long* group = nullptr;
  while (std::getline(lines, line)) {
    const std::size_t in = line.find(" in ");
    if (line.starts_with("  ") && !line.starts_with("   ") && in != std::string::npos) {
      const int p = IndexOf(chart::PlanetNameTable, line.substr(2, in - 2));
      const int s = IndexOf(chart::SignNameTable, line.substr(in + 4));
      // group points into the local grid and says where the next people are counted. It is null
      // outside a group, so indented lines elsewhere in the report are not counted.
      group = &groups[p][s];
    } else if (line.starts_with("   ") && group != nullptr) {
      ++*group;
    } else {
      // Without this reset, indented lines of a later part of the report would be added to the
      // last heading seen.
      group = nullptr;
    }
  }
  return groups;
}

class CountTest : public SkylTest {
 protected:
  // a.dat is read without a warning, so in a test that reads both files the whole of standard
  // error comes from b.dat.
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
  // write lists a duplicate twice, as count counts it with --keep-duplicates.
  const Outcome count = Direct({"count", "--keep-duplicates", "--format", "csv", "*.dat"});
  ASSERT_EQ(count.status, 0) << count.err;
  EXPECT_EQ(count.err, kDamagedWarnings);
  const auto rows = SplitCsv(count.out);
  ASSERT_EQ(rows.size(), 229u);
  long people = 0;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    long known = 0;
    for (int s = 0; s < chart::SignCount; ++s) {
      const std::vector<std::string>& row = rows[1 + 12 * p + s];
      ASSERT_EQ(row.size(), 28u);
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

TEST_F(CountTest, DuplicatesAreLeftOutUnlessKept) {
  PutExamples();
  Put("c.ctl", kControl);
  // The groups as every command tells them (data_commands_test.cc), then
  // count's baseline: by default Anna's second record is left out of the
  // group and Ben, who is in the group, out of the control.
  const Outcome plain = Direct({"count", "b.dat", "a.dat", "--control", "c.ctl"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(plain.out.starts_with(
      "group:    b.dat a.dat\n"
      "          10 records in 2 files; 1 duplicate, left out\n"
      "control:  c.ctl\n"
      "          2 records in 1 file; 0 duplicates; 1 also in the group, left out\n"
      "baseline: control, E = N x C_ps / C_p\n"))
      << plain.out;
  const Outcome kept = Direct(
      {"count", "--keep-duplicates", "--keep-overlap", "b.dat", "a.dat", "--control", "c.ctl"});
  EXPECT_TRUE(kept.out.starts_with(
      "group:    b.dat a.dat\n"
      "          10 records in 2 files; 1 duplicate, counted; 1 also in the control\n"
      "control:  c.ctl\n"
      "          2 records in 1 file; 0 duplicates\n"
      "baseline: control, E = N x C_ps / C_p\n"))
      << kept.out;
  const auto counted =
      SplitCsv(Direct({"count", "--format", "csv", "--keep-duplicates", "b.dat"}).out);
  // --unique names the default.
  for (const auto& args :
       {std::vector<std::string>{"count", "--format", "csv", "b.dat"},
        std::vector<std::string>{"count", "--format", "csv", "--unique", "b.dat"}}) {
    const auto once = SplitCsv(Direct(args).out);
    EXPECT_EQ(once[1][2], "1");  // Sun in Aries: Anna once
    EXPECT_EQ(once[1][3], "2");
  }
  EXPECT_EQ(counted[1][2], "2");  // twice
  EXPECT_EQ(counted[1][3], "3");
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
                            "sys.exit(0 if len(rows) == 229 and len(rows[5]) == 28 else 1)'";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

// 120 people with the Sun in Aries 30 times (E = 10), in Taurus 3 times, in
// Gemini 10 times, and no other planet.
std::string SkewedSun() {
  // The counts add up to 120, so a uniform baseline expects exactly 10 in each sign. Tests that
  // quote 120 records or an expected count rest on this sum.
  const int per_sign[12] = {30, 3, 10, 8, 9, 9, 9, 9, 9, 8, 8, 8};
  std::string text;
  // n runs on through all the signs, giving the names P0 to P119. Each record is therefore
  // different and none can count as a duplicate.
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
  // The name holds all five characters that XML has escapes for. They are legal in a file name,
  // and the pattern's wildcards are not among them.
  const std::string name = "sun<&'\">.dat";
  Put(name, SkewedSun());
  const Outcome run = Direct({"count", "-o", "map.svg", name});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(Shell("xmllint --noout map.svg").status, 0);
  // The text is read back after parsing, so it must equal the raw name. Characters escaped twice,
  // or not at all, would show here or in the xmllint run before.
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
  // The control holds the group's records: kept in it, so that it is tested.
  const Outcome run =
      Direct({"count", "--keep-overlap", "-o", "map.svg", "--control", "c\xEF\xBF\xBF*", group});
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

// The README shows what count prints for the example charts: the text in
// full, the CSV's first rows and the JSON's first lines.
TEST_F(CountTest, TheReadmeShowsWhatTheExamplesGive) {
  testing::RunOptions options;
  options.cwd = SKYL_SOURCE_DIR;
  const std::string readme = testing::ReadFile(SKYL_SOURCE_DIR "/README.md");
  const auto first_lines = [&](const std::vector<std::string>& args, int lines) {
    const Outcome run = testing::Run(SKYL_BINARY, args, options);
    EXPECT_EQ(run.status, 0) << run.err;
    std::size_t end = 0;
    for (int i = 0; i < lines && end != std::string::npos; ++i) end = run.out.find('\n', end) + 1;
    return lines == 0 ? run.out : run.out.substr(0, end);
  };
  const std::string text = first_lines({"count", "testdata/examples.dat"}, 0);
  EXPECT_NE(readme.find("\n```\n" + text + "```\n"), std::string::npos) << text;
  const std::string csv = first_lines({"count", "--format", "csv", "testdata/examples.dat"}, 4);
  EXPECT_NE(readme.find("\n```\n" + csv + "...\n```\n"), std::string::npos) << csv;
  const std::string json = first_lines({"count", "--format", "json", "testdata/examples.dat"}, 21);
  EXPECT_NE(readme.find("\n```\n" + json + "...\n```\n"), std::string::npos) << json;
}

// The README shows this picture of the examples: it stays as it is.
TEST_F(CountTest, TheExamplesGiveThePictureInTheDocumentation) {
  testing::RunOptions options;
  // The picture contains the pattern as typed, so the command must run from the source directory
  // with the relative name, or the bytes could not match.
  options.cwd = SKYL_SOURCE_DIR;
  const Outcome run =
      testing::Run(SKYL_BINARY, {"count", "--format", "svg", "testdata/examples.dat"}, options);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Compared byte for byte: a change to the heatmap that alters its output needs the picture in
  // doc replaced along with it.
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
  // Starts at row 1 to leave out the header. Two rows for the same planet and level would fall
  // into one cell, so a caller that checks the number of cells also checks that no pair is
  // repeated.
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
  ASSERT_EQ(rows[1].size(), 28u);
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
      if (!unique) args.push_back("--keep-duplicates");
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

// Naming the default grouping must change nothing, so both runs are compared whole, standard error
// included. The control is there to bring the homogeneity tests and their columns into the
// comparison as well.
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
  // The name of the grouping reaches three places: the CSV's second column, the plural key of the
  // JSON list and the singular key in each of its entries. The plurals are not all made by adding
  // an s, as "modalities" and "polarities" show.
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
    // The ending .json selects the format, and the report is then read from the file.
    const Outcome json = Direct({"count", "--by", c.by, "-o", "x.json", "a.dat"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(File("x.json").find(c.json), std::string::npos);
    // Both files are counted here, so the width limit also covers a heading with two file names
    // and a duplicate. By decan it holds for 36 levels.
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
      {{"--by", "houses", "a.dat"},
       "invalid argument 'houses' for '--by' (valid: sign, element, modality, polarity, decan, "
       "house, angularity, sector, sector18, sector12, key-sectors)"},
      {{"--by=", "a.dat"},
       "invalid argument '' for '--by' (valid: sign, element, modality, polarity, decan, house, "
       "angularity, sector, sector18, sector12, key-sectors)"},
      {{"a.dat", "--by"}, "option '--by' requires an argument"},
      // Checked before the operands, as --format is.
      {{"--by", "decans"},
       "invalid argument 'decans' for '--by' (valid: sign, element, modality, polarity, decan, "
       "house, angularity, sector, sector18, sector12, key-sectors)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl count --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  // A grouping's name is taken in any case, as the conditions and crosstab
  // take it.
  const Outcome lower = Direct({"count", "--by", "element", "a.dat"});
  ASSERT_EQ(lower.status, 0) << lower.err;
  for (const std::string name : {"Element", "ELEMENT"}) {
    const Outcome run = Direct({"count", "--by", name, "a.dat"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, lower.out) << name;
  }
}

TEST_F(CountTest, HelpTellsEveryGroupingThatByTakes) {
  const Outcome run = In({"count", "--help"});
  EXPECT_EQ(run.status, 0);
  const std::size_t entry = run.out.find("\n  --by GROUPING ");
  ASSERT_NE(entry, std::string::npos) << run.out;
  std::string words = run.out.substr(entry, run.out.find("\n  --", entry + 1) - entry);
  std::replace(words.begin(), words.end(), '\n', ' ');
  for (const std::string_view name : chart::GroupingNameTable) {
    // The name as a word of its own: "sector" is not found in "sector18".
    const std::regex word("[ (]" + std::string(name) + "[ ,)]");
    EXPECT_TRUE(std::regex_search(words, word)) << name << words;
  }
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
            "Baseline: uniform, E = N/36 per decan; no cell is marked: compare with --control or "
            "--expected\n");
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
       "Baseline: uniform, E = N/4 per element; no cell is marked: compare with --control or "
       "--expected\n"},
      {{"--by=polarity", "--uniform"},
       "Baseline: uniform, E = N/2 per polarity; --uniform marks (valid only where planets cross "
       "the signs evenly)\n"},
      {{"--by", "modality", "--control", "sun.dat", "--keep-overlap"},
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
  // The control keeps its records that are in the group too, so that both
  // lines and the colours have something to show.
  const Outcome run = Direct({"count", "--where", "Sun in Aries, Taurus, Gemini", "--control",
                              "sun.dat", "--control-where", "not Sun in Taurus", "--keep-overlap",
                              "--color-range", "2", "-o", "map.svg", "sun.dat"});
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
  // A row that is not found gives an empty map. Reading a column of it with [] then gives an empty
  // string, which NearField reports as a failure with the value it expected.
  const auto rows = SplitCsv(csv);
  std::map<std::string, std::string> fields;
  if (rows.empty()) return fields;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // The number of fields is checked first, so that a short row is passed over before its planet
    // and level are read.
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
  // The tolerance scales with the expected value, so p values of 1e-8 are held to as many digits
  // as percents. An expected 0 would admit 0 alone.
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
  // The grid is cut out between the titles of two sections. Both must be found before the text is
  // cut, as npos would give a meaningless range.
  const std::size_t grid = text.out.find("\nobserved / expected (");
  const std::size_t tests = text.out.find("\nchi-square test per planet");
  ASSERT_NE(grid, std::string::npos);
  ASSERT_NE(tests, std::string::npos);
  // The grid under its title line, which explains the star.
  const std::size_t body = text.out.find('\n', grid + 1);
  EXPECT_EQ(text.out.substr(body, tests - body).find('*'), std::string::npos)
      << "a cell is starred:\n"
      << text.out.substr(grid, tests - grid);
  // Each sign expects 6/12 = 0.5 of the six people, so the 4 in Libra give 8.00 and a single
  // person gives 2.00.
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
    // The z test would still call the cell significant. That is the point of the example: the
    // verdict follows the exact test and not this column.
    EXPECT_LT(std::stod(row["p_bonferroni"]), 0.05);  // the z test's, as it was
    // By hand: with p = 1/12 and 6 people, 4 or more have the probability (15 x 121 + 6 x 11 + 1)
    // / 12^6 = 1882 / 2985984 = 0.00063028. Times the 228 signs tested, that is 0.1437.
    EXPECT_TRUE(NearField(row["p_exact"], 0.0006302779921124825));
    EXPECT_TRUE(NearField(row["p_exact_bonferroni"], 0.143703382201646));
  }
  // In JSON every sign's verdict is false (the planets' tests keep theirs).
  const Outcome json = Direct({"count", "--format", "json", "a.dat"});
  std::istringstream json_lines(json.out);
  std::string line;
  int signs = 0;
  while (std::getline(json_lines, line)) {
    // Each sign stands on a line of its own with this indent. The planets' tests are written
    // elsewhere, so their verdicts are not looked at.
    if (!line.starts_with("      {\"sign\": ")) continue;
    ++signs;
    EXPECT_NE(line.find(", \"significant\": false}"), std::string::npos) << line;
  }
  // Without this count the loop would pass when no line matched at all. 19 x 12 = 228.
  EXPECT_EQ(signs, 228);
  // The heatmap has no outline but the legend's.
  const Outcome svg = Direct({"count", "--format", "svg", "a.dat"});
  // Counts the outlines by their exact attributes, going on from one character past each match. A
  // significant cell would add to the legend's one.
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
  // E is 1/12 for one person, so the cell with the person has O/E 12.00 and the others 0.00.
  EXPECT_NE(text.out.find("\nSun        12.00   0.00   0.00   0.00   0.00   0.00   0.00   0.00   "
                          "0.00   0.00   0.00   0.00\n"),
            std::string::npos)
      << text.out;
  // Only the Sun has a position, so the corrections go over its 12 signs and one planet, not over
  // all 228.
  EXPECT_NE(text.out.find("over 12 exact tests or Holm's over 1 chi-square test\n"),
            std::string::npos);
  auto row = CsvRow(Direct({"count", "--format", "csv", "one.dat"}).out, "Sun", "Aries");
  // z is sqrt(11) = 3.317, whose two-sided p of about 0.00091 times 12 gives 0.0109. The exact p
  // is the plain 1/12, and times 12 it is 1.
  EXPECT_TRUE(NearField(row["p_bonferroni"], 0.010933426525844555));
  EXPECT_TRUE(NearField(row["p_exact"], 0.083333333333333329));
  EXPECT_EQ(row["p_exact_bonferroni"], "1");
  // One person of one is 100 percent, and Wilson's interval has its upper end there too.
  EXPECT_EQ(row["percent_high"], "100");
  // Equal first and last places mean that the outline does not occur twice.
  const Outcome svg = Direct({"count", "--format", "svg", "one.dat"});
  EXPECT_EQ(svg.out.find("stroke=\"#111111\" stroke-width=\"4\""),
            svg.out.rfind("stroke=\"#111111\" stroke-width=\"4\""));  // the legend's alone
}

// The days the Sun spends in each sign, as weights, and the Moon with
// Pisces of weight 0.
std::string DaysFile(std::string_view level_column = "sign") {
  // The weights add up to 364, not to 1: the program divides by the sum of each planet's rows. The
  // Sun's share in Aries is 30.6 / 364 = 0.0841.
  const double days[12] = {30.6, 30.9, 31.5, 31.4, 31.0, 30.5, 29.9, 29.5, 29.4, 29.5, 29.6, 30.2};
  std::string text = "planet," + std::string(level_column) + ",proportion\n";
  for (int s = 0; s < 12; ++s) {
    char line[64];
    std::snprintf(line, sizeof line, "Sun,%s,%.1f\n",
                  std::string(chart::SignNameTable[static_cast<std::size_t>(s)]).c_str(), days[s]);
    text += line;
  }
  // Eleven signs weigh 1 and Pisces, at s == 11, weighs 0, which says that the Moon cannot be
  // there. A datafile with the Moon in Pisces then meets the case of an impossible position.
  for (int s = 0; s < 12; ++s) {
    text += "Moon," + std::string(chart::SignNameTable[static_cast<std::size_t>(s)]) +
            (s == 11 ? ",0\n" : ",1\n");
  }
  return text;
}

// Covers the three fates of a planet under --expected: the Sun is listed and tested, the Moon is
// listed but stands where its proportion is 0, and Mercury is not listed.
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
  // The 11 degrees of freedom are those of 12 signs, as the proportions are given and not
  // estimated from the data.
  EXPECT_TRUE(NearField(aries["planet_chi2"], 46.363898750310511));
  EXPECT_EQ(aries["planet_df"], "11");
  EXPECT_TRUE(NearField(aries["planet_p"], 2.7880261030157956e-06));
  EXPECT_TRUE(NearField(aries["planet_cohen_w"], 0.62158331937018252));
  // The two effect sizes exclude each other: Cramer's V belongs to a control, so its column stays
  // empty and Cohen's w is filled.
  EXPECT_EQ(aries["planet_cramer_v"], "");
  EXPECT_TRUE(NearField(aries["expected"], 120 * 30.6 / 364));
  // The corrections go over the Sun's 12 signs, as no other planet is tested. Aries has the
  // smallest p, and at rank 1 both corrections multiply it by 12, so the two columns agree.
  const std::pair<const char*, double> aries_values[] = {
      {"percent_low", 18.109821656809569}, {"percent_high", 33.441136664125615},
      {"ratio_low", 2.1542402232283275},   {"ratio_high", 3.9779652763861839},
      {"p_exact", 4.661116918157264e-08},  {"p_exact_bonferroni", 5.5933403017887163e-07},
      {"p_bh", 5.5933403017887163e-07},
  };
  for (const auto& [column, value] : aries_values)
    EXPECT_TRUE(NearField(aries[column], value)) << column;
  auto taurus = CsvRow(csv.out, "Sun", "Taurus");
  // Here the corrections part. Bonferroni's is 0.0131445 x 12 = 0.1577, and Benjamini-Hochberg's
  // at rank 2 is 0.0131445 x 12 / 2 = 0.0789.
  EXPECT_TRUE(NearField(taurus["p_exact"], 0.013144513544467797));
  EXPECT_TRUE(NearField(taurus["p_exact_bonferroni"], 0.15773416253361355));
  EXPECT_TRUE(NearField(taurus["p_bh"], 0.078867081266806777));
  auto moon = CsvRow(csv.out, "Moon", "Pisces");
  // With E = 0 the ratio and z would divide by 0, so their fields stay empty, and the planet's
  // chi-square goes with them. The percent needs no baseline and is still given.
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
  // From 18.11 to 33.44 at the default 0.95, the interval becomes 16.31 to 36.31. The exact p is
  // then compared as text, since the level must not touch the tests at all.
  EXPECT_TRUE(NearField(wider["percent_low"], 16.312134332967986));
  EXPECT_TRUE(NearField(wider["percent_high"], 36.307560861290064));
  EXPECT_EQ(wider["p_exact"], aries["p_exact"]);

  const Outcome text = Direct({"count", "--expected", "days.csv", "sun.dat"});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("\nbaseline: given proportions from days.csv, E = N x P_ps\n"),
            std::string::npos)
      << text.out;
  // The text report gives a reason for each planet left out. Mercury's is not a warning on
  // standard error, where the Moon's line stands alone.
  EXPECT_NE(text.out.find("\nMoon       not tested: a position in a sign of proportion 0\n"),
            std::string::npos);
  EXPECT_NE(text.out.find("\nMercury    not tested: no known position\n"), std::string::npos);
  const Outcome json = Direct({"count", "--expected", "days.csv", "--format", "json", "sun.dat"});
  EXPECT_NE(json.out.find("\n  \"baseline\": \"given\",\n  \"baseline_note\": \"given proportions "
                          "from days.csv, E = N x P_ps\",\n  \"expected_file\": \"days.csv\",\n"),
            std::string::npos);
  // The skip comes this late so that the checks before it also run where the tool is not
  // installed.
  if (!testing::HaveTool("xmllint")) GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
  ASSERT_EQ(Direct({"count", "--expected", "days.csv", "-o", "map.svg", "sun.dat"}).status, 0);
  EXPECT_EQ(SvgText("map.svg", 3),
            "Baseline: given proportions from days.csv; E = N \xC3\x97 P_ps\n");
}

TEST_F(CountTest, GivenProportionsByElement) {
  // Fire holds Aries, Leo and Sagittarius: 30 + 9 + 9 of the 120 Suns.
  Put("sun.dat", SkewedSun());
  // Four equal weights make each share 1/4, so E is 120/4 = 30 for each element, just as with the
  // uniform baseline.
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
  // Only the Sun's four rows are compared, as the file lists no other planet.
  for (int l = 0; l < 4; ++l) EXPECT_EQ(given_rows[1 + l], uniform_rows[1 + l]) << l;
  // A file of signs does not serve --by element.
  Put("days.csv", DaysFile());
  const Outcome wrong = Direct({"count", "--by", "element", "--expected", "days.csv", "sun.dat"});
  // The file does not fit the grouping, which is a failure of the file and not of the command
  // line, so the status is 1 and not 2.
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "skyl: days.csv:1: expected the header \"planet,element,proportion\"\n");
}

// Weights of 1 and 1e-17: the share of the 1 rounds to 1, but the rest of it
// is kept apart, so every z is finite, the JSON valid, and a cell has its z
// and its exact p or neither, corrected over the same cells.
TEST_F(CountTest, ExpectedSharesNearOneKeepTheirRest) {
  std::string props = "planet,sign,proportion\nSun,Aries,1\n";
  for (const std::string_view sign : chart::SignNameTable) {
    if (sign != "Aries") props += "Sun," + std::string(sign) + ",1e-17\n";
  }
  Put("p.csv", props);
  // Two people with the Sun in Aries and one in Leo; and three in Aries.
  Put("t.dat", "Name=A\nSun=10Ari 0 \nEnd\nName=B\nSun=12Ari 0 \nEnd\nName=C\nSun= 3Leo 0 \nEnd\n");
  Put("a.dat", "Name=A\nSun=10Ari 0 \nEnd\nName=B\nSun=12Ari 0 \nEnd\nName=C\nSun= 3Ari 0 \nEnd\n");
  // In closed form, with q = 11e-17 / (1 + 11e-17) the rest of Aries and
  // s = 1e-17 / (1 + 11e-17) the share of Leo: z = (2 - 3) / sqrt(3 q) and
  // p = 1 - (1 - q)^3 for Aries, z = (1 - 3 s) / sqrt(3 s (1 - s)) and
  // p = 3 s (1 - s)^2 + 3 s^2 (1 - s) + s^3 for Leo.
  const Outcome csv = Direct({"count", "--expected", "p.csv", "--format", "csv", "t.dat"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::map<std::string, NamedRow> sun;
  for (const NamedRow& row : NamedCsvRows(csv.out)) {
    if (row.at("planet") == "Sun") sun[row.at("sign")] = row;
  }
  EXPECT_TRUE(NearField(sun["Aries"]["z"], -55048188.25631803));
  EXPECT_NEAR(Real(sun["Aries"], "p_exact") / 3.2999999999999994e-16, 1, 1e-6);
  EXPECT_TRUE(NearField(sun["Leo"]["z"], 182574185.83505538));
  EXPECT_NEAR(Real(sun["Leo"], "p_exact") / 3e-17, 1, 1e-6);

  for (const std::string file : {"t.dat", "a.dat"}) {
    SCOPED_TRACE(file);
    const Outcome rows = Direct({"count", "--expected", "p.csv", "--format", "csv", file});
    ASSERT_EQ(rows.status, 0) << rows.err;
    int tested = 0;
    for (const NamedRow& row : NamedCsvRows(rows.out)) {
      SCOPED_TRACE(row.at("planet") + " " + row.at("sign"));
      const bool has_z = !row.at("z").empty();
      tested += has_z ? 1 : 0;
      EXPECT_EQ(row.at("planet") == "Sun", has_z);
      for (const char* column : {"p", "p_bonferroni", "p_exact", "p_exact_bonferroni", "p_bh"}) {
        EXPECT_EQ(!row.at(column).empty(), has_z) << column;
      }
    }
    EXPECT_EQ(tested, 12);
    const Outcome json = Direct({"count", "--expected", "p.csv", "--format", "json", file});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"tested_cells\": 12,"), std::string::npos);
    for (const char* word : {"inf", "nan", "NaN"}) {
      EXPECT_EQ(json.out.find(word), std::string::npos) << word;
    }
  }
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
             // Each number is a valid double by itself, but 1e-300 over a sum of 1.1e301 is far
             // below the smallest double and would turn into 0. That would make a possible sign an
             // impossible one, so the row is refused.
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
    // Written anew for each case, so that a run which replaced the output is caught in its own
    // case.
    Put("out.csv", "as it was\n");
    const Outcome run = Direct({"count", "--expected", "p.csv", "-o", "out.csv", "sun.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
    // The proportions are read before any datafile, so a bad file must leave the old output in
    // place.
    EXPECT_EQ(File("out.csv"), "as it was\n");
  }
  // A file that cannot be read.
  Put("out.csv", "as it was\n");
  MakeDirectory("dir.csv");
  // The two fail at different steps: the missing file when it is opened, the directory only when
  // it is read. Both must give the path and the system's reason.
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

// A proportions file is read a line at a time: its first error ends the
// read at once, and one of more than 1 MiB is refused, not read to its end.
TEST_F(CountTest, ExpectedFileIsReadOnlyToItsFirstErrorOrItsFirstMebibyte) {
  Put("sun.dat", SkewedSun());
  Put("out.csv", "as it was\n");
  const auto told = [&](const std::string& file) {
    return "skyl: " + file + ": too large for a proportions file (more than 1 MiB)\n";
  };
  std::string rows;
  for (const std::string_view sign : chart::SignNameTable) {
    rows += "Sun," + std::string(sign) + ",1\n";
  }
  const std::string header = "planet,sign,proportion\n";
  // A valid file padded with blank lines to exactly 1 MiB is still read.
  Put("padded.csv", header + rows + std::string((1 << 20) - header.size() - rows.size(), '\n'));
  Put("over.csv", header + rows + std::string((1 << 20) + 1 - header.size() - rows.size(), '\n'));
  Put("late.csv", header + rows + std::string(1 << 20, '\n') + "Sol,Aries,1\n");
  Put("early.csv", header + "Sun,Aries,x\n" + std::string(3 << 20, 'x'));
  const struct {
    std::string file;
    std::string message;  // empty: read well
  } cases[] = {
      {"padded.csv", ""},
      {"over.csv", told("over.csv")},
      {"late.csv", told("late.csv")},
      {"early.csv", "skyl: early.csv:2: proportion \"x\" is not a number\n"},
      {"/dev/zero", told("/dev/zero")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Put("out.csv", "as it was\n");
    // Under a memory limit that reading /dev/zero to its end would reach.
    const Outcome run =
        Direct({"count", "--expected", c.file, "-o", "out.csv", "sun.dat"},
               {.limits = {{RLIMIT_AS,
                            testing::kUnderShadowingSanitizer ? RLIM_INFINITY : rlim_t{1} << 30}}});
    EXPECT_EQ(run.status, c.message.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(File("out.csv") == "as it was\n", !c.message.empty());
  }
  // A file whose writer has not yet finished: the error in what has come is
  // told without waiting for the rest.
  const Outcome fifo = Shell(
      "mkfifo p.csv || exit 9; { printf 'planet,sign,proportion\\nSun,Aries,x\\n' >&3; "
      "exec sleep 60 >/dev/null 2>&1; } 3> p.csv & "
      "\"$1\" count --expected p.csv sun.dat; status=$?; kill $!; exit $status",
      {.timeout_seconds = 30});
  EXPECT_EQ(fifo.signal, 0);
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.err, "skyl: p.csv:2: proportion \"x\" is not a number\n");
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
      // The output may not be the proportions file, under any name.
      {{"--expected", "days.csv", "-o", "days.csv"},
       "the output is days.csv, the file of '--expected'; an input may not be the output"},
      {{"--expected=./days.csv", "-o", "link.csv"},
       "the output is ./days.csv, the file of '--expected'; an input may not be the output"},
      // The marks of --uniform are the uniform baseline's alone.
      {{"--uniform", "--control", "sun.dat"},
       "options '--uniform' and '--control' cannot be used together"},
      {{"--expected", "days.csv", "--uniform"},
       "options '--uniform' and '--expected' cannot be used together"},
  };
  ASSERT_EQ(::symlink("days.csv", Path("link.csv").c_str()), 0);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("sun.dat");
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl count --help'.\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(File("days.csv"), DaysFile());
  // Nor standard output, when it is the proportions file.
  const Outcome appended = Shell("\"$1\" count --expected days.csv sun.dat >> days.csv");
  EXPECT_EQ(appended.status, 2);
  EXPECT_EQ(appended.err,
            "skyl: the output is days.csv, the file of '--expected'; an input may not be the "
            "output\nTry 'skyl count --help'.\n");
  EXPECT_EQ(File("days.csv"), DaysFile());
  std::filesystem::remove(Path("link.csv"));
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
      // The group twice (its duplicates left out) and in the control too
      // (left out of it).
      {"count", "--format", "json", "--control", "control.dat", "--control", "group.dat",
       "group.dat", "group.dat"},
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
    if (args[1] != "--simulate") {
      EXPECT_NE(first.find("\"duplicates\": 20000, \"counted\": 20000, \"overlap\": null}"),
                std::string::npos);
      EXPECT_NE(first.find("\"records\": 30000, \"duplicates\": 0, \"counted\": 10000, "
                           "\"overlap\": 20000}"),
                std::string::npos);
      continue;
    }
    // The simulations are there.
    EXPECT_NE(first.find(args[5] == "json" ? "\"p_mc\": 0" : "p_mc"), std::string::npos);
  }
}

// ---- Defaults that do not mislead ------------------------------------------
// The values are R's, printed by src/driver/count_defaults_reference.R.

// The line of text that starts with start, after the first line that
// starts with after; empty for none.
std::string LineAfter(const std::string& text, const std::string& after, const std::string& start) {
  const std::size_t from = text.find("\n" + after);
  if (from == std::string::npos) return "";
  const std::size_t at = text.find("\n" + start, from + 1);
  if (at == std::string::npos) return "";
  return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// The number of cells that a heatmap outlines, the legend's outline beside
// them.
std::size_t Outlines(const std::string& svg) {
  std::size_t outlines = 0;
  for (std::size_t at = svg.find("stroke=\"#111111\" stroke-width=\"4\""); at != std::string::npos;
       at = svg.find("stroke=\"#111111\" stroke-width=\"4\"", at + 1)) {
    ++outlines;
  }
  return outlines;
}

// The 120 Suns of SkewedSun crowd Aries (exact p 3.8e-8, times 12 4.6e-7),
// as slow planets crowd a few signs in any group born within some decades:
// the uniform baseline gives the values and marks nothing; --uniform marks
// as asked, and says so in the baseline line.
TEST_F(CountTest, TheUniformBaselineMarksNothingUnlessAsked) {
  Put("sun.dat", SkewedSun());
  const Outcome plain = Direct({"count", "sun.dat"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("\nbaseline: uniform, N/12 per sign; a weak one: planets do not cross "
                           "the signs evenly\n"),
            std::string::npos);
  EXPECT_EQ(LineAfter(plain.out, "observed / expected (", "Sun "),
            "Sun        3.00  0.30  1.00  0.80  0.90  0.90  0.90  0.90  0.90  0.80  0.80  0.80");
  EXPECT_EQ(LineAfter(plain.out, "chi-square test per planet", "Sun "),
            "Sun                47  11   2.151e-06   2.151e-06    0.6258   no");
  EXPECT_TRUE(plain.out.ends_with(
      "\n\nuniform baseline: no cell is marked; compare with --control or --expected\n"))
      << plain.out;
  auto aries = CsvRow(Direct({"count", "--format", "csv", "sun.dat"}).out, "Sun", "Aries");
  EXPECT_TRUE(NearField(aries["p_exact"], 3.8393772018148951e-08));
  EXPECT_TRUE(NearField(aries["p_exact_bonferroni"], 4.6072526421778741e-07));
  EXPECT_TRUE(NearField(aries["planet_p"], 2.1505038949673171e-06));
  const Outcome json = Direct({"count", "--format", "json", "sun.dat"});
  EXPECT_NE(json.out.find("\n  \"alpha\": 0.05,\n  \"marked\": false,\n  \"not_marked\": "
                          "\"uniform baseline: no cell is marked; compare with --control or "
                          "--expected\",\n"),
            std::string::npos);
  EXPECT_EQ(json.out.find("\"significant\": true"), std::string::npos);
  EXPECT_NE(json.out.find("\"p_mc_holm\": null, \"significant\": false},"), std::string::npos);

  const Outcome marked = Direct({"count", "--uniform", "sun.dat"});
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(marked.out.find("\nbaseline: uniform, N/12 per sign; --uniform marks: valid only "
                            "where planets cross the signs evenly\n"),
            std::string::npos);
  EXPECT_EQ(LineAfter(marked.out, "observed / expected (", "Sun "),
            "Sun        3.00* 0.30  1.00  0.80  0.90  0.90  0.90  0.90  0.90  0.80  0.80  0.80");
  EXPECT_EQ(LineAfter(marked.out, "chi-square test per planet", "Sun "),
            "Sun                47  11   2.151e-06   2.151e-06*   0.6258   no");
  EXPECT_TRUE(marked.out.ends_with(
      "\nsignificant cells:\n"
      "planet     sign        observed  expected   ratio  95% interval          p_exact  "
      "bonferroni\n"
      "Sun        Aries             30      10.0   3.000  [2.173, 4.013]      3.839e-08   "
      "4.607e-07\n"))
      << marked.out;
  EXPECT_NE(Direct({"count", "--uniform", "--format", "json", "sun.dat"})
                .out.find("\"p_exact_bonferroni\": 4.60725264217785"),
            std::string::npos);
  // By element, the same rule: Fire holds 48 of 120 (exact p 3.0e-4, times
  // 4 0.0012).
  const Outcome fire = Direct({"count", "--by", "element", "sun.dat"});
  EXPECT_TRUE(fire.out.ends_with(
      "\nuniform baseline: no cell is marked; compare with --control or --expected\n"));
  const Outcome fire_marked = Direct({"count", "--by", "element", "--uniform", "sun.dat"});
  EXPECT_TRUE(fire_marked.out.ends_with(
      "\nplanet     element observed  expected   ratio  95% interval          p_exact  "
      "bonferroni\n"
      "Sun        Fire          48      30.0   1.600  [1.267, 1.958]      0.0002995    0.001198\n"))
      << fire_marked.out;
  // The heatmap outlines nothing but its legend's cell, unless asked.
  EXPECT_EQ(Outlines(Direct({"count", "--format", "svg", "sun.dat"}).out), 1u);
  EXPECT_EQ(Outlines(Direct({"count", "--format", "svg", "--uniform", "sun.dat"}).out), 2u);
}

// Pluto of 24 people, 22 in Libra and 2 in Scorpio, against the proportions
// 0.98 and 0.02: its chi-square p (0.0267) is below 0.05 but not valid, with
// an expected count of 0.48; the exact p is 0.0826. Without --simulate Pluto
// is not marked and the text says why; with it the mark follows the Monte
// Carlo p after Holm, which falls where R's distribution puts it.
TEST_F(CountTest, APlanetIsMarkedOnlyByAValidP) {
  std::string pluto;
  for (int i = 0; i < 24; ++i) {
    pluto += "Name=P" + std::to_string(i) +
             (i < 22 ? "\nPluto=10Lib 0 \nEnd\n" : "\nPluto= 2Sco 0 \nEnd\n");
  }
  Put("pluto.dat", pluto);
  std::string given = "planet,sign,proportion\n";
  for (int s = 0; s < 12; ++s) {
    given += "Pluto," + std::string(chart::SignNameTable[static_cast<std::size_t>(s)]) +
             (s == 6   ? ",0.98\n"
              : s == 7 ? ",0.02\n"
                       : ",0\n");
  }
  Put("pluto.csv", given);
  const Outcome text = Direct({"count", "--expected", "pluto.csv", "pluto.dat"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(LineAfter(text.out, "chi-square test per planet", "Pluto "),
            "Pluto         4.91156   1     0.02668     0.02668    0.4524   yes");
  EXPECT_NE(text.out.find("\nlow expected: an expected count below 5 in a tested cell, where the "
                          "chi-square test is unreliable\n"
                          "not marked: expected counts below 5; --simulate gives a valid p\n"),
            std::string::npos)
      << text.out;
  auto row =
      CsvRow(Direct({"count", "--expected", "pluto.csv", "--format", "csv", "pluto.dat"}).out,
             "Pluto", "Scorpio");
  EXPECT_TRUE(NearField(row["planet_chi2"], 4.9115646258503398));
  EXPECT_TRUE(NearField(row["planet_p"], 0.026677465241644556));
  EXPECT_TRUE(NearField(row["planet_p_holm"], 0.026677465241644556));
  EXPECT_EQ(row["planet_p_mc"], "");
  EXPECT_EQ(row["planet_p_mc_holm"], "");
  EXPECT_NE(Direct({"count", "--expected", "pluto.csv", "--format", "json", "pluto.dat"})
                .out.find("\"low_expected\": true, \"cohen_w\": 0.45238"),
            std::string::npos);

  const Outcome simulated = Direct(
      {"count", "--expected", "pluto.csv", "--simulate", "20000", "--format", "csv", "pluto.dat"});
  ASSERT_EQ(simulated.status, 0) << simulated.err;
  auto mc = CsvRow(simulated.out, "Pluto", "Scorpio");
  const double p_mc = std::stod(mc["planet_p_mc"]);
  // (1 + b) / (B + 1), b binomial of 20000 at 0.0826: its central 1 - 1e-6.
  EXPECT_GE(p_mc, 0.073296335183240843);
  EXPECT_LE(p_mc, 0.092345382730863457);
  EXPECT_EQ(mc["planet_p_mc_holm"], mc["planet_p_mc"]);  // one planet tested
  const Outcome mc_text =
      Direct({"count", "--expected", "pluto.csv", "--simulate", "20000", "pluto.dat"});
  EXPECT_NE(mc_text.out.find("\nchi-square test per planet (* Monte Carlo p significant after "
                             "Holm)\n"),
            std::string::npos);
  const std::string pluto_line = LineAfter(mc_text.out, "chi-square test per planet", "Pluto ");
  EXPECT_TRUE(
      pluto_line.starts_with("Pluto         4.91156   1     0.02668     0.02668    0.4524 "))
      << pluto_line;
  EXPECT_EQ(pluto_line.find('*'), std::string::npos) << pluto_line;
  EXPECT_EQ(mc_text.out.find("not marked: expected counts below 5"), std::string::npos);
  // A Monte Carlo p after Holm below 0.05 marks the planet: the Suns of
  // SkewedSun against days per sign (chi-square p 2.8e-6).
  Put("sun.dat", SkewedSun());
  Put("days.csv", DaysFile());
  const Outcome sun = Direct(
      {"count", "--expected", "days.csv", "--simulate", "2000", "--format", "csv", "sun.dat"});
  auto skewed = CsvRow(sun.out, "Sun", "Aries");
  EXPECT_LT(std::stod(skewed["planet_p_mc"]), 0.005);
  EXPECT_EQ(skewed["planet_p_mc_holm"], skewed["planet_p_mc"]);
  const Outcome sun_text =
      Direct({"count", "--expected", "days.csv", "--simulate", "2000", "sun.dat"});
  const std::string sun_line = LineAfter(sun_text.out, "chi-square test per planet", "Sun ");
  EXPECT_TRUE(sun_line.ends_with("*   no")) << sun_line;
}

// The group g.dat, 60 Suns, against the control c.dat, 48 Suns of other
// people; Taurus holds none of the group, Pisces none of the control.
constexpr int kGroupSuns[12] = {12, 0, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4};
constexpr int kControlSuns[12] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 8, 0};

std::string SunsOf(const int (&per_sign)[12], std::string_view prefix) {
  std::string text;
  for (int s = 0, n = 0; s < 12; ++s) {
    for (int i = 0; i < per_sign[s]; ++i, ++n) {
      text += "Name=" + std::string(prefix) + std::to_string(n) + "\nSun=10" +
              std::string(chart::SignAbbrevTable[static_cast<std::size_t>(s)]) + "30 \nEnd\n";
    }
  }
  return text;
}

// Ten copies of the control's file are the same people read ten times: by
// default the count is that of one copy; --keep-duplicates counts them all,
// and the test finds what is not there (p 0.27 against 1.1e-6). Cohen's w
// compares the shares and stays 0.566 either way; Cramer's V shrinks.
TEST_F(CountTest, DuplicatesAreTheSamePeopleAndWIsTheShares) {
  Put("g.dat", SunsOf(kGroupSuns, "G"));
  Put("c.dat", SunsOf(kControlSuns, "C"));
  std::vector<std::string> once = {"count", "--format", "csv", "g.dat", "--control", "c.dat"};
  std::vector<std::string> tenfold = once;
  for (int i = 1; i < 10; ++i) tenfold.insert(tenfold.end(), {"--control", "c.dat"});
  const Outcome one = Direct(once);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(Direct(tenfold).out, one.out);
  auto sun = CsvRow(one.out, "Sun", "Aries");
  EXPECT_TRUE(NearField(sun["planet_chi2"], 13.41));
  EXPECT_TRUE(NearField(sun["planet_p"], 0.26737440296355597));
  EXPECT_TRUE(NearField(sun["planet_cramer_v"], 0.35237290853109959));
  EXPECT_TRUE(NearField(sun["planet_cohen_w"], 0.56568542494923812));
  tenfold.insert(tenfold.begin() + 1, "--keep-duplicates");
  auto counted = CsvRow(Direct(tenfold).out, "Sun", "Aries");
  EXPECT_EQ(counted["control_n"], "480");
  EXPECT_TRUE(NearField(counted["planet_chi2"], 48.678495417625847));
  EXPECT_TRUE(NearField(counted["planet_p"], 1.0801338783155728e-06));
  EXPECT_TRUE(NearField(counted["planet_cramer_v"], 0.30024217206197451));
  EXPECT_TRUE(NearField(counted["planet_cohen_w"], 0.56568542494923812));
  // The text tells the duplicates of each group, and w beside V.
  std::vector<std::string> text(tenfold.begin(), tenfold.end());
  text.erase(text.begin() + 1, text.begin() + 4);  // --keep-duplicates --format csv
  const Outcome told = Direct(text);
  EXPECT_NE(told.out.find("\ncontrol:  c.dat c.dat c.dat c.dat c.dat c.dat c.dat c.dat c.dat "
                          "c.dat\n          480 records in 10 files; 432 duplicates, left out; "
                          "0 also in the group\n"),
            std::string::npos)
      << told.out;
  EXPECT_EQ(LineAfter(told.out, "chi-square test per planet", "Sun "),
            "Sun             13.41  11      0.2674      0.2674    0.5657   0.3524   yes");
}

// A control that holds the group compares the group with itself: by default
// the control's records that are also in the group are left out of it, so
// that the count against c.dat and g.dat is the count against c.dat alone;
// --keep-overlap keeps them (p 0.95 against 0.27).
TEST_F(CountTest, TheGroupIsLeftOutOfItsControl) {
  Put("g.dat", SunsOf(kGroupSuns, "G"));
  Put("c.dat", SunsOf(kControlSuns, "C"));
  const Outcome apart = Direct({"count", "--format", "csv", "g.dat", "--control", "c.dat"});
  const Outcome both =
      Direct({"count", "--format", "csv", "g.dat", "--control", "c.dat", "--control", "g.dat"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, apart.out);
  const Outcome text = Direct({"count", "g.dat", "--control", "c.dat", "--control", "g.dat"});
  EXPECT_TRUE(
      text.out.starts_with("group:    g.dat\n"
                           "          60 records in 1 file; 0 duplicates\n"
                           "control:  c.dat g.dat\n"
                           "          108 records in 2 files; 0 duplicates; 60 also in the "
                           "group, left out\n"))
      << text.out;
  const Outcome json =
      Direct({"count", "--format", "json", "g.dat", "--control", "c.dat", "--control", "g.dat"});
  EXPECT_NE(json.out.find("\"records\": 108, \"duplicates\": 0, \"counted\": 48, \"overlap\": 60},"
                          "\n  \"unique\": true,\n  \"overlap_left_out\": true,\n"),
            std::string::npos)
      << json.out.substr(0, 600);
  const Outcome kept = Direct({"count", "--keep-overlap", "--format", "csv", "g.dat", "--control",
                               "c.dat", "--control", "g.dat"});
  auto sun = CsvRow(kept.out, "Sun", "Aries");
  EXPECT_EQ(sun["control_n"], "108");
  EXPECT_TRUE(NearField(sun["planet_chi2"], 4.4592592592592588));
  EXPECT_TRUE(NearField(sun["planet_p"], 0.95451074096769561));
  const Outcome kept_text =
      Direct({"count", "--keep-overlap", "g.dat", "--control", "c.dat", "--control", "g.dat"});
  EXPECT_TRUE(kept_text.out.starts_with(
      "group:    g.dat\n"
      "          60 records in 1 file; 0 duplicates; 60 also in the control\n"
      "control:  c.dat g.dat\n"
      "          108 records in 2 files; 0 duplicates\n"));
  // --keep-overlap means nothing without a control.
  const Outcome alone = Direct({"count", "--keep-overlap", "g.dat"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err,
            "skyl: option '--keep-overlap' requires '--control'\nTry 'skyl count --help'.\n");
}

// Every printed interval holds its printed ratio: at O = 0 (Taurus) the
// ratio is 0 and so is the low bound, the high one from the table with 0.5
// added to each cell; where the control has no one (Pisces) there is no
// ratio and no high bound, and the low bound comes from that table.
TEST_F(CountTest, ARatioIntervalHoldsItsRatio) {
  Put("g.dat", SunsOf(kGroupSuns, "G"));
  Put("c.dat", SunsOf(kControlSuns, "C"));
  const Outcome csv = Direct({"count", "--format", "csv", "g.dat", "--control", "c.dat"});
  auto taurus = CsvRow(csv.out, "Sun", "Taurus");
  EXPECT_EQ(taurus["ratio"], "0");
  EXPECT_EQ(taurus["ratio_low"], "0");
  EXPECT_TRUE(NearField(taurus["ratio_high"], 1.6179656344961375));
  EXPECT_TRUE(NearField(taurus["p_exact"], 0.036308369230252498));
  auto pisces = CsvRow(csv.out, "Sun", "Pisces");
  EXPECT_EQ(pisces["expected"], "0");
  EXPECT_EQ(pisces["ratio"], "");
  EXPECT_TRUE(NearField(pisces["ratio_low"], 0.39880738977421465));
  EXPECT_EQ(pisces["ratio_high"], "");
  const Outcome json = Direct({"count", "--format", "json", "g.dat", "--control", "c.dat"});
  EXPECT_NE(json.out.find("\"ratio\": null, \"z\": "), std::string::npos);
  EXPECT_NE(json.out.find("\"ratio_low\": 0.39880738977421"), std::string::npos);
  // In every row of every baseline, low <= ratio <= high where they are.
  Put("sun.dat", SkewedSun());
  Put("days.csv", DaysFile());
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"g.dat", "--control", "c.dat"},
                                             {"--by", "decan", "g.dat", "--control", "c.dat"},
                                             {"sun.dat"},
                                             {"--expected", "days.csv", "sun.dat"}}) {
    std::vector<std::string> full = {"count", "--format", "csv"};
    full.insert(full.end(), args.begin(), args.end());
    const auto rows = SplitCsv(Direct(full).out);
    for (std::size_t i = 1; i < rows.size(); ++i) {
      std::map<std::string, std::string> row;
      for (std::size_t c = 0; c < rows[0].size(); ++c) row[rows[0][c]] = rows[i][c];
      if (row["ratio"].empty()) continue;
      const double ratio = std::stod(row["ratio"]);
      EXPECT_LE(std::stod(row["ratio_low"]), ratio) << args[0] << " " << rows[i][1];
      if (!row["ratio_high"].empty()) {
        EXPECT_GE(std::stod(row["ratio_high"]), ratio) << args[0] << " " << rows[i][1];
      }
    }
  }
}

}  // namespace
}  // namespace skyl::driver
