// End-to-end tests of skyl export: the built program run in a temporary
// directory, its standard output, standard error, exit status and files
// compared byte for byte, and its CSV read back field by field.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl {
namespace {

// Runs skyl with args in dir. With stdout_path, standard output goes there
// instead (through the shell, so that a device can be given). As root,
// unprivileged runs it as nobody, so that file permissions apply.
testing::Outcome Skyl(const testing::TempDir& dir, const std::vector<std::string>& args,
                      const std::string& stdout_path = "", bool unprivileged = false) {
  testing::RunOptions options;
  options.cwd = dir.path().string();
  options.unprivileged = unprivileged;
  if (stdout_path.empty()) return testing::Run(SKYL_BINARY, args, options);
  std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$0\" \"$@\" >\"$out\"",
                                    SKYL_BINARY, stdout_path};
  shell.insert(shell.end(), args.begin(), args.end());
  return testing::Run("/bin/sh", shell, options);
}

// The names in a directory, sorted, to see that no temporary file is left.
std::string Listing(const testing::TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0777);  // writable when run unprivileged
    std::filesystem::create_directory(dir_.path() / "d");
    // Damaged on purpose: a stray end line, and a file that ends inside a
    // record.
    Put("c.dat", "\nName=Cleo\nEnd\n\n");
    Put("d/b.dat", "Name=Ben, \"B\"\nMoon= 5Tau 3 R\n");
    Put("d/a.dat", "\nName=Anna\nSun=21Ari14 \nMercury=17Sco52 R\nEnd\n\nEnd\n");
  }
  void Put(const std::string& name, std::string_view bytes) {
    testing::WriteFile(dir_ / name, bytes);
  }
  std::string File(const std::string& name) { return testing::ReadFile(dir_ / name); }
  testing::TempDir dir_;
};

const std::string kWarnings =
    "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n"
    "skyl: d/b.dat: warning: missing END marker detected at EOF\n";

const std::string kCsv =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n"
    "1,Cleo,c.dat,2,,,,,,\n"
    "2,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333\n"
    "2,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667\n"
    "3,\"Ben, \"\"B\"\"\",d/b.dat,1,Moon,Taurus,5,3,TRUE,35.0500\n";

const std::string kJsonLines =
    "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\",\"line\":2,\"planets\":{}}\n"
    "{\"record\":2,\"name\":\"Anna\",\"file\":\"d/a.dat\",\"line\":2,\"planets\":{"
    "\"Sun\":{\"sign\":\"Aries\",\"degree\":21,\"minute\":14,\"retrograde\":false,"
    "\"longitude\":21.2333},"
    "\"Mercury\":{\"sign\":\"Scorpio\",\"degree\":17,\"minute\":52,\"retrograde\":true,"
    "\"longitude\":227.8667}}}\n"
    "{\"record\":3,\"name\":\"Ben, \\\"B\\\"\",\"file\":\"d/b.dat\",\"line\":1,\"planets\":{"
    "\"Moon\":{\"sign\":\"Taurus\",\"degree\":5,\"minute\":3,\"retrograde\":true,"
    "\"longitude\":35.0500}}}\n";

TEST_F(ExportTest, LoadOrderIsPatternOrderThenSortedMatchesThenFileOrder) {
  const testing::Outcome csv = Skyl(dir_, {"export", "c.dat", "d/*.dat"});
  EXPECT_EQ(csv.out, kCsv);
  EXPECT_EQ(csv.err, kWarnings);
  EXPECT_EQ(csv.status, 0);

  const testing::Outcome jsonl = Skyl(dir_, {"export", "--format", "jsonl", "c.dat", "d/*.dat"});
  EXPECT_EQ(jsonl.out, kJsonLines);
  EXPECT_EQ(jsonl.err, kWarnings);
  EXPECT_EQ(jsonl.status, 0);
}

