// End-to-end tests of what skyl count alone does: the built program run in a
// temporary directory, its counts compared with the groups of write's
// report, its duplicates and overlap, and its formats read by other tools.
// What it shares with export is tested in data_commands_test.cc.
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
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
      ASSERT_EQ(row.size(), 17u);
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
                            "sys.exit(0 if len(rows) == 229 and len(rows[5]) == 17 else 1)'";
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

}  // namespace
}  // namespace skyl::driver
