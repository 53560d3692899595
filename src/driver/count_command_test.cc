// End-to-end tests of skyl count: the built program run in a temporary
// directory, its standard output, standard error, status and files compared.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl {
namespace {

using testing::Outcome;

// Runs skyl with args in cwd. stdout_path, if given, is appended to as its
// standard output; as root, unprivileged runs it as an ordinary user.
Outcome Skyl(const std::vector<std::string>& args, const std::string& cwd,
             bool unprivileged = false, const std::string& stdout_path = "") {
  testing::RunOptions options{.cwd = cwd, .unprivileged = unprivileged};
  if (stdout_path.empty()) return testing::Run(SKYL_BINARY, args, options);
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" >>\"$SKYL_TEST_OUT\"",
                                         SKYL_BINARY};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  options.env = {"SKYL_TEST_OUT=" + stdout_path};
  return testing::Run("/bin/sh", shell_args, options);
}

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

class CountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0777);  // reachable when run unprivileged
  }
  Outcome In(const std::vector<std::string>& args, bool unprivileged = false) {
    return Skyl(args, dir_.path().string(), unprivileged);
  }
  std::string File(const std::string& name) { return testing::ReadFile(dir_ / name); }
  void Put(const std::string& name, std::string_view bytes) {
    testing::WriteFile(dir_ / name, bytes);
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  void PutExamples() {
    Put("a.dat", testing::ReadFile(SKYL_SOURCE_DIR "/testdata/examples.dat"));
    Put("b.dat", kDamaged);
  }
  testing::TempDir dir_;
};

TEST_F(CountTest, ObservedCountsAreTheGroupsOfWrite) {
  PutExamples();
  const Outcome write = In({"write", "*.dat", "report.txt"});
  ASSERT_EQ(write.status, 0);
  const Grid groups = ReportGroups(File("report.txt"));
  const Outcome count = In({"count", "--format", "csv", "*.dat"});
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
  const Outcome plain = In({"count", "b.dat", "a.dat", "--control", "c.ctl"});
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
      In({"count", "--unique", "--format=json", "b.dat", "a.dat", "--control=c.ctl"});
  ASSERT_EQ(unique.status, 0) << unique.err;
  EXPECT_NE(unique.out.find("\"group\": {\"patterns\": [\"b.dat\", \"a.dat\"], \"files\": "
                            "[\"b.dat\", \"a.dat\"], \"records\": 10, \"duplicates\": 1, "
                            "\"counted\": 9, \"overlap\": 1},\n"),
            std::string::npos)
      << unique.out;
  EXPECT_NE(unique.out.find("\"unique\": true,\n"), std::string::npos);
  const auto with = CsvRows(In({"count", "--format", "csv", "b.dat"}).out);
  const auto without = CsvRows(In({"count", "--format", "csv", "--unique", "b.dat"}).out);
  EXPECT_EQ(with[1][2], "2");     // Sun in Aries: Anna twice
  EXPECT_EQ(without[1][2], "1");  // once
  EXPECT_EQ(with[1][3], "3");
  EXPECT_EQ(without[1][3], "2");
}

