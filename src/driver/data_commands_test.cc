// End-to-end tests of what the data commands share, as tables with a row per
// command and case: the format picked by --format or the output's extension,
// the usage errors (over count, export, select, aspects and crosstab), the
// failures that leave the output as it was, an input that is the output, the
// help, and the exact command words. What each command alone does is tested
// in its own test file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;
using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kExamples = testing::ReadFile(SKYL_SOURCE_DIR "/testdata/examples.dat");

const std::string kCsvHeader =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n";

std::string TryHelp(const std::string& command) {
  return "Try 'skyl " + command + " --help'.\n";
}

std::vector<std::string> Joined(const std::string& command, std::vector<std::string> args) {
  args.insert(args.begin(), command);
  return args;
}

class DataCommandTest : public SkylTest {
 public:
  // The directory holds these files and nothing else.
  void Prepare(const Files& files) {
    Clear();
    for (const auto& [name, bytes] : files) Put(name, bytes);
  }
};

// --- Positions outside their sign (export's rows are in export_test.cc) ---

TEST_F(DataCommandTest, CountWarnsOfPositionsOutsideTheirSignAndStillCountsThem) {
  Put("o.dat", kOutOfRange);
  for (const char* threads : {"SKYL_THREADS=1", "SKYL_THREADS=2", "SKYL_THREADS=16"}) {
    SCOPED_TRACE(threads);
    const Outcome run = Direct({"count", "--format", "csv", "o.dat"}, {.env = {threads}});
    EXPECT_EQ(run.err, kOutOfRangeWarnings);
    EXPECT_EQ(run.status, 0);
    // planet,sign,observed,n,...: each position in its sign, as write lists it.
    for (const char* row : {"\nMoon,Taurus,1,1,", "\nMars,Aries,1,1,", "\nJupiter,Cancer,1,1,",
                            "\nSaturn,Pisces,1,1,", "\nSun,Leo,1,2,", "\nSun,Aries,1,2,"}) {
      EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
    }
  }
}

// --- The format ---