TEST_F(ExportTest, OutputFileIsReplacedAndItsExtensionPicksTheFormat) {
  const struct {
    std::vector<std::string> options;
    std::string file;
    const std::string& expected;
  } kCases[] = {
      {{"-o", "out.csv"}, "out.csv", kCsv},
      {{"-o", "out.jsonl"}, "out.jsonl", kJsonLines},
      {{"--output=OUT.JSONL"}, "OUT.JSONL", kCsv},  // the extension as written
      {{"-oout.txt"}, "out.txt", kCsv},
      {{"-o", "out.json"}, "out.json", kCsv},  // count's extension, not export's
      {{"-o", "out.csv", "--format=jsonl"}, "out.csv", kJsonLines},
      {{"--format", "csv", "-o", "out.jsonl"}, "out.jsonl", kCsv},
      {{"--format", "jsonl", "--format", "csv"}, "", kCsv},  // the last one counts
  };
  for (const auto& c : kCases) {
    if (!c.file.empty()) Put(c.file, "EARLIER\n");
    std::vector<std::string> args = {"export", "c.dat"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("d/*.dat");  // options may come among the operands
    const testing::Outcome run = Skyl(dir_, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, kWarnings);
    if (c.file.empty()) {
      EXPECT_EQ(run.out, c.expected);
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(File(c.file), c.expected) << c.file;
      std::filesystem::remove(dir_ / c.file);
    }
  }
  EXPECT_EQ(Listing(dir_), "c.dat d ");
}

TEST_F(ExportTest, UniqueLeavesOutRepeatsAcrossFilesAndDashesEndOptions) {
  Put("-again.dat", File("d/a.dat") + "\nName=Dora\nEnd\n");
  const testing::Outcome run = Skyl(dir_, {"export", "--unique", "d/a.dat", "--", "-again.dat"});
  EXPECT_EQ(run.out,
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n"
            "1,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333\n"
            "1,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667\n"
            "3,Dora,-again.dat,9,,,,,,\n");
  EXPECT_EQ(run.err,
            "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n"
            "skyl: -again.dat: warning: misplaced END marker detected (line 7)\n");
  EXPECT_EQ(run.status, 0);
  // Without it, the same file twice is exported twice.
  const testing::Outcome twice = Skyl(dir_, {"export", "c.dat", "c.dat"});
  EXPECT_EQ(twice.out,
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n"
            "1,Cleo,c.dat,2,,,,,,\n2,Cleo,c.dat,2,,,,,,\n");
}

TEST_F(ExportTest, InputThatIsTheOutputIsSkipped) {
  Put("all.dat", "Name=Old\nEnd\n");
  const testing::Outcome run = Skyl(dir_, {"export", "-o", "all.dat", "*.dat", "d/a.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "skyl: all.dat: warning: input file is output file; skipped\n"
            "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n");
  EXPECT_EQ(File("all.dat"),
            "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n"
            "1,Cleo,c.dat,2,,,,,,\n"
            "2,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333\n"
            "2,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667\n");
  // Standard output redirected to a file that a pattern matches.
  const testing::Outcome redirected =
      Skyl(dir_, {"export", "--format=jsonl", "c.dat", "all.dat"}, dir_ / "all.dat");
  EXPECT_EQ(redirected.status, 0);
  EXPECT_EQ(redirected.err, "skyl: all.dat: warning: input file is output file; skipped\n");
  EXPECT_EQ(File("all.dat"),
            "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\",\"line\":2,\"planets\":{}}\n");
}

TEST_F(ExportTest, HelpAndTheWordsThatAreNotTheCommand) {
  const testing::Outcome help = Skyl(dir_, {"export", "none.dat", "--help"});
  EXPECT_EQ(help.out.rfind(
                "Usage: skyl export [--unique] [--format csv|jsonl] [-o FILE] PATTERN...\n", 0),
            0u)
      << help.out;
  EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(Skyl(dir_, {"export", "-h"}).out, help.out);

  // Only the exact word is the command; the others keep their old meaning.
  const std::string banner =
      "\nSkyledger v1.00 -- Jan 11 1998\n"
      "(c) Skyledger contributors <skyledger@example.org>\n\n";
  for (const std::string word : {"Export", "exports", " export"}) {
    const testing::Outcome run = Skyl(dir_, {word, "c.dat", "x.csv"});
    EXPECT_EQ(run.out, banner + "You're typing jibberish.  What's `" + word +
                           "' supposed to mean anyway?\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
  }
  EXPECT_EQ(Listing(dir_), "c.dat d ");
}

TEST_F(ExportTest, EveryFailureHasOneMessageItsStatusAndLeavesTheOutputAlone) {
  std::filesystem::create_directory(dir_.path() / "sub.dat");
  Put("out.csv", "EARLIER\n");
  const std::string try_help = "Try 'skyl export --help'.\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string stdout_path = "";
  } kCases[] = {
      {{"export"}, 2, "skyl: missing operand\n" + try_help},
      {{"export", "-o", "out.csv"}, 2, "skyl: missing operand\n" + try_help},
      {{"export", "--bogus", "c.dat"}, 2, "skyl: unrecognized option '--bogus'\n" + try_help},
      {{"export", "-x", "c.dat"}, 2, "skyl: invalid option -- 'x'\n" + try_help},
      {{"export", "--unique=yes", "c.dat"},
       2,
       "skyl: option '--unique' doesn't allow an argument\n" + try_help},
      {{"export", "c.dat", "--format"},
       2,
       "skyl: option '--format' requires an argument\n" + try_help},
      {{"export", "c.dat", "-o"}, 2, "skyl: option requires an argument -- 'o'\n" + try_help},
      {{"export", "--format", "xml", "-o", "out.csv", "c.dat"},
       2,
       "skyl: invalid argument 'xml' for '--format' (valid: csv, jsonl)\n" + try_help},
      {{"export", "--format=CSV", "c.dat"},
       2,
       "skyl: invalid argument 'CSV' for '--format' (valid: csv, jsonl)\n" + try_help},
      {{"export", "--format=", "c.dat"},
       2,
       "skyl: invalid argument '' for '--format' (valid: csv, jsonl)\n" + try_help},
      {{"export", "-o", "out.csv", "out.csv"},
       1,
       "skyl: out.csv: warning: input file is output file; skipped\n"
       "skyl: no datafile to read: each one that matched is the output file\n"},
      {{"export", "-o", "out.csv", "c.dat", "*.none"}, 1, "skyl: *.none: no file matches\n"},
      {{"export", "-o", "out.csv", "gone.dat"}, 1, "skyl: gone.dat: No such file or directory\n"},
      {{"export", "-o", "out.csv", "sub.dat"}, 1, "skyl: sub.dat: Is a directory\n"},
      {{"export", "-o", "out.csv", "c.dat/x"}, 1, "skyl: c.dat/x: Not a directory\n"},
      {{"export", "-o", "", "c.dat"}, 1, "skyl: cannot create '': No such file or directory\n"},
      {{"export", "-o", "none/x.csv", "c.dat"},
       1,
       "skyl: cannot create none/x.csv: No such file or directory\n"},
      {{"export", "-o", "/dev/full", "c.dat"},
       1,
       "skyl: write error on /dev/full: No space left on device\n"},
      {{"export", "c.dat"},
       1,
       "skyl: write error on standard output: No space left on device\n",
       "/dev/full"},
      {{"export", "--help"},
       1,
       "skyl: write error on standard output: No space left on device\n",
       "/dev/full"},
  };
  for (const auto& c : kCases) {
    const testing::Outcome run = Skyl(dir_, c.args, c.stdout_path);
    EXPECT_EQ(run.err, c.err) << c.args.back();
    EXPECT_EQ(run.status, c.status) << c.args.back();
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.csv"), "EARLIER\n");
  }
  EXPECT_EQ(Listing(dir_), "c.dat d out.csv sub.dat ");
}

TEST_F(ExportTest, FileThatCannotBeReadStopsTheExportBeforeTheOutputIsReplaced) {
  if (!testing::UnprivilegedCanRun(SKYL_BINARY)) {
    GTEST_SKIP() << "user nobody cannot reach the built program here";
  }
  Put("out.csv", "EARLIER\n");
  ::chmod((dir_ / "out.csv").c_str(), 0666);  // the output is one that nobody may write
  Put("locked.dat", "\nName=Lou\nEnd\n");
  ::chmod((dir_ / "locked.dat").c_str(), 0);
  if (::geteuid() != 0 && ::access((dir_ / "locked.dat").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "permissions do not apply";
  }
  const testing::Outcome run =
      Skyl(dir_, {"export", "-o", "out.csv", "c.dat", "locked.dat"}, "", true);
  EXPECT_EQ(run.err, "skyl: locked.dat: Permission denied\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(File("out.csv"), "EARLIER\n");
  EXPECT_EQ(Listing(dir_), "c.dat d locked.dat out.csv ");
}

TEST_F(ExportTest, MemoryDoesNotGrowWithTheNumberOfRecords) {
  long peak_kib[2] = {};
  const int counts[2] = {2000, 200000};
  for (int i = 0; i < 2; ++i) {
    std::string text;
    for (int r = 0; r < counts[i]; ++r)
      text += "Name=P" + std::to_string(r) + "\nSun=21Ari14 \nEnd\n";
    Put("many.dat", text);
    for (const char* format : {"csv", "jsonl"}) {
      testing::RunOptions options;
      options.cwd = dir_.path().string();
      options.measure_memory = true;
      // The reader on worker threads holds a few 1 MiB chunks a worker,
      // which would hide the exporter's own use in files this small.
      options.env = {"SKYL_THREADS=1"};
      const testing::Outcome run = testing::Run(
          SKYL_BINARY, {"export", "--format", format, "-o", "/dev/null", "many.dat"}, options);
      ASSERT_EQ(run.status, 0) << run.err;
      peak_kib[i] = std::max(peak_kib[i], run.peak_rss_kib);
    }
  }
  // A hundred times the records, 5 MB more datafile: at most 1 MiB more memory.
  EXPECT_GT(peak_kib[0], 0);
  EXPECT_LT(peak_kib[1] - peak_kib[0], 1024) << peak_kib[0] << " KiB, then " << peak_kib[1];
}

// One record as the test wrote it: the name line's bytes, the name that the
// record keeps, and the planet entries (sign 0 for none).
struct Person {
  std::string written;
  std::string kept;
  std::array<std::array<int, 4>, 19> planets{};  // sign, degree, minute, retrograde
  long long line = 0;
};

constexpr const char* kPlanets[] = {"Sun",     "Moon",     "Mercury",    "Venus",   "Mars",
                                    "Jupiter", "Saturn",   "Uranus",     "Neptune", "Pluto",
                                    "Cupido",  "Hades",    "Zeus",       "Kronos",  "Apollon",
                                    "Admetos", "Vulkanus", "Proserpina", "Poseido"};
constexpr const char* kSignAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                        "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
constexpr const char* kSigns[] = {"Aries",       "Taurus",    "Gemini",   "Cancer",
                                  "Leo",         "Virgo",     "Libra",    "Scorpio",
                                  "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Hostile names, and a datafile of them with planets in every odd form that
// two columns can hold.
std::vector<Person> HostilePeople() {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Anna \"Ann\" Lind", "Anna \"Ann\" Lind"},
      {"Lind, Anna", "Lind, Anna"},
      {"back\\slash\\", "back\\slash\\"},
      {"tab\there", "tab\there"},
      {"cr\rinside", "cr\rinside"},
      {"ends in cr\r\r", "ends in cr\r"},  // one CR goes with the line end
      {"bad \xFF\xFE bytes", "bad \xFF\xFE bytes"},
      {"cut \xE2\x82", "cut \xE2\x82"},
      {"\xC0\xAF overlong", "\xC0\xAF overlong"},
      {Repeat("\xE2\x82\xAC", 17), Repeat("\xE2\x82\xAC", 17)},  // 51 bytes
      {Repeat("\xC3\xA9", 25) + "x", Repeat("\xC3\xA9", 25) + "x"},
      {Repeat("\xF0\x9F\x8C\x9E", 12) + ",\"x", Repeat("\xF0\x9F\x8C\x9E", 12) + ",\"x"},
      {Repeat("\xC3\xA9", 26), Repeat("\xC3\xA9", 25)},  // 52 bytes: cut whole
      {"", ""},
      {" a=b ", " a=b "},
      {"Wendy", "Wendy"},
  };
  const int degrees[] = {-9, -3, 0, 5, 29, 99};
  const int minutes[] = {-9, 0, 1, 59, 99, 7};
  std::vector<Person> people;
  for (std::size_t i = 0; i < names.size() * 3; ++i) {
    Person person;
    person.written = names[i % names.size()].first;
    person.kept = names[i % names.size()].second;
    if (i % 7 != 3) {  // some have no planet at all
      for (int p = 0; p < 19; ++p) {
        if ((i * 7 + static_cast<std::size_t>(p) * 3) % 5 == 0) continue;
        person.planets[p] = {static_cast<int>((i + p) % 12) + 1, degrees[(i + p) % 6],
                             minutes[(i * 5 + p) % 6], (i + p) % 3 == 0 ? 1 : 0};
      }
    }
    people.push_back(person);
  }
  return people;
}

std::string DatafileOf(std::vector<Person>& people) {
  std::string text;
  long long line = 0;
  for (Person& person : people) {
    text += "\nName=" + person.written + "\n";
    person.line = line + 2;
    line += 2;
    for (int p = 0; p < 19; ++p) {
      const auto& [sign, degree, minute, retrograde] = person.planets[p];
      if (sign == 0) continue;
      char planet_line[64];
      std::snprintf(planet_line, sizeof planet_line, "%s=%2d%s%2d %s\n", kPlanets[p], degree,
                    kSignAbbrevs[sign - 1], minute, retrograde ? "R" : "");
      text += planet_line;
      ++line;
    }
    text += "End\n";
    ++line;
  }
  return text;
}

// The CSV rows that the people make, field by field, built from the model.
std::vector<std::vector<std::string>> ExpectedRows(const std::vector<Person>& people,
                                                   const std::string& file) {
  std::vector<std::vector<std::string>> rows = {{"record", "name", "file", "line", "planet", "sign",
                                                 "degree", "minute", "retrograde", "longitude"}};
  for (std::size_t i = 0; i < people.size(); ++i) {
    const Person& person = people[i];
    const std::vector<std::string> start = {std::to_string(i + 1), person.kept, file,
                                            std::to_string(person.line)};
    bool any = false;
    for (int p = 0; p < 19; ++p) {
      const auto& [sign, degree, minute, retrograde] = person.planets[p];
      if (sign == 0) continue;
      any = true;
      char longitude[32];
      std::snprintf(longitude, sizeof longitude, "%.4f", (sign - 1) * 30 + degree + minute / 60.0);
      std::vector<std::string> row = start;
      row.insert(row.end(), {kPlanets[p], kSigns[sign - 1], std::to_string(degree),
                             std::to_string(minute), retrograde ? "TRUE" : "FALSE", longitude});
      rows.push_back(row);
    }
    if (!any) {
      std::vector<std::string> row = start;
      row.resize(10);
      rows.push_back(row);
    }
  }
  return rows;
}

// A strict RFC 4180 reader for LF line ends: a field is quoted or holds no
// quote, CR or LF; anything else fails the test.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::size_t at = 0;
  while (at < text.size()) {
    std::string field;
    if (text[at] == '"') {
      ++at;
      while (true) {
        if (at >= text.size()) {
          ADD_FAILURE() << "unterminated quoted field";
          return rows;
        }
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        field += text[at++];
      }
    } else {
      while (at < text.size() && text[at] != ',' && text[at] != '\n') {
        if (text[at] == '"' || text[at] == '\r') {
          ADD_FAILURE() << "unquoted field with a quote or CR at byte " << at;
          return rows;
        }
        field += text[at++];
      }
    }
    row.push_back(field);
    if (at >= text.size()) {
      ADD_FAILURE() << "last row without its line end";
      return rows;
    }
    if (text[at++] == '\n') rows.push_back(std::exchange(row, {}));
  }
  return rows;
}

TEST_F(ExportTest, CsvReadsBackToEveryFieldOfTheRecords) {
  std::vector<Person> people = HostilePeople();
  Put("hostile.dat", DatafileOf(people));
  const testing::Outcome run = Skyl(dir_, {"export", "-o", "h.csv", "hostile.dat"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The one name that is too long is cut, each time it comes.
  std::string warnings;
  for (const Person& person : people) {
    if (person.written.size() <= 51) continue;
    warnings +=
        "skyl: hostile.dat: warning: long name cut (line " + std::to_string(person.line) + ")\n";
  }
  EXPECT_EQ(run.err, warnings);
  const auto rows = ParseCsv(File("h.csv"));
  const auto expected = ExpectedRows(people, "hostile.dat");
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

// Reads the CSV with Python's csv module and the JSON Lines with its json
// module, prints every CSV row with the name in hex, and checks that each JSON
// line holds the same record: the name with every byte that is not part of
// valid UTF-8 as U+FFFD, the same planets, the same longitudes.
constexpr std::string_view kPythonCheck = R"(
import codecs, csv, json, sys
codecs.register_error('each', lambda e: ('\ufffd' * (e.end - e.start), e.end))
with open(sys.argv[1], encoding='utf-8', errors='surrogateescape', newline='') as f:
    rows = list(csv.reader(f, strict=True))
records = {}
for row in rows[1:]:
    name = row[1].encode('utf-8', errors='surrogateescape')
    print('\t'.join([row[0], name.hex()] + row[2:]))
    records.setdefault(int(row[0]), (name, row[2], int(row[3]), {}))
    if row[4]:
        records[int(row[0])][3][row[4]] = {'sign': row[5], 'degree': int(row[6]),
            'minute': int(row[7]), 'retrograde': row[8] == 'TRUE', 'longitude': float(row[9])}
lines = 0
with open(sys.argv[2], 'rb') as f:
    for raw in f:
        assert raw.endswith(b'\n')
        obj = json.loads(raw.decode('utf-8'))
        name, file, line, planets = records[obj['record']]
        assert obj['name'] == name.decode('utf-8', errors='each'), (obj['name'], name)
        assert obj['file'] == file and obj['line'] == line
        assert obj['planets'] == planets, (obj['planets'], planets)
        assert list(obj) == ['record', 'name', 'file', 'line', 'planets']
        lines += 1
assert lines == len(records)
print('json lines', lines)
)";

TEST_F(ExportTest, PythonReadsTheSameRecordsFromBothFormats) {
  if (std::system("python3 -c 'import csv, json' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not installed";
  }
  std::vector<Person> people = HostilePeople();
  Put("hostile.dat", DatafileOf(people));
  Put("check.py", kPythonCheck);
  ASSERT_EQ(Skyl(dir_, {"export", "-o", "h.csv", "hostile.dat"}).status, 0);
  ASSERT_EQ(Skyl(dir_, {"export", "-o", "h.jsonl", "hostile.dat"}).status, 0);
  const std::string command =
      "cd '" + dir_.path().string() + "' && python3 check.py h.csv h.jsonl > py.txt 2> py.err";
  ASSERT_EQ(std::system(command.c_str()), 0) << File("py.err");
  std::string expected;
  const auto rows = ExpectedRows(people, "hostile.dat");
  for (std::size_t i = 1; i < rows.size(); ++i) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : rows[i][1]) hex += std::string{kHex[c >> 4], kHex[c & 15]};
    expected += rows[i][0] + "\t" + hex;
    for (std::size_t f = 2; f < rows[i].size(); ++f) expected += "\t" + rows[i][f];
    expected += "\n";
  }
  expected += "json lines " + std::to_string(people.size()) + "\n";
  EXPECT_EQ(File("py.txt"), expected);
}

}  // namespace
}  // namespace skyl