TEST_F(CountTest, FormatComesFromTheOptionOrTheOutputsExtension) {
  PutExamples();
  const std::string text = In({"count", "a.dat"}).out;
  const std::string csv = In({"count", "--format", "csv", "a.dat"}).out;
  const std::string json = In({"count", "--format", "json", "a.dat"}).out;
  ASSERT_TRUE(text.starts_with("group:    a.dat\n"));
  ASSERT_TRUE(csv.starts_with("planet,sign,observed,"));
  ASSERT_TRUE(json.starts_with("{\n  \"group\": "));
  const struct {
    std::vector<std::string> args;
    std::string file;
    const std::string& expected;
  } cases[] = {
      {{"-o", "x.csv"}, "x.csv", csv},
      {{"-ox.json"}, "x.json", json},
      {{"--output=x.txt"}, "x.txt", text},
      {{"--format", "text", "-o", "y.csv"}, "y.csv", text},
      {{"-o", "y.json", "--format=csv"}, "y.json", csv},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"count", "a.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = In(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File(c.file), c.expected) << c.file;
  }
  // Another tool reads them.
  if (::access("/usr/bin/python3", X_OK) == 0) {
    const std::string check = "cd '" + dir_.path().string() +
                              "' && /usr/bin/python3 -c 'import csv, json, sys; "
                              "json.load(open(\"x.json\")); "
                              "rows = list(csv.reader(open(\"x.csv\", newline=\"\"))); "
                              "sys.exit(0 if len(rows) == 229 and len(rows[5]) == 17 else 1)'";
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
}

TEST_F(CountTest, OutputFileIsReplacedWholeOrLeftAsItWas) {
  PutExamples();
  Put("out.txt", "EARLIER\n");
  ASSERT_EQ(::chmod((dir_ / "out.txt").c_str(), 0640), 0);
  const Outcome ok = In({"count", "a.dat", "-o", "out.txt"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_TRUE(File("out.txt").starts_with("group:    a.dat\n"));
  struct stat info;
  ASSERT_EQ(::stat((dir_ / "out.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  Put("out.txt", "EARLIER\n");
  std::filesystem::create_directory(dir_.path() / "dir.dat");
  const std::vector<std::string> expected_entries = Entries();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } failures[] = {
      {{"a.dat", "none*.dat"}, "skyl: none*.dat: no file matches\n"},
      {{"a.dat", "gone.dat"}, "skyl: gone.dat: No such file or directory\n"},
      {{"a.dat", "dir.dat"}, "skyl: dir.dat: Is a directory\n"},
      {{"a.dat", "--control", "none*.dat"}, "skyl: none*.dat: no file matches\n"},
  };
  for (const auto& f : failures) {
    std::vector<std::string> args = {"count", "-o", "out.txt"};
    args.insert(args.end(), f.args.begin(), f.args.end());
    const Outcome run = In(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, f.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.txt"), "EARLIER\n");
    EXPECT_EQ(Entries(), expected_entries);
  }
}

TEST_F(CountTest, UnreadableFilesAndUnwritableOutputs) {
  if (!testing::UnprivilegedCanRun(SKYL_BINARY)) {
    GTEST_SKIP() << "user nobody cannot reach the built program here";
  }
  PutExamples();
  Put("out.txt", "EARLIER\n");
  Put("secret.dat", kControl);
  ASSERT_EQ(::chmod((dir_ / "secret.dat").c_str(), 0), 0);
  if (::geteuid() != 0 || ::access("/", W_OK) == 0) {
    const Outcome run =
        In({"count", "-o", "out.txt", "a.dat", "secret.dat"}, /*unprivileged=*/true);
    if (::geteuid() == 0 || ::access((dir_ / "secret.dat").c_str(), R_OK) != 0) {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "skyl: secret.dat: Permission denied\n");
      EXPECT_EQ(File("out.txt"), "EARLIER\n");
    }
  }
  const Outcome missing_dir = In({"count", "a.dat", "-o", "no/such/out.csv"});
  EXPECT_EQ(missing_dir.status, 1);
  EXPECT_EQ(missing_dir.err, "skyl: cannot create no/such/out.csv: No such file or directory\n");
  const Outcome full = In({"count", "a.dat", "-o", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "skyl: write error on /dev/full: No space left on device\n");
  const Outcome full_stdout = Skyl({"count", "a.dat"}, dir_.path().string(), false, "/dev/full");
  EXPECT_EQ(full_stdout.status, 1);
  EXPECT_EQ(full_stdout.err, "skyl: write error on standard output: No space left on device\n");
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
    const Outcome run = In({"count", "--by", c.by, "--format", "csv", "hand.dat"});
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
  const auto rows = CsvRows(In({"count", "--by=element", "--format=csv", "hand.dat"}).out);
  ASSERT_EQ(rows[1].size(), 17u);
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
    const Outcome plain = In({"count", "--format", format, "a.dat", "--control", "c.ctl"});
    const Outcome by_sign =
        In({"count", "--by", "sign", "--format", format, "a.dat", "--control", "c.ctl"});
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
    const Outcome csv = In({"count", "--by", c.by, "--format", "csv", "a.dat"});
    EXPECT_TRUE(csv.out.starts_with(c.header)) << csv.out.substr(0, 80);
    const Outcome json = In({"count", "--by", c.by, "-o", "x.json", "a.dat"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(File("x.json").find(c.json), std::string::npos);
    const Outcome text = In({"count", "--by", c.by, "a.dat", "b.dat"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::string line;
    while (std::getline(lines, line)) EXPECT_LE(line.size(), 100u) << line;
  }
}

TEST_F(CountTest, UsageErrors) {
  PutExamples();
  const std::string try_help = "Try 'skyl count --help'.\n";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "missing operand"},
      {{"--unique"}, "missing operand"},
      {{"--frobnicate", "a.dat"}, "unrecognized option '--frobnicate'"},
      {{"a.dat", "-x"}, "invalid option -- 'x'"},
      {{"a.dat", "--format"}, "option '--format' requires an argument"},
      {{"a.dat", "--control"}, "option '--control' requires an argument"},
      {{"a.dat", "-o"}, "option requires an argument -- 'o'"},
      {{"--unique=yes", "a.dat"}, "option '--unique' doesn't allow an argument"},
      {{"--format", "xml", "a.dat"},
       "invalid argument 'xml' for '--format' (valid: text, csv, json, svg)"},
      {{"--format=", "a.dat"}, "invalid argument '' for '--format' (valid: text, csv, json, svg)"},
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
    const Outcome run = In(args);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, "skyl: " + c.message + "\n" + try_help);
    EXPECT_EQ(run.out, "");
  }
  // "--" ends the options: "-x.dat" is a file.
  Put("-x.dat", kControl);
  const Outcome dashed = In({"count", "--unique", "--", "-x.dat"});
  EXPECT_EQ(dashed.status, 0) << dashed.err;
  EXPECT_TRUE(dashed.out.starts_with("group:    -x.dat\n          2 records in 1 file;"));
}

TEST_F(CountTest, HelpGoesToStandardOutput) {
  const Outcome run = In({"count", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("Usage: skyl count [OPTION]... PATTERN...\n")) << run.out;
  EXPECT_NE(run.out.find("\n  --control PATTERN  "), std::string::npos);
  EXPECT_NE(run.out.find(
                "\n  --format FORMAT    text (the default), csv, json or svg (a heatmap); with -o\n"
                "                     and no --format, an extension .csv, .json or .svg picks it\n"
                "  -o, --output FILE  "),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with("2 on a usage error.\n"));
  EXPECT_EQ(In({"count", "a.dat", "--help", "--unique"}).out, run.out);
  EXPECT_EQ(In({"count", "-h", "--format", "xml"}).out, run.out);  // help comes first
}

TEST_F(CountTest, HelpTellsTheGroupings) {
  const Outcome run = In({"count", "--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find(
                "\n  --by GROUPING      count each planet over the levels of GROUPING: sign (the\n"
                "                     default), element (fire, earth, air, water), modality\n"
                "                     (cardinal, fixed, mutable), polarity (positive, negative)\n"
                "                     or decan (Aries 1 to Pisces 3, of ten degrees each)\n"
                "  --format FORMAT    "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("With --by,\nthe same over the k levels of the grouping, with k - 1 "
                         "degrees of freedom.\n"),
            std::string::npos);
}

TEST_F(CountTest, OnlyTheExactWordCount) {
  const std::string banner =
      "\nSkyledger v1.00 -- Jan 11 1998\n(c) Skyledger contributors <skyledger@example.org>\n\n";
  for (const std::string word : {"Count", "counts", "COUNT", "recount"}) {
    const Outcome run = In({word, "a.dat", "out"});
    EXPECT_EQ(run.out, banner + "You're typing jibberish.  What's `" + word +
                           "' supposed to mean anyway?\n");
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_TRUE(In({"Count"}).out.starts_with(banner + "Skyledger -- "));
}

TEST_F(CountTest, InputThatIsTheOutputIsSkipped) {
  PutExamples();
  Put("all.dat", "Name=Old\nSun= 1Ari 0 \nEnd\n");
  const Outcome run = In({"count", "*.dat", "-o", "all.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, std::string("skyl: all.dat: warning: input file is output file; skipped\n") +
                         std::string(kDamagedWarnings));
  EXPECT_TRUE(File("all.dat").starts_with("group:    *.dat\n          10 records in 2 files;"));
  // Standard output redirected to a file that a pattern matches.
  Put("all.dat", "");
  const Outcome redirected =
      Skyl({"count", "a.dat", "all.dat"}, dir_.path().string(), false, dir_ / "all.dat");
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(redirected.err, "skyl: all.dat: warning: input file is output file; skipped\n");
  EXPECT_TRUE(
      File("all.dat").starts_with("group:    a.dat all.dat\n          6 records in 1 file;"));
  // A group or a control left with nothing to read is an error, and the
  // output is left alone.
  Put("all.dat", "Name=Old\nEnd\n");
  const std::string skipped = "skyl: all.dat: warning: input file is output file; skipped\n";
  const std::string nothing =
      "skyl: no datafile to read: each one that matched is the output file\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"count", "-o", "all.dat", "all.dat"},
        std::vector<std::string>{"count", "a.dat", "--control", "all.dat", "-o", "all.dat"}}) {
    const Outcome emptied = In(args);
    EXPECT_EQ(emptied.status, 1);
    EXPECT_EQ(emptied.err, skipped + nothing);
    EXPECT_EQ(File("all.dat"), "Name=Old\nEnd\n");
  }
  const Outcome unnamed = In({"count", "a.dat", "-o", ""});
  EXPECT_EQ(unnamed.status, 1);
  EXPECT_EQ(unnamed.err, "skyl: cannot create '': No such file or directory\n");
  EXPECT_EQ(unnamed.out, "");
}

}  // namespace
}  // namespace skyl