TEST_F(DataCommandTest, FormatComesFromTheOptionOrTheOutputsExtension) {
  Files files = kDamagedDatafiles;
  files.emplace_back("a.dat", kExamples);
  Prepare(files);
  const std::string listing = Listing();
  // What each command reads, before and after the options (which may come
  // among the operands), and what it warns of.
  const struct Input {
    std::vector<std::string> before, after;
    std::string err;
  } count_input{{"a.dat"}, {}, ""}, export_input{{"c.dat"}, {"d/*.dat"}, kDamagedDatafileWarnings};
  const auto args = [](const std::string& command, const Input& input,
                       const std::vector<std::string>& options) {
    std::vector<std::string> all = input.before;
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), input.after.begin(), input.after.end());
    return Joined(command, all);
  };
  // Each format as --format writes it to standard output, known by how it
  // begins.
  std::map<std::string, std::string> written;
  const struct {
    std::string command;
    const Input& input;
    std::string format;
    std::string begins;
  } formats[] = {
      {"count", count_input, "text", "group:    a.dat\n"},
      {"count", count_input, "csv", "planet,sign,observed,"},
      {"count", count_input, "json", "{\n  \"group\": "},
      {"count", count_input, "svg", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "},
      {"export", export_input, "csv", kCsvHeader + "1,Cleo,c.dat,2,,,,,,\n"},
      {"export", export_input, "jsonl", "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\","},
  };
  for (const auto& f : formats) {
    const Outcome run = Direct(args(f.command, f.input, {"--format", f.format}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, f.input.err);
    EXPECT_TRUE(run.out.starts_with(f.begins)) << f.command << " " << f.format << ": " << run.out;
    written[f.command + " " + f.format] = run.out;
  }
  // Without --format: text for count, CSV for export.
  EXPECT_EQ(Direct(args("count", count_input, {})).out, written["count text"]);
  EXPECT_EQ(Direct(args("export", export_input, {})).out, written["export csv"]);

  const struct {
    std::string command;
    std::vector<std::string> options;
    std::string file;  // empty: standard output
    std::string format;
  } cases[] = {
      {"count", {"-o", "x.csv"}, "x.csv", "csv"},
      {"count", {"-ox.json"}, "x.json", "json"},
      {"count", {"--output=x.txt"}, "x.txt", "text"},
      {"count", {"-o", "map.svg"}, "map.svg", "svg"},
      {"count", {"--format", "text", "-o", "y.csv"}, "y.csv", "text"},
      {"count", {"-o", "y.json", "--format=csv"}, "y.json", "csv"},
      {"count", {"--format", "json", "--format", "csv"}, "", "csv"},  // the last one counts
      {"export", {"-o", "out.csv"}, "out.csv", "csv"},
      {"export", {"-o", "out.jsonl"}, "out.jsonl", "jsonl"},
      {"export", {"--output=OUT.JSONL"}, "OUT.JSONL", "csv"},  // the extension as written
      {"export", {"-oout.txt"}, "out.txt", "csv"},
      {"export", {"-o", "out.json"}, "out.json", "csv"},  // count's extension, not export's
      {"export", {"-o", "out.csv", "--format=jsonl"}, "out.csv", "jsonl"},
      {"export", {"--format", "csv", "-o", "out.jsonl"}, "out.jsonl", "csv"},
      {"export", {"--format", "jsonl", "--format", "csv"}, "", "csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.options[0] + " " + c.options.back());
    if (!c.file.empty()) Put(c.file, "EARLIER\n");
    const Outcome run =
        Direct(args(c.command, c.command == "count" ? count_input : export_input, c.options));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.command == "count" ? count_input.err : export_input.err);
    const std::string& expected = written[c.command + " " + c.format];
    if (c.file.empty()) {
      EXPECT_EQ(run.out, expected);
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(File(c.file), expected);
      std::filesystem::remove(Path(c.file));
    }
  }
  EXPECT_EQ(Listing(), listing);
}

// --- Usage errors ---

// The data commands in the order of the columns below, with what each needs
// before its own checks pass (crosstab its two axes).
const struct Command {
  std::string name;
  std::vector<std::string> needs;
} kCommands[] = {
    {"count", {}},
    {"export", {}},
    {"select", {}},
    {"aspects", {}},
    {"crosstab", {"--rows", "Sun", "--cols", "Moon"}},
};

TEST_F(DataCommandTest, UsageErrorsAreToldWithTheWayToHelp) {
  Prepare({{"a.dat", kExamples}, {"c.dat", "\nName=Cleo\nEnd\n\n"}, {"out.csv", "EARLIER\n"}});
  const std::string listing = Listing();
  const std::string no_condition =
      "--where 'x': column 1: expected a planet, 'count', 'not' or '('";
  const std::string bad_control_condition =
      "--control-where 'Sun in Arie': column 8: expected a sign, an element, a modality or a "
      "polarity";
  const auto bad_format = [](const std::string& value, const std::string& valid) {
    return "invalid argument '" + value + "' for '--format' (valid: " + valid + ")";
  };
  const struct {
    std::vector<std::string> args;
    std::string messages[5];  // count, export, select, aspects, crosstab
  } cases[] = {
      {{},
       {"missing operand", "missing operand", "missing operand", "missing operand",
        "missing operand"}},
      {{"--unique", "--where", "Sun known"},
       {"missing operand", "missing operand", "missing operand", "missing operand",
        "missing operand"}},
      {{"--frobnicate", "a.dat"},
       {"unrecognized option '--frobnicate'", "unrecognized option '--frobnicate'",
        "unrecognized option '--frobnicate'", "unrecognized option '--frobnicate'",
        "unrecognized option '--frobnicate'"}},
      {{"a.dat", "-x"},
       {"invalid option -- 'x'", "invalid option -- 'x'", "invalid option -- 'x'",
        "invalid option -- 'x'", "invalid option -- 'x'"}},
      {{"a.dat", "-o"},
       {"option requires an argument -- 'o'", "option requires an argument -- 'o'",
        "option requires an argument -- 'o'", "option requires an argument -- 'o'",
        "option requires an argument -- 'o'"}},
      {{"--unique=yes", "a.dat"},
       {"option '--unique' doesn't allow an argument",
        "option '--unique' doesn't allow an argument",
        "option '--unique' doesn't allow an argument",
        "option '--unique' doesn't allow an argument",
        "option '--unique' doesn't allow an argument"}},
      {{"a.dat", "--where"},
       {"option '--where' requires an argument", "option '--where' requires an argument",
        "option '--where' requires an argument", "option '--where' requires an argument",
        "option '--where' requires an argument"}},
      {{"a.dat", "--format"},
       {"option '--format' requires an argument", "option '--format' requires an argument",
        "unrecognized option '--format'", "option '--format' requires an argument",
        "option '--format' requires an argument"}},
      {{"--format", "xml", "a.dat"},
       {bad_format("xml", "text, csv, json, svg"), bad_format("xml", "csv, jsonl"),
        "unrecognized option '--format'", bad_format("xml", "text, csv, json"),
        bad_format("xml", "text, csv, json, svg")}},
      {{"--format=", "a.dat"},
       {bad_format("", "text, csv, json, svg"), bad_format("", "csv, jsonl"),
        "unrecognized option '--format='", bad_format("", "text, csv, json"),
        bad_format("", "text, csv, json, svg")}},
      {{"--format=CSV", "a.dat"},
       {bad_format("CSV", "text, csv, json, svg"), bad_format("CSV", "csv, jsonl"),
        "unrecognized option '--format=CSV'", bad_format("CSV", "text, csv, json"),
        bad_format("CSV", "text, csv, json, svg")}},
      // A bad --format is told before a bad condition, and that before a
      // missing operand.
      {{"--where", "x", "--format", "xml"},
       {bad_format("xml", "text, csv, json, svg"), bad_format("xml", "csv, jsonl"),
        "unrecognized option '--format'", bad_format("xml", "text, csv, json"),
        bad_format("xml", "text, csv, json, svg")}},
      {{"--where", "x"}, {no_condition, no_condition, no_condition, no_condition, no_condition}},
      {{"--where", "Sun known", "--where", "x", "a.dat"},
       {no_condition, no_condition, no_condition, no_condition, no_condition}},
      {{"--control-where", "Sun known", "a.dat"},
       {"--control-where given without --control", "unrecognized option '--control-where'",
        "unrecognized option '--control-where'", "--control-where given without --control",
        "--control-where given without --control"}},
      {{"--control", "a.dat", "--control-where", "Sun in Arie", "a.dat"},
       {bad_control_condition, "unrecognized option '--control'", "unrecognized option '--control'",
        bad_control_condition, bad_control_condition}},
      {{"--control", "a.dat", "--control-where", "Sun known"},
       {"missing operand", "unrecognized option '--control'", "unrecognized option '--control'",
        "missing operand", "missing operand"}},
      {{"--co", "a.dat", "a.dat"},
       {"option '--co' is ambiguous; possibilities: '--confidence' '--control' '--control-where'",
        "unrecognized option '--co'", "unrecognized option '--co'",
        "option '--co' is ambiguous; possibilities: '--control' '--control-where' '--confidence'",
        "option '--co' is ambiguous; possibilities: '--cols' '--control' '--control-where' "
        "'--confidence'"}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
      const Command& command = kCommands[i];
      for (const bool to_file : {false, true}) {
        SCOPED_TRACE(command.name + (to_file ? " -o out.csv: " : ": ") + c.messages[i]);
        std::vector<std::string> args = command.needs;
        if (to_file) args.insert(args.end(), {"-o", "out.csv"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = Direct(Joined(command.name, args));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "skyl: " + c.messages[i] + "\n" + TryHelp(command.name));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(File("out.csv"), "EARLIER\n");
      }
    }
  }
  EXPECT_EQ(Listing(), listing);
}

TEST_F(DataCommandTest, DoubleDashEndsTheOptions) {
  Prepare(
      {{"-x.dat", "Name=Ben\nSun= 5Tau 3 R\nEnd\nName=Dora\nSun= 1Ari 0 \nMoon=29Pis59 \nEnd\n"}});
  const struct {
    std::string command;
    std::string begins;
  } cases[] = {
      {"count", "group:    -x.dat\n          2 records in 1 file;"},
      {"export", kCsvHeader + "1,Ben,-x.dat,1,Sun,Taurus,5,3,TRUE,35.0500\n"
                              "2,Dora,-x.dat,4,Sun,Aries,1,0,FALSE,1.0000\n"
                              "2,Dora,-x.dat,4,Moon,Pisces,29,59,FALSE,359.9833\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome run = Direct({c.command, "--unique", "--", "-x.dat"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(c.begins)) << run.out;
  }
}

// --- Failures ---

TEST_F(DataCommandTest, FailuresAreToldOnceAndLeaveTheOutputAsItWas) {
  Prepare({{"a.dat", kExamples}, {"c.dat", "\nName=Cleo\nEnd\n\n"}, {"out.csv", "EARLIER\n"}});
  MakeDirectory("dir.dat");
  const std::string listing = Listing();
  const std::string full_stdout = "skyl: write error on standard output: No space left on device\n";
  const struct {
    std::string command;
    std::vector<std::string> args;
    std::string err;
    std::string stdout_path = "";
  } cases[] = {
      {"count", {"-o", "out.csv", "a.dat", "none*.dat"}, "skyl: none*.dat: no file matches\n"},
      {"count",
       {"-o", "out.csv", "a.dat", "gone.dat"},
       "skyl: gone.dat: No such file or directory\n"},
      {"count", {"-o", "out.csv", "a.dat", "dir.dat"}, "skyl: dir.dat: Is a directory\n"},
      {"count",
       {"-o", "out.csv", "a.dat", "--control", "none*.dat"},
       "skyl: none*.dat: no file matches\n"},
      {"count",
       {"a.dat", "-o", "no/such/out.csv"},
       "skyl: cannot create no/such/out.csv: No such file or directory\n"},
      {"count", {"a.dat", "-o", ""}, "skyl: cannot create '': No such file or directory\n"},
      {"count",
       {"a.dat", "-o", "/dev/full"},
       "skyl: write error on /dev/full: No space left on device\n"},
      {"count", {"a.dat"}, full_stdout, "/dev/full"},
      {"count", {"--help"}, full_stdout, "/dev/full"},
      {"export", {"-o", "out.csv", "c.dat", "*.none"}, "skyl: *.none: no file matches\n"},
      {"export", {"-o", "out.csv", "gone.dat"}, "skyl: gone.dat: No such file or directory\n"},
      {"export", {"-o", "out.csv", "dir.dat"}, "skyl: dir.dat: Is a directory\n"},
      {"export", {"-o", "out.csv", "c.dat/x"}, "skyl: c.dat/x: Not a directory\n"},
      {"export", {"-o", "", "c.dat"}, "skyl: cannot create '': No such file or directory\n"},
      {"export",
       {"-o", "none/x.csv", "c.dat"},
       "skyl: cannot create none/x.csv: No such file or directory\n"},
      {"export",
       {"-o", "/dev/full", "c.dat"},
       "skyl: write error on /dev/full: No space left on device\n"},
      {"export", {"c.dat"}, full_stdout, "/dev/full"},
      {"export", {"--help"}, full_stdout, "/dev/full"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.back());
    const std::vector<std::string> args = Joined(c.command, c.args);
    const Outcome run = c.stdout_path.empty() ? Direct(args) : DirectTo(c.stdout_path, args);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.csv"), "EARLIER\n");
  }
  EXPECT_EQ(Listing(), listing);
}

TEST_F(DataCommandTest, FileThatCannotBeReadStopsTheRunBeforeTheOutputIsReplaced) {
  if (!testing::UnprivilegedCanRun(SKYL_BINARY)) {
    GTEST_SKIP() << "user nobody cannot reach the built program here";
  }
  Prepare({{"a.dat", kExamples},
           {"c.dat", "\nName=Cleo\nEnd\n\n"},
           {"locked.dat", "\nName=Lou\nEnd\n"}});
  ASSERT_EQ(::chmod(Path("locked.dat").c_str(), 0), 0);
  if (::geteuid() != 0 && ::access(Path("locked.dat").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "permissions do not apply";
  }
  for (const auto& [command, first] : {std::pair<std::string, std::string>{"count", "a.dat"},
                                       std::pair<std::string, std::string>{"export", "c.dat"}}) {
    SCOPED_TRACE(command);
    Put("out.csv", "EARLIER\n");
    ASSERT_EQ(::chmod(Path("out.csv").c_str(), 0666), 0);  // an output that nobody may write
    const Outcome run =
        Direct({command, "-o", "out.csv", first, "locked.dat"}, {.unprivileged = true});
    EXPECT_EQ(run.err, "skyl: locked.dat: Permission denied\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File("out.csv"), "EARLIER\n");
    EXPECT_EQ(Listing(), "a.dat c.dat locked.dat out.csv ");
  }
}

TEST_F(DataCommandTest, OutputFileIsReplacedWithTheModeItHad) {
  Prepare({{"a.dat", kExamples}, {"c.dat", "\nName=Cleo\nEnd\n\n"}, {"out.txt", "EARLIER\n"}});
  ASSERT_EQ(::chmod(Path("out.txt").c_str(), 0640), 0);
  for (const auto& [command, first, begins] :
       {std::tuple<std::string, std::string, std::string>{"count", "a.dat", "group:    a.dat\n"},
        std::tuple<std::string, std::string, std::string>{"export", "c.dat", kCsvHeader}}) {
    SCOPED_TRACE(command);
    const Outcome run = Direct({command, first, "-o", "out.txt"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(File("out.txt").starts_with(begins)) << File("out.txt");
    struct stat info;
    ASSERT_EQ(::stat(Path("out.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Listing(), "a.dat c.dat out.txt ");
  }
}

// --- An input that is the output ---

TEST_F(DataCommandTest, InputThatIsTheOutputIsSkipped) {
  const std::string skipped = "skyl: all.dat: warning: input file is output file; skipped\n";
  const std::string nothing =
      "skyl: no datafile to read: each one that matched is the output file\n";
  const std::string old = "Name=Old\nEnd\n";
  Files export_files = kDamagedDatafiles;
  export_files.emplace_back("all.dat", old);
  const struct {
    std::string command;
    Files files;
    std::vector<std::string> args;
    std::string stdout_path;  // or empty: the run's standard output is its own
    int status;
    std::string err;
    std::string all;  // what all.dat holds afterwards, or begins with
    bool whole;
  } cases[] = {
      {"count",
       {{"a.dat", kExamples}, {"all.dat", "Name=Old\nSun= 1Ari 0 \nEnd\n"}},
       {"*.dat", "-o", "all.dat"},
       "",
       0,
       skipped,
       "group:    *.dat\n          6 records in 1 file;",
       false},
      {"count",
       {{"a.dat", kExamples}, {"all.dat", old}},
       {"a.dat", "all.dat"},
       "all.dat",
       0,
       skipped,
       "group:    a.dat all.dat\n          6 records in 1 file;",
       false},
      {"export",
       export_files,
       {"-o", "all.dat", "*.dat", "d/a.dat"},
       "",
       0,
       skipped + "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n",
       kCsvHeader + "1,Cleo,c.dat,2,,,,,,\n"
                    "2,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333\n"
                    "2,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667\n",
       true},
      {"export",
       export_files,
       {"--format=jsonl", "c.dat", "all.dat"},
       "all.dat",
       0,
       skipped,
       "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\",\"line\":2,\"planets\":{}}\n",
       true},
      // A group or a control left with nothing to read is an error, and the
      // output is left alone.
      {"count",
       {{"all.dat", old}},
       {"-o", "all.dat", "all.dat"},
       "",
       1,
       skipped + nothing,
       old,
       true},
      {"count",
       {{"a.dat", kExamples}, {"all.dat", old}},
       {"a.dat", "--control", "all.dat", "-o", "all.dat"},
       "",
       1,
       skipped + nothing,
       old,
       true},
      {"export",
       {{"all.dat", old}},
       {"-o", "all.dat", "all.dat"},
       "",
       1,
       skipped + nothing,
       old,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args[0] + " " + c.args.back() +
                 (c.stdout_path.empty() ? "" : " > " + c.stdout_path));
    Prepare(c.files);
    const std::vector<std::string> args = Joined(c.command, c.args);
    const Outcome run = c.stdout_path.empty() ? Direct(args) : DirectTo(c.stdout_path, args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    if (c.whole) {
      EXPECT_EQ(File("all.dat"), c.all);
    } else {
      EXPECT_TRUE(File("all.dat").starts_with(c.all)) << File("all.dat");
    }
  }
}

// --- Help and the command words ---

TEST_F(DataCommandTest, HelpGoesToStandardOutputAndComesFirst) {
  Prepare({{"a.dat", kExamples}});
  const struct {
    std::string command;
    std::string usage;
    std::string listed;  // a line of the help
  } cases[] = {
      {"count", "Usage: skyl count [OPTION]... PATTERN...\n", "\n  --control PATTERN  "},
      {"export", "Usage: skyl export [--where EXPR]... [--unique] [--format csv|jsonl] [-o FILE]\n",
       "\nExit status: 0 on success;"},
      {"select", "Usage: skyl select [--where EXPR]... [--unique] [-o FILE] PATTERN...\n",
       "\n  --where 'count(all in water) >= 4'"},
      {"aspects", "Usage: skyl aspects [OPTION]... PATTERN...\n", "\n  -o, --output FILE  "},
      {"crosstab", "Usage: skyl crosstab --rows POINT[:GROUPING] --cols POINT[:GROUPING]\n",
       "\n  -o, --output FILE  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome help = Direct({c.command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with(c.usage)) << help.out;
    EXPECT_NE(help.out.find(c.listed), std::string::npos);
    // The conditions in every data command's help, before its exit status.
    EXPECT_NE(help.out.find("\nA condition EXPR tells of the positions of a record:\n"),
              std::string::npos);
    EXPECT_TRUE(help.out.ends_with("2 on a usage error.\n"));
    std::vector<std::vector<std::string>> before_all = {
        {"-h"}, {"a.dat", "--help", "--unique"}, {"none.dat", "--help"}, {"-h", "--where", "Marz"}};
    // A command without --format refuses it before it looks at -h.
    if (c.command != "select") before_all.push_back({"-h", "--format", "xml"});
    for (const std::vector<std::string>& args : before_all) {
      SCOPED_TRACE(args.back());
      const Outcome run = Direct(Joined(c.command, args));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, help.out);
    }
    // To a standard output closed at start, the help is a write error.
    const Outcome closed = Shell("exec \"$1\" " + c.command + " --help >&-");
    EXPECT_EQ(closed.err, "skyl: write error on standard output: Bad file descriptor\n");
    EXPECT_EQ(closed.status, 1);
  }
  EXPECT_EQ(Listing(), "a.dat ");
}

TEST_F(DataCommandTest, OnlyTheExactWordsCountAndExport) {
  Prepare({{"a.dat", kExamples}});
  // Every other word keeps its old meaning (doc/compatibility.md#command-words).
  for (const std::string word :
       {"Count", "counts", "COUNT", "recount", "Export", "exports", " export"}) {
    SCOPED_TRACE(word);
    const Outcome run = Direct({word, "a.dat", "out.csv"});
    EXPECT_EQ(run.out, kBanner + "You're typing jibberish.  What's `" + word +
                           "' supposed to mean anyway?\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    const Outcome alone = Direct({word});
    EXPECT_TRUE(alone.out.starts_with(kBanner + "Skyledger -- ")) << alone.out;
  }
  EXPECT_EQ(Listing(), "a.dat ");
}

}  // namespace
}  // namespace skyl::driver
