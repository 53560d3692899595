// End-to-end tests of what the data commands (count, export, select, aspects,
// crosstab) share, as tables with a row per command and case: the format
// picked by --format or the output's extension, the usage errors, the
// warnings of damaged datafiles, the groups as the text and JSON tell them
// (duplicates, overlap, selection), the failures that leave the output as it
// was, an input that is the output, the help, the exact command words and
// the same bytes on any number of threads. What each command alone does is
// tested in its own test file.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "driver/command_table.h"
#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;
using Files = std::vector<std::pair<std::string, std::string>>;

// Read when the program starts, by a path under the source directory, so the tests do not depend
// on the directory they are started in. The expected counts below rest on its six records.
const std::string kExamples = testing::ReadFile(SKYL_SOURCE_DIR "/testdata/examples.dat");

// The header of export's CSV. A record without positions still gets one row, with its number,
// name, file and line, and the columns from planet on left empty, as Cleo's rows below show.
const std::string kCsvHeader =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n";

std::string TryHelp(const std::string& command) {
  return "Try 'skyl " + command + " --help'.\n";
}

// Puts the command word in front and adds nothing else, so a case can leave out what crosstab
// needs or place it itself. Line is the variant that adds it.
std::vector<std::string> Joined(const std::string& command, std::vector<std::string> args) {
  args.insert(args.begin(), command);
  return args;
}

// The data commands in the order of the usage errors' columns, with what
// each needs before its own checks pass (crosstab its two axes).
const struct Command {
  std::string name;
  // Placed before a case's own arguments, so that the case fails for its own reason. Without its
  // axes crosstab would stop at "missing option '--rows'" before the shared checks for conditions
  // and operands are reached.
  std::vector<std::string> needs;
} kCommands[] = {
    {"count", {}},
    {"export", {}},
    {"select", {}},
    {"aspects", {}},
    {"crosstab", {"--rows", "Sun", "--cols", "Moon"}},
};

// The command, what it needs, then args.
std::vector<std::string> Line(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> line = {command};
  for (const Command& c : kCommands) {
    // For crosstab and g.dat this gives: crosstab --rows Sun --cols Moon g.dat. A word that is not
    // in kCommands gets no extra options.
    if (c.name == command) line.insert(line.end(), c.needs.begin(), c.needs.end());
  }
  line.insert(line.end(), args.begin(), args.end());
  return line;
}

class DataCommandTest : public SkylTest {
 public:
  // The directory holds these files and nothing else.
  void Prepare(const Files& files) {
    // Emptied first because some tests call this once per case, and a leftover file would be
    // matched by patterns such as * and would show up in Listing().
    Clear();
    for (const auto& [name, bytes] : files) Put(name, bytes);
  }
};

// --- Positions outside their sign (export's rows are in export_test.cc) ---

TEST_F(DataCommandTest, CountWarnsOfPositionsOutsideTheirSignAndStillCountsThem) {
  Put("o.dat", kOutOfRange);
  // One thread gives the order that the warnings must have; with two and sixteen the workers may
  // finish in another order, and the text must still be the same.
  for (const char* threads : {"SKYL_THREADS=1", "SKYL_THREADS=2", "SKYL_THREADS=16"}) {
    SCOPED_TRACE(threads);
    const Outcome run = Direct({"count", "--format", "csv", "o.dat"}, {.env = {threads}});
    EXPECT_EQ(run.err, kOutOfRangeWarnings);
    EXPECT_EQ(run.status, 0);
    // planet,sign,observed,n,...: each position in its sign, as write lists it.
    for (const char* row : {"\nMoon,Taurus,1,1,", "\nMars,Aries,1,1,", "\nJupiter,Cancer,1,1,",
                            "\nSaturn,Pisces,1,1,", "\nSun,Leo,1,2,", "\nSun,Aries,1,2,"}) {
      // Each row begins with the line feed before it, so it matches only at the start of a line.
      // The Sun has two positions in this file, one in Leo and one in Aries, which is why both of
      // its rows say 1 of 2.
      EXPECT_NE(run.out.find(row), std::string::npos) << row << "\n" << run.out;
    }
  }
}

// --- The format ---

TEST_F(DataCommandTest, FormatComesFromTheOptionOrTheOutputsExtension) {
  Files files = kDamagedDatafiles;
  files.emplace_back("a.dat", kExamples);
  files.emplace_back("g.dat", kSunMoon);
  Prepare(files);
  // Taken before the first run and compared after each group of cases: a temporary file or an
  // output left behind by any run would change it.
  const std::string listing = Listing();
  // What each command reads, before and after the options (which may come
  // among the operands), and what it warns of.
  const struct Input {
    std::vector<std::string> before, after;
    std::string err;
  } count_input{{"a.dat"}, {}, ""}, export_input{{"c.dat"}, {"d/*.dat"}, kDamagedDatafileWarnings},
      aspects_input{{"--pairs", "Sun-Moon", "g.dat"}, {}, ""},
      crosstab_input{{"--rows", "Sun", "--cols", "Moon", "g.dat"}, {}, ""};
  // The map holds pointers to the four inputs above, which live until the test ends. select is
  // missing because it has no --format; its outputs are tried on their own at the end.
  const std::map<std::string, const Input*> inputs = {{"count", &count_input},
                                                      {"export", &export_input},
                                                      {"aspects", &aspects_input},
                                                      {"crosstab", &crosstab_input}};
  const auto args = [&inputs](const std::string& command, const std::vector<std::string>& options) {
    const Input& input = *inputs.at(command);
    std::vector<std::string> all = input.before;
    all.insert(all.end(), options.begin(), options.end());
    all.insert(all.end(), input.after.begin(), input.after.end());
    return Joined(command, all);
  };
  const std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ";
  // Each format as --format writes it to standard output, known by how it
  // begins: in g.dat, G1's Sun and Moon are a conjunction in Aries, and three
  // people have both.
  std::map<std::string, std::string> written;
  const struct {
    std::string command;
    std::string format;
    std::string begins;
  } formats[] = {
      {"count", "text", "group:    a.dat\n"},
      {"count", "csv", "planet,sign,observed,"},
      {"count", "json", "{\n  \"group\": "},
      {"count", "svg", svg},
      {"export", "csv", kCsvHeader + "1,Cleo,c.dat,2,,,,,,,,\n"},
      {"export", "jsonl", "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\","},
      {"aspects", "text", "group:    g.dat\n"},
      {"aspects", "csv", kAspectsCsvHeader + "Sun-Moon,Sun,Moon,conjunction,0,8,1,3,"},
      {"aspects", "json", "{\n  \"group\": "},
      {"aspects", "svg", svg},
      {"crosstab", "text", "group:    g.dat\n"},
      {"crosstab", "csv", kCrosstabCsvHeader + "Sun,Aries,Moon,Aries,1,3,"},
      {"crosstab", "json", "{\n  \"group\": "},
      {"crosstab", "svg", svg},
  };
  for (const auto& f : formats) {
    const Outcome run = Direct(args(f.command, {"--format", f.format}));
    // An assertion that ends the test, because the outputs gathered here are what all the later
    // cases are compared with.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, inputs.at(f.command)->err);
    EXPECT_TRUE(run.out.starts_with(f.begins)) << f.command << " " << f.format << ": " << run.out;
    // Kept under the command and the format, such as "count csv". The cases below then check whole
    // outputs against it, not just how they begin.
    written[f.command + " " + f.format] = run.out;
  }
  // Without --format: CSV for export, text for the others.
  EXPECT_EQ(Direct(args("count", {})).out, written["count text"]);
  // The default is the first entry of the command's format registry, which is where the runner's
  // format pointer starts before --format or an extension moves it.
  EXPECT_EQ(Direct(args("export", {})).out, written["export csv"]);
  EXPECT_EQ(Direct(args("aspects", {})).out, written["aspects text"]);
  EXPECT_EQ(Direct(args("crosstab", {})).out, written["crosstab text"]);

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
      {"export", {"--output=OUT.JSONL"}, "OUT.JSONL", "jsonl"},  // in any case
      {"export", {"-o", "out.csv", "--format=jsonl"}, "out.csv", "jsonl"},
      {"export", {"-o", "out.json", "--format=csv"}, "out.json", "csv"},  // any name with it
      {"export", {"--format", "csv", "-o", "out.jsonl"}, "out.jsonl", "csv"},
      {"export", {"--format", "jsonl", "--format", "csv"}, "", "csv"},
      {"aspects", {"-o", "x.csv"}, "x.csv", "csv"},
      {"aspects", {"-o", "x.json"}, "x.json", "json"},
      {"aspects", {"-o", "x.txt"}, "x.txt", "text"},
      {"aspects", {"-o", "map.svg"}, "map.svg", "svg"},
      {"aspects", {"-o", "x.SVG"}, "x.SVG", "svg"},  // in any case
      {"aspects", {"--format=csv", "-o", "map.svg"}, "map.svg", "csv"},
      {"aspects", {"--format=csv", "-o", "y.json"}, "y.json", "csv"},
      {"aspects", {"-o", "X.Json"}, "X.Json", "json"},
      {"aspects", {"--format", "json", "--format", "csv"}, "", "csv"},
      {"crosstab", {"-o", "x.csv"}, "x.csv", "csv"},
      {"crosstab", {"-o", "x.json"}, "x.json", "json"},
      {"crosstab", {"-o", "map.svg"}, "map.svg", "svg"},
      {"crosstab", {"-o", "x.txt"}, "x.txt", "text"},
      {"crosstab", {"--format", "text", "-o", "y.csv"}, "y.csv", "text"},
      {"crosstab", {"-o", "y.json", "--format=csv"}, "y.json", "csv"},
      {"crosstab", {"-o", "MAP.SVG"}, "MAP.SVG", "svg"},
      {"crosstab", {"-o", "table"}, "table", "text"},  // no extension: the default
      {"count", {"-o", "v1.2/counts"}, "v1.2/counts", "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.options[0] + " " + c.options.back());
    // An earlier file is put there first, so that the comparison below proves a replacement. For
    // v1.2/counts this also makes the directory that the output goes into.
    if (!c.file.empty()) Put(c.file, "EARLIER\n");
    const Outcome run = Direct(args(c.command, c.options));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, inputs.at(c.command)->err);
    // A format that the first loop did not gather would give an empty string here and fail the
    // comparison, so a mistyped name in the table does not pass unseen.
    const std::string& expected = written[c.command + " " + c.format];
    if (c.file.empty()) {
      EXPECT_EQ(run.out, expected);
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(File(c.file), expected);
      // Removed so that the next case starts without it and the listing compared at the end is
      // again the first one.
      std::filesystem::remove(Path(c.file));
    }
  }
  // The directory stays after its file is gone. This call removes only an empty directory, so
  // anything left in it would fail here. The case itself shows that the dot of a directory's name
  // is not taken for an extension: v1.2/counts gets the default, text.
  std::filesystem::remove(Path("v1.2"));
  EXPECT_EQ(Listing(), listing);

  // An extension that no format of the command has, without --format, is
  // a usage error: nothing is read or written.
  const std::string count_formats = "text .txt, csv .csv, json .json, svg .svg";
  // Only what follows the last dot of the file's own name counts: out.CSV.gz is refused for .gz
  // and dir.csv/out.tsv for .tsv. A name that ends in a dot has the extension "." and is refused
  // too, unlike a name without a dot, such as table above, which gets the default.
  const struct {
    std::string command;
    std::string output;
    std::string formats;
  } refused[] = {
      {"count", "out.xlsx", count_formats},
      {"count", "out.CSV.gz", count_formats},
      {"count", "dir.csv/out.tsv", count_formats},
      {"export", "out.txt", "csv .csv, jsonl .jsonl"},
      {"export", "out.json", "csv .csv, jsonl .jsonl"},
      {"aspects", "asp.png", "text .txt, csv .csv, json .json, svg .svg"},
      {"crosstab", "x.", "text .txt, csv .csv, json .json, svg .svg"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.command + " " + r.output);
    Put(r.output, "EARLIER\n");
    const Outcome run = Direct(args(r.command, {"-o", r.output}));
    EXPECT_EQ(run.status, 2);
    // The last dot gives the extension that the message quotes: ".gz" for out.CSV.gz and "." alone
    // for x. with nothing after it.
    EXPECT_EQ(run.err, "skyl: unknown extension '" + r.output.substr(r.output.rfind('.')) +
                           "' of '" + r.output + "' (formats: " + r.formats +
                           "); use one, or --format\n" + TryHelp(r.command));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File(r.output), "EARLIER\n");
    // Removes the first part of the path. For dir.csv/out.tsv that is the directory dir.csv with
    // the file in it; for a name without a slash, find gives npos and the substring is the whole
    // name.
    std::filesystem::remove_all(Path(r.output.substr(0, r.output.find('/'))));
  }
  EXPECT_EQ(Listing(), listing);

  // select writes datafiles alone.
  for (const std::string output : {"sub.csv", "sub.json", "sub.dat.bak"}) {
    SCOPED_TRACE(output);
    const Outcome run = Direct({"select", "-o", output, "c.dat"});
    EXPECT_EQ(run.status, 2);
    // The message ends without the advice to use --format, since select has no such option. The
    // extension sub.dat.bak is refused for is .bak, though .dat stands before it.
    EXPECT_EQ(run.err, "skyl: unknown extension '" + output.substr(output.rfind('.')) + "' of '" +
                           output + "' (formats: datafile .dat or .txt)\n" + TryHelp("select"));
    // Nothing was put there beforehand, so this shows that a refused name does not even create an
    // empty file.
    EXPECT_FALSE(Exists(output));
  }
  for (const std::string output : {"sub.dat", "SUB.DAT", "sub.txt", "sub"}) {
    SCOPED_TRACE(output);
    const Outcome run = Direct({"select", "-o", output, "c.dat"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The one record of c.dat, the same whatever accepted name the output has: the extension is
    // compared without regard to case, and a name without one is accepted.
    EXPECT_EQ(File(output), "\nName=Cleo\nEnd\n\n");
    std::filesystem::remove(Path(output));
  }
  EXPECT_EQ(Listing(), listing);
}

// --- Usage errors ---

TEST_F(DataCommandTest, UsageErrorsAreToldWithTheWayToHelp) {
  // out.csv exists from the start, because each case runs a second time with -o out.csv and must
  // leave it untouched.
  Prepare({{"a.dat", kExamples}, {"c.dat", "\nName=Cleo\nEnd\n\n"}, {"out.csv", "EARLIER\n"}});
  const std::string listing = Listing();
  const std::string no_condition =
      "--where 'x': column 1: expected a planet, 'count', 'not' or '('";
  const std::string bad_control_condition =
      "--control-where 'Sun in Arie': column 8: expected a sign, an element, a modality or a "
      "polarity; did you mean 'Aries'?";
  // The valid names are listed in the order of the command's registry, so a format that is added
  // or moved there changes these messages.
  const auto bad_format = [](const std::string& value, const std::string& valid) {
    return "invalid argument '" + value + "' for '--format' (valid: " + valid + ")";
  };
  struct Case {
    std::vector<std::string> args;
    // Indexed by a command's place in kCommands. A new command needs its column in the same place
    // in each case, and in the cases made by the loop below.
    std::string messages[5];  // count, export, select, aspects, crosstab
  };
  // Most rows hold one problem. Those with two fix which is told: with --where x, --format xml and
  // no operand, the format is named; without the --format, the condition is; and the missing
  // operand is named only when the conditions parse.
  std::vector<Case> cases = {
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
        "unrecognized option '--format'", bad_format("xml", "text, csv, json, svg"),
        bad_format("xml", "text, csv, json, svg")}},
      {{"--format=", "a.dat"},
       {bad_format("", "text, csv, json, svg"), bad_format("", "csv, jsonl"),
        "unrecognized option '--format='", bad_format("", "text, csv, json, svg"),
        bad_format("", "text, csv, json, svg")}},
      {{"--format=CSV", "a.dat"},
       {bad_format("CSV", "text, csv, json, svg"), bad_format("CSV", "csv, jsonl"),
        "unrecognized option '--format=CSV'", bad_format("CSV", "text, csv, json, svg"),
        bad_format("CSV", "text, csv, json, svg")}},
      // A bad --format is told before a bad condition, and that before a
      // missing operand.
      {{"--where", "x", "--format", "xml"},
       {bad_format("xml", "text, csv, json, svg"), bad_format("xml", "csv, jsonl"),
        "unrecognized option '--format'", bad_format("xml", "text, csv, json, svg"),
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
       {"option '--co' is ambiguous; possibilities: '--color-range' '--confidence' '--control' "
        "'--control-where'",
        "unrecognized option '--co'", "unrecognized option '--co'",
        "option '--co' is ambiguous; possibilities: '--control' '--control-where' '--confidence' "
        "'--color-range'",
        "option '--co' is ambiguous; possibilities: '--cols' '--control' '--control-where' "
        "'--confidence' '--color-range'"}},
      {{"--con", "0.9", "a.dat"},
       {"option '--con' is ambiguous; possibilities: '--confidence' '--control' '--control-where'",
        "unrecognized option '--con'", "unrecognized option '--con'",
        "option '--con' is ambiguous; possibilities: '--control' '--control-where' '--confidence'",
        "option '--con' is ambiguous; possibilities: '--control' '--control-where' "
        "'--confidence'"}},
      // --unique names the default that --keep-duplicates turns off; the
      // control's records that are also in the group are kept only in a
      // control. export and select know neither.
      {{"--unique", "--keep-duplicates", "a.dat"},
       {"options '--unique' and '--keep-duplicates' cannot be used together",
        "unrecognized option '--keep-duplicates'", "unrecognized option '--keep-duplicates'",
        "options '--unique' and '--keep-duplicates' cannot be used together",
        "options '--unique' and '--keep-duplicates' cannot be used together"}},
      {{"--keep-overlap", "a.dat"},
       {"option '--keep-overlap' requires '--control'", "unrecognized option '--keep-overlap'",
        "unrecognized option '--keep-overlap'", "option '--keep-overlap' requires '--control'",
        "option '--keep-overlap' requires '--control'"}},
      {{"--keep", "a.dat"},
       {"option '--keep' is ambiguous; possibilities: '--keep-duplicates' '--keep-overlap'",
        "unrecognized option '--keep'", "unrecognized option '--keep'",
        "option '--keep' is ambiguous; possibilities: '--keep-duplicates' '--keep-overlap'",
        "option '--keep' is ambiguous; possibilities: '--keep-duplicates' '--keep-overlap'"}},
  };
  // A confidence level outside (0, 1), or not a plain number, for the
  // commands that test; the others do not know the option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--confidence", "1"},
                                             {"--confidence", "0"},
                                             {"--confidence=0"},
                                             {"--confidence", "1.5"},
                                             {"--confidence=95"},
                                             {"--confidence", "-0.5"},
                                             {"--confidence=-0.5"},
                                             {"--confidence", "0.95x"},
                                             {"--confidence=0.95x"},
                                             {"--confidence", "nan"},
                                             {"--confidence=nan"},
                                             {"--confidence", "+.9"},
                                             {"--confidence= 0.9"},
                                             {"--confidence="}}) {
    // The value as the message quotes it: the second argument where it stands alone, or else what
    // follows the equals sign. "--confidence= 0.9" gives " 0.9" with its space, and
    // "--confidence=" gives the empty string.
    const std::string value =
        args.size() == 2 ? args[1] : args[0].substr(std::string("--confidence=").size());
    const std::string bad = "invalid argument '" + value +
                            "' for '--confidence' (valid: a number greater than 0 and less than 1)";
    // A command that does not know the option quotes the whole argument, so "--confidence=95"
    // appears with its value, but "--confidence" followed by "1" appears without it.
    const std::string unknown = "unrecognized option '" + args[0] + "'";
    Case c{args, {bad, unknown, unknown, bad, bad}};
    // The operand goes into the copy. The messages above are made from args, whose size still
    // tells the two spellings apart.
    c.args.push_back("a.dat");
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
      const Command& command = kCommands[i];
      // Each error must be the same with and without an output. For select, out.csv would itself
      // be refused for its extension, but that check comes after the conditions and the operands,
      // so the case's own message is still the one told.
      for (const bool to_file : {false, true}) {
        SCOPED_TRACE(command.name + (to_file ? " -o out.csv: " : ": ") + c.messages[i]);
        std::vector<std::string> args = command.needs;
        // Placed before the case's arguments, because a case such as a.dat -o depends on -o being
        // the last word. With the output added after it, that -o would take the next word as its
        // argument and the error would be gone.
        if (to_file) args.insert(args.end(), {"-o", "out.csv"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Joined and not Line: the needs are already in args, and Line would give crosstab its
        // axes a second time.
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

// The largest level below 1 gives a finite interval (z = 8.29), not an
// abort that leaves the output's temporary file behind.
TEST_F(DataCommandTest, TheLargestConfidenceBelowOneGivesFiniteIntervals) {
  Prepare({{"a.dat", kExamples}});
  for (const std::string command : {"count", "aspects", "crosstab"}) {
    SCOPED_TRACE(command);
    // The output is named out, without an extension, so --format csv is needed to get rows that
    // can be looked up by column name.
    const Outcome run = Direct(Line(
        command, {"--confidence", "0.9999999999999999", "--format", "csv", "-o", "out", "a.dat"}));
    ASSERT_EQ(run.status, 0) << run.err;
    // Nothing but the input and the output: the temporary file that the output was written to is
    // gone.
    EXPECT_EQ(Listing(), "a.dat out ");
    // The first row is a cell that none of the 6 people are in: its Wilson
    // interval's top is z^2 / (6 + z^2), z = qnorm(2^-54, lower.tail = FALSE)
    // in R.
    const std::vector<NamedRow> rows = NamedCsvRows(File("out"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("observed"), "0");
    // Divided by the expected value, so that the tolerance is relative. With z near 8.29, z^2 is
    // about 68.7, and 68.7 / (6 + 68.7) is about 0.92, which is the 91.97 percent expected here.
    EXPECT_NEAR(Real(rows[0], "percent_high") / 91.974666935284048, 1, 1e-12);
  }
}

// Big tables live on the heap: every command, its workers too, runs in a
// stack of 128 KiB (the threads' stacks are as large as the limit).
TEST_F(DataCommandTest, EveryCommandRunsWithASmallStack) {
  // A row for the Sun in each of the signs, as --expected wants for a planet it is given: a file
  // that lacks one is refused with a message like "no row for Sun in Taurus".
  std::string proportions = "planet,sign,proportion\n";
  for (const std::string_view sign : chart::SignNameTable) {
    proportions += "Sun," + std::string(sign) + ",1\n";
  }
  Prepare({{"a.dat", ManyPeople(3000, 7)}, {"b.dat", ManyPeople(2000, 8)}, {"p.csv", proportions}});
  Put("charts/a.txt", Chart("Anna"));
  const std::vector<std::vector<std::string>> commands = {
      {"count", "a.dat"},
      {"count", "--by", "decan", "--format", "svg", "a.dat"},
      {"count", "--control", "b.dat", "--simulate", "200", "--format", "json", "a.dat"},
      {"count", "--expected", "p.csv", "--where", "Mars in fire", "a.dat"},
      {"export", "--unique", "a.dat"},
      {"export", "--format", "jsonl", "a.dat"},
      {"select", "--where", "count(all in water) >= 2", "a.dat"},
      {"aspects", "--control", "b.dat", "a.dat"},
      {"crosstab", "--rows", "Sun:decan", "--cols", "Moon:decan", "--format", "svg", "a.dat"},
      {"crosstab", "--rows", "Sun", "--cols", "Moon", "--control", "b.dat", "a.dat"},
      {"read", "charts/*.txt", "people.dat"},
      {"write", "a.dat", "report.txt"},
      {"--help"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    // 128 << 10 is 131072 bytes. Four threads are asked for so that workers run under the limit
    // too, and not just the main thread.
    const Outcome run =
        Direct(args, {.env = {"SKYL_THREADS=4"}, .limits = {{RLIMIT_STACK, 128 << 10}}});
    // A stack that overflows ends the process by a signal and not with an exit status, so the
    // signal is checked first and names the cause.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// Every byte of a user's input in a message is shown, escaped, never sent to
// the terminal as it is; a quoted field is shown quoted as in its file.
TEST_F(DataCommandTest, UserInputInMessagesIsShownEscaped) {
  Prepare({{"a.dat", kExamples}});
  const std::string header = "planet,sign,proportion\n";
  // The length is given because a string made from a plain literal would end at the zero byte. The
  // 13 bytes are four for the name with its zero, six for ",Aries", two for ",1" and the line
  // feed.
  Put("nul.csv", header + std::string("Su\0n,Aries,1\n", 13));
  Put("quote.csv", header + "\"Su\"\"n\",Aries,1\n");
  Put("esc.csv", header + "Sun,\x1b]0;owned\x07,1\n");
  // Here the file's name holds the control byte and its content is harmless. It has a row for
  // Aries only, so the run fails at Taurus and the message has to show the name.
  Put("\x1b[1m.csv", header + "Sun,Aries,1\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"count", "--expected", "nul.csv", "a.dat"},
       "skyl: nul.csv:2: unknown planet \"Su\\x00n\"\n"},
      {{"count", "--expected", "quote.csv", "a.dat"},
       "skyl: quote.csv:2: unknown planet \"Su\"\"n\"\n"},
      {{"count", "--expected", "esc.csv", "a.dat"},
       "skyl: esc.csv:2: unknown sign \"\\x1b]0;owned\\x07\"\n"},
      {{"count", "--expected", "\x1b[1m.csv", "a.dat"},
       "skyl: \\x1b[1m.csv:2: no row for Sun in Taurus\n"},
      {{"count", "--by", "\x1b[2J", "a.dat"},
       "skyl: invalid argument '\\x1b[2J' for '--by' (valid: sign, element, modality, "
       "polarity, decan, house, angularity, sector, sector18, sector12, key-sectors)\nTry "
       "'skyl count --help'.\n"},
      {{"export", "gone\r\n.dat"}, "skyl: gone\\x0d\\x0a.dat: No such file or directory\n"},
      {{"export", "none\x1b*.dat"}, "skyl: none\\x1b*.dat: no file matches\n"},
      {{"select", "-o", "\x1b/out.dat", "a.dat"},
       "skyl: cannot create \\x1b/out.dat: No such file or directory\n"},
      {{"count", "--unknown\x1b"},
       "skyl: unrecognized option '--unknown\\x1b'\nTry 'skyl count --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const Outcome run = Direct(c.args);
    // Just not zero, since the table mixes usage errors, which end with 2, and files that cannot
    // be read or made, which end with 1. The exact text below tells which failure it was.
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, c.err);
  }
  // A condition's text, whatever its reason says.
  const Outcome where = Direct({"count", "--where", "Mars in \x1b[2J\r\nfire", "a.dat"});
  EXPECT_EQ(where.status, 2);
  // Only the beginning is compared, up to the word column: it holds the user's text, while the
  // reason after it belongs to the condition parser.
  EXPECT_TRUE(where.err.starts_with("skyl: --where 'Mars in \\x1b[2J\\x0d\\x0afire': column "))
      << where.err;
  // Its two lines end with line feeds; no other control byte is left.
  EXPECT_EQ(std::count(where.err.begin(), where.err.end(), '\n'), 2);
  // The cast matters where char is signed: a byte of 0x80 or more would be negative there, and so
  // would count as smaller than 0x20.
  EXPECT_EQ(std::count_if(where.err.begin(), where.err.end(),
                          [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
            0);
}

TEST_F(DataCommandTest, DoubleDashEndsTheOptions) {
  // The name begins with a dash, so without the double dash it would be read as the option -x. The
  // longitudes expected below follow from the positions: 5 Taurus 3 is 30 + 5 + 3/60 = 35.05, and
  // 29 Pisces 59 is 330 + 29 + 59/60 = 359.9833.
  Prepare(
      {{"-x.dat", "Name=Ben\nSun= 5Tau 3 R\nEnd\nName=Dora\nSun= 1Ari 0 \nMoon=29Pis59 \nEnd\n"}});
  const std::string group = "group:    -x.dat\n          2 records in 1 file;";
  const struct {
    std::string command;
    std::string begins;
  } cases[] = {
      {"count", group},
      {"export", kCsvHeader + "1,Ben,-x.dat,1,Sun,Taurus,5,3,TRUE,35.0500,,\n"
                              "2,Dora,-x.dat,4,Sun,Aries,1,0,FALSE,1.0000,,\n"
                              "2,Dora,-x.dat,4,Moon,Pisces,29,59,FALSE,359.9833,,\n"},
      {"aspects", group},
      {"crosstab", group},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Line puts crosstab's axes before these arguments, and they have to stand there: after the
    // double dash they would be taken for datafiles.
    const Outcome run = Direct(Line(c.command, {"--unique", "--", "-x.dat"}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.starts_with(c.begins)) << run.out;
  }
}

// --- Reading ---

// Every command reads through the same readers: the same warnings, told
// before anything else is written (select's count of what it selected last).
TEST_F(DataCommandTest, DamagedDatafilesAreWarnedOfAlikeByEveryCommand) {
  Files files = kDamagedDatafiles;
  // A file of its own, named in a case of its own, so that its warnings are not mixed with those
  // of the damaged files.
  files.emplace_back("o.dat", kOutOfRange);
  Prepare(files);
  const struct {
    std::vector<std::string> inputs;
    std::string warnings;
  } cases[] = {
      {{"c.dat", "d/*.dat"}, kDamagedDatafileWarnings},
      {{"o.dat"}, kOutOfRangeWarnings},
  };
  for (const auto& c : cases) {
    for (const Command& command : kCommands) {
      SCOPED_TRACE(command.name + " " + c.inputs[0]);
      // Standard output and standard error are captured apart, so the comparison of the error text
      // is exact: a warning told twice, or one that only a single command tells, fails it.
      const Outcome run = Direct(Line(command.name, c.inputs));
      EXPECT_EQ(run.status, 0);
      // Cleo, Anna and Ben; Dora, Emil and Finn.
      EXPECT_EQ(run.err,
                c.warnings + (command.name == "select" ? "skyl: selected 3 of 3 records\n" : ""));
      // A damaged file is a warning and not a failure: the records that could be read still give
      // an output.
      EXPECT_NE(run.out, "");
    }
  }
}

// What the group and the control were, as the text and the JSON of count,
// aspects and crosstab tell it: kSunMoon is four people, kSunMoonControl
// three, G2 in both. By default the duplicates are left out of the group and
// G2 out of the control, whose line tells it; with --keep-overlap the
// group's line tells how many of its counted records the control holds.
TEST_F(DataCommandTest, GroupsAreToldWithTheirDuplicatesOverlapAndSelection) {
  // g.dat given twice makes 4 + 4 = 8 records, of which 4 are duplicates, so 4 are counted. The
  // control has 3 records; with G2 left out of it 2 are counted, and with --keep-overlap all 3.
  Prepare({{"g.dat", kSunMoon}, {"ctl.dat", kSunMoonControl}});
  const std::string control_line =
      "control:  ctl.dat\n          3 records in 1 file; 0 duplicates\n";
  const std::string control_left_out =
      "control:  ctl.dat\n          3 records in 1 file; 0 duplicates; 1 also in the group, left "
      "out\n";
  // The JSON puts the overlap where the text does: under the control when the shared records are
  // left out of it, and under the group when they are kept. The other side has null, and without a
  // control overlap_left_out is null as well.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> parts;  // the text begins with the first; each is in it
  } cases[] = {
      {{"g.dat", "g.dat", "--control", "ctl.dat"},
       {"group:    g.dat g.dat\n          8 records in 2 files; 4 duplicates, left out\n" +
        control_left_out}},
      {{"--unique", "g.dat", "g.dat", "--control", "ctl.dat"},
       {"group:    g.dat g.dat\n          8 records in 2 files; 4 duplicates, left out\n" +
        control_left_out}},
      {{"--keep-duplicates", "g.dat", "g.dat", "--control", "ctl.dat"},
       {"group:    g.dat g.dat\n          8 records in 2 files; 4 duplicates, counted\n" +
        control_left_out}},
      // Counted, G2 is twice in the group, and so twice in the control.
      {{"--keep-duplicates", "--keep-overlap", "g.dat", "g.dat", "--control", "ctl.dat"},
       {"group:    g.dat g.dat\n"
        "          8 records in 2 files; 4 duplicates, counted; 2 also in the control\n" +
        control_line}},
      {{"--keep-overlap", "g.dat", "g.dat", "--control", "ctl.dat"},
       {"group:    g.dat g.dat\n"
        "          8 records in 2 files; 4 duplicates, left out; 1 also in the control\n" +
        control_line}},
      {{"g.dat", "g.dat"},
       {"group:    g.dat g.dat\n          8 records in 2 files; 4 duplicates, left out\n"
        "control:  none\n"}},
      {{"--keep-duplicates", "g.dat", "g.dat"},
       {"group:    g.dat g.dat\n          8 records in 2 files; 4 duplicates, counted\n"
        "control:  none\n"}},
      // G1 and G3: G2's Sun is in Leo, G4 has no Moon.
      {{"--where", "Moon in fire", "--where", "not Sun in Leo", "g.dat"},
       {"group:    g.dat\n"
        "          where Moon in fire\n"
        "          where not Sun in Leo\n"
        "          4 records in 1 file; 2 selected; 0 duplicates\n"
        "control:  none\n"}},
      {{"--format", "json", "g.dat", "g.dat", "--control=ctl.dat"},
       {"{\n",
        "\n  \"group\": {\"patterns\": [\"g.dat\", \"g.dat\"], \"files\": [\"g.dat\", "
        "\"g.dat\"], \"records\": 8, \"duplicates\": 4, \"counted\": 4, \"overlap\": null},\n",
        "\n  \"control\": {\"patterns\": [\"ctl.dat\"], \"files\": [\"ctl.dat\"], \"records\": 3, "
        "\"duplicates\": 0, \"counted\": 2, \"overlap\": 1},\n",
        "\n  \"unique\": true,\n  \"overlap_left_out\": true,\n"}},
      {{"--keep-overlap", "--format", "json", "g.dat", "g.dat", "--control=ctl.dat"},
       {"{\n",
        "\n  \"group\": {\"patterns\": [\"g.dat\", \"g.dat\"], \"files\": [\"g.dat\", "
        "\"g.dat\"], \"records\": 8, \"duplicates\": 4, \"counted\": 4, \"overlap\": 1},\n",
        "\n  \"control\": {\"patterns\": [\"ctl.dat\"], \"files\": [\"ctl.dat\"], \"records\": 3, "
        "\"duplicates\": 0, \"counted\": 3, \"overlap\": null},\n",
        "\n  \"unique\": true,\n  \"overlap_left_out\": false,\n"}},
      // G1 and G4.
      {{"--where", "Sun in Aries", "--format", "json", "--keep-duplicates", "g.dat"},
       {"{\n",
        "\n  \"group\": {\"patterns\": [\"g.dat\"], \"files\": [\"g.dat\"], \"where\": [\"Sun in "
        "Aries\"], \"records\": 4, \"selected\": 2, \"duplicates\": 0, \"counted\": 2, "
        "\"overlap\": null},\n",
        "\n  \"unique\": false,\n  \"overlap_left_out\": null,\n"}},
  };
  for (const auto& c : cases) {
    for (const std::string command : {"count", "aspects", "crosstab"}) {
      SCOPED_TRACE(command + " " + c.args[0] + " " + c.args.back());
      const Outcome run = Direct(Line(command, c.args));
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err, "");
      // The text has to begin with the group, so its first part is matched at the very start. For
      // the JSON the first part is just the opening brace, and the lines that matter are looked
      // for anywhere.
      EXPECT_TRUE(run.out.starts_with(c.parts[0])) << run.out;
      for (const std::string& part : c.parts) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
      }
    }
  }
}

// --- Failures ---

TEST_F(DataCommandTest, FailuresAreToldOnceAndLeaveTheOutputAsItWas) {
  // The output is called out, without an extension, so the extension check lets it pass for each
  // command, select included, and the runs get as far as the failures meant here.
  Prepare({{"a.dat", kExamples},
           {"c.dat", "\nName=Cleo\nEnd\n\n"},
           {"out", "EARLIER\n"},
           {"anna.txt", Chart("Anna")}});
  // A directory whose name looks like a datafile's: it exists, so the failure is about reading it
  // and not about finding it.
  MakeDirectory("dir.dat");
  const std::string listing = Listing();
  // /dev/full accepts being opened and fails each write for lack of space. It stands for a full
  // disk, both as standard output and as a file named with -o.
  const std::string full_stdout = "skyl: write error on standard output: No space left on device\n";
  const std::string chart =
      "skyl: anna.txt: no records; this looks like an Astrolog listing: read it with 'skyl read' "
      "first\n";
  // IN stands for a datafile that the command reads well.
  const struct {
    std::vector<std::string> args;
    std::string err;
    // Where the run's standard output goes. Empty, the default, means that it is captured as in
    // the other tests.
    std::string stdout_path = "";
  } cases[] = {
      {{"-o", "out", "IN", "none*.dat"}, "skyl: none*.dat: no file matches\n"},
      {{"-o", "out", "IN", "*.none"}, "skyl: *.none: no file matches\n"},
      {{"-o", "out", "IN", "gone.dat"}, "skyl: gone.dat: No such file or directory\n"},
      {{"-o", "out", "gone.dat"}, "skyl: gone.dat: No such file or directory\n"},
      {{"-o", "out", "IN", "dir.dat"}, "skyl: dir.dat: Is a directory\n"},
      {{"-o", "out", "dir.dat"}, "skyl: dir.dat: Is a directory\n"},
      {{"-o", "out", "c.dat/x"}, "skyl: c.dat/x: Not a directory\n"},
      {{"-o", "out", "IN", "--control", "none*.dat"}, "skyl: none*.dat: no file matches\n"},
      {{"-o", "out", "--control", "gone.dat", "IN"}, "skyl: gone.dat: No such file or directory\n"},
      {{"IN", "-o", "no/such/out"}, "skyl: cannot create no/such/out: No such file or directory\n"},
      {{"-o", "none/x", "IN"}, "skyl: cannot create none/x: No such file or directory\n"},
      {{"IN", "-o", ""}, "skyl: cannot create '': No such file or directory\n"},
      {{"-o", "", "IN"}, "skyl: cannot create '': No such file or directory\n"},
      {{"IN", "-o", "/dev/full"}, "skyl: write error on /dev/full: No space left on device\n"},
      {{"IN"}, full_stdout, "/dev/full"},
      {{"-o", "out", "IN", "anna.txt"}, chart},
      {{"-o", "out", "anna.txt"}, chart},
      {{"-o", "out", "--control", "anna.txt", "IN"}, chart},
      {{"--help"}, full_stdout, "/dev/full"},
  };
  for (const Command& command : kCommands) {
    // The commands that test against a control.
    const bool control =
        command.name == "count" || command.name == "aspects" || command.name == "crosstab";
    for (const auto& c : cases) {
      std::vector<std::string> args = c.args;
      // export and select do not know --control and would stop with a usage error and status 2,
      // which is not the failure under test.
      if (!control && std::find(args.begin(), args.end(), "--control") != args.end()) continue;
      // The replacement works on the copy, so c.args keeps its IN for the next command, which may
      // need the other file.
      std::replace(
          args.begin(), args.end(), std::string("IN"),
          std::string(command.name == "export" || command.name == "select" ? "c.dat" : "a.dat"));
      SCOPED_TRACE(command.name + " " + c.args[c.args.size() > 2 ? 2 : 0] + " " + c.args.back());
      // The help is asked for without crosstab's axes; the other cases need them to get past its
      // own checks.
      const std::vector<std::string> line =
          c.args[0] == "--help" ? Joined(command.name, args) : Line(command.name, args);
      const Outcome run = c.stdout_path.empty() ? Direct(line) : DirectTo(c.stdout_path, line);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      // Checked after each case, also those whose output goes elsewhere, so a run that touches the
      // file is caught at the case that did it.
      EXPECT_EQ(File("out"), "EARLIER\n");
    }
  }
  EXPECT_EQ(Listing(), listing);
}

// Only a file without records whose first line is a listing's is taken for
// one: an empty datafile, and one that begins so but holds a record, are read.
TEST_F(DataCommandTest, OnlyAFileWithoutRecordsIsTakenForAChartListing) {
  // Written just as select writes a record, with the empty lines around it, so the last check can
  // compare select's whole output with it.
  const std::string anna = "\nName=Anna\nSun=21Ari14 \nEnd\n\n";
  // begins.dat has a listing's title and then a record, later.dat has the title on its second
  // line, and case.dat has it in other letters' case. None of them may be refused, nor may the
  // file with no bytes at all.
  Prepare({{"empty.dat", ""},
           {"begins.dat", "Astrolog 7.80 chart for Anna\n" + anna},
           {"later.dat", "notes\nAstrolog 7.80 chart for Anna\n"},
           {"case.dat", "Astrolog 7.80 Chart For Anna\n"}});
  for (const Command& command : kCommands) {
    for (const std::string file : {"empty.dat", "begins.dat", "later.dat", "case.dat"}) {
      SCOPED_TRACE(command.name + " " + file);
      const Outcome run = Direct(Line(command.name, {file}));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err.find("Astrolog listing"), std::string::npos) << run.err;
    }
  }
  const Outcome selected = Direct({"select", "begins.dat"});
  // The title line above the record is not copied: select writes the record alone.
  EXPECT_EQ(selected.out, anna);
}

TEST_F(DataCommandTest, FileThatCannotBeReadStopsTheRunBeforeTheOutputIsReplaced) {
  // The run below is made as another user, since permissions do not stop root. If that user cannot
  // reach the program, the test could only fail for the wrong reason, so it is skipped.
  if (!testing::UnprivilegedCanRun(SKYL_BINARY)) {
    GTEST_SKIP() << "user nobody cannot reach the built program here";
  }
  Prepare({{"a.dat", kExamples},
           {"c.dat", "\nName=Cleo\nEnd\n\n"},
           {"locked.dat", "\nName=Lou\nEnd\n"}});
  ASSERT_EQ(::chmod(Path("locked.dat").c_str(), 0), 0);
  // Some file systems ignore the mode. The question is asked only when the test is not run by
  // root, because for root the file is readable in any case and the answer would say nothing.
  if (::geteuid() != 0 && ::access(Path("locked.dat").c_str(), R_OK) == 0) {
    GTEST_SKIP() << "permissions do not apply";
  }
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    Put("out", "EARLIER\n");
    ASSERT_EQ(::chmod(Path("out").c_str(), 0666), 0);  // an output that nobody may write
    // A file that can be read comes first, so the run is already under way when it meets the
    // locked one.
    const std::string first = command.name == "export" ? "c.dat" : "a.dat";
    const Outcome run =
        Direct(Line(command.name, {"-o", "out", first, "locked.dat"}), {.unprivileged = true});
    EXPECT_EQ(run.err, "skyl: locked.dat: Permission denied\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File("out"), "EARLIER\n");
    // The listing shows that the output begun before the reading has left no temporary file
    // behind.
    EXPECT_EQ(Listing(), "a.dat c.dat locked.dat out ");
  }
}

TEST_F(DataCommandTest, OutputFileIsReplacedWithTheModeItHad) {
  Prepare({{"a.dat", kExamples}, {"c.dat", "\nName=Cleo\nEnd\n\n"}, {"out", "EARLIER\n"}});
  // A mode that a newly made file would hardly get by itself, so that finding it again below means
  // that it was carried over from the file replaced.
  ASSERT_EQ(::chmod(Path("out").c_str(), 0640), 0);
  for (const auto& [command, first, begins] :
       {std::tuple<std::string, std::string, std::string>{"count", "a.dat", "group:    a.dat\n"},
        std::tuple<std::string, std::string, std::string>{"export", "c.dat", kCsvHeader},
        std::tuple<std::string, std::string, std::string>{"aspects", "a.dat", "group:    a.dat\n"},
        std::tuple<std::string, std::string, std::string>{"crosstab", "a.dat",
                                                          "group:    a.dat\n"}}) {
    SCOPED_TRACE(command);
    // The same out is replaced by one command after the other, so from the second on the mode has
    // to survive from a file that skyl itself wrote.
    const Outcome run = Direct(Line(command, {first, "-o", "out"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(File("out").starts_with(begins)) << File("out");
    struct stat info;
    ASSERT_EQ(::stat(Path("out").c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(Listing(), "a.dat c.dat out ");
  }
}

// --- An input that is the output ---

TEST_F(DataCommandTest, InputThatIsTheOutputIsSkipped) {
  const std::string skipped = "skyl: all: warning: input file is output file; skipped\n";
  const std::string nothing =
      "skyl: no datafile to read: each one that matched is the output file\n";
  // One record that would be seen if it were read: the group would then tell 7 records in 2 files
  // in place of the 6 in 1 file expected below.
  const std::string old = "Name=Old\nEnd\n";
  Files export_files = kDamagedDatafiles;
  export_files.emplace_back("all", old);
  // The commands that compare a group with an expectation or a control. They share the form of
  // their text and can share cases; export has its own, with whole outputs.
  const std::vector<std::string> testing_commands = {"count", "aspects", "crosstab"};
  const struct {
    std::vector<std::string> commands;
    Files files;
    std::vector<std::string> args;
    // When set, the output reaches the file through standard output and not through -o, and the
    // input has to be recognized as the output there too.
    std::string stdout_path;  // or empty: the run's standard output is its own
    int status;
    std::string err;
    std::string all;  // what all holds afterwards, or begins with
    // True when all must hold exactly these bytes, as after a failure or an export; false when
    // only the beginning of a longer text is given.
    bool whole;
  } cases[] = {
      {testing_commands,
       {{"a.dat", kExamples}, {"all", "Name=Old\nSun= 1Ari 0 \nEnd\n"}},
       {"*", "-o", "all"},
       "",
       0,
       skipped,
       "group:    *\n          6 records in 1 file;",
       false},
      {testing_commands,
       {{"a.dat", kExamples}, {"all", old}},
       {"a.dat", "all"},
       "all",
       0,
       skipped,
       "group:    a.dat all\n          6 records in 1 file;",
       false},
      {{"export"},
       export_files,
       {"-o", "all", "*", "d/a.dat"},
       "",
       0,
       skipped + "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n",
       kCsvHeader + "1,Cleo,c.dat,2,,,,,,,,\n"
                    "2,Anna,d/a.dat,2,Sun,Aries,21,14,FALSE,21.2333,,\n"
                    "2,Anna,d/a.dat,2,Mercury,Scorpio,17,52,TRUE,227.8667,,\n",
       true},
      {{"export"},
       export_files,
       {"--format=jsonl", "c.dat", "all"},
       "all",
       0,
       skipped,
       "{\"record\":1,\"name\":\"Cleo\",\"file\":\"c.dat\",\"line\":2,\"planets\":{},\"birth\":"
       "null,\"houses\":null}\n",
       true},
      // A group or a control left with nothing to read is an error, and the
      // output is left alone.
      {testing_commands, {{"all", old}}, {"-o", "all", "all"}, "", 1, skipped + nothing, old, true},
      {testing_commands,
       {{"a.dat", kExamples}, {"all", old}},
       {"a.dat", "--control", "all", "-o", "all"},
       "",
       1,
       skipped + nothing,
       old,
       true},
      {{"export"}, {{"all", old}}, {"-o", "all", "all"}, "", 1, skipped + nothing, old, true},
  };
  for (const auto& c : cases) {
    for (const std::string& command : c.commands) {
      SCOPED_TRACE(command + " " + c.args[0] + " " + c.args.back() +
                   (c.stdout_path.empty() ? "" : " > " + c.stdout_path));
      // Done for each command and not once for each case, because a run that succeeds replaces
      // all, and the next command needs the old record in it again.
      Prepare(c.files);
      const std::vector<std::string> args = Line(command, c.args);
      const Outcome run = c.stdout_path.empty() ? Direct(args) : DirectTo(c.stdout_path, args);
      EXPECT_EQ(run.status, c.status);
      EXPECT_EQ(run.err, c.err);
      // Empty in both forms: the output is in all, whether it was named with -o or is where
      // standard output was sent.
      EXPECT_EQ(run.out, "");
      if (c.whole) {
        EXPECT_EQ(File("all"), c.all);
      } else {
        EXPECT_TRUE(File("all").starts_with(c.all)) << File("all");
      }
    }
  }
}

// --- Help and the command words ---

TEST_F(DataCommandTest, HelpGoesToStandardOutputAndComesFirst) {
  Prepare({{"a.dat", kExamples}});
  const struct {
    std::string command;
    // Given together with -h below, to show that the help wins over a command's own checks too.
    // Empty for export and select, which have no such case here.
    std::vector<std::string> own_error;  // a bad value of one of its own options
  } cases[] = {
      {"count", {"--by", "house"}},
      {"export", {}},
      {"select", {}},
      {"aspects", {"--pairs=x"}},
      {"crosstab", {"--rows", "Sol", "--cols", "Moon:house"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Joined is not needed here, and crosstab is given no axes: the help comes before a missing
    // option is told.
    const Outcome help = Direct({c.command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The help that the table of commands makes.
    EXPECT_EQ(help.out, FindDataCommand(c.command)->Docs().Help);
    // Each line has something that would stop a run without the help: no operand, a file that does
    // not exist, or a condition that cannot be parsed. The second shows that -h need not come
    // first.
    std::vector<std::vector<std::string>> before_all = {
        {"-h"}, {"a.dat", "--help", "--unique"}, {"none.dat", "--help"}, {"-h", "--where", "Marz"}};
    // A command without --format refuses it before it looks at -h.
    if (c.command != "select") before_all.push_back({"-h", "--format", "xml"});
    if (!c.own_error.empty()) {
      std::vector<std::string> own = {"a.dat"};
      own.insert(own.end(), c.own_error.begin(), c.own_error.end());
      // The option goes last, so the bad value has already been read when the help is found. This
      // works because values are checked only after the whole line is parsed and the help is ruled
      // out.
      own.push_back("-h");
      before_all.push_back(own);
    }
    for (const std::vector<std::string>& args : before_all) {
      SCOPED_TRACE(args.back());
      const Outcome run = Direct(Joined(c.command, args));
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, help.out);
    }
    // To a standard output closed at start, the help is a write error.
    const Outcome closed = Shell("exec \"$1\" " + c.command + " --help >&-");
    // The help goes through a checked write: with no open standard output the run must say so and
    // end with 1, not print nothing and end with 0.
    EXPECT_EQ(closed.err, "skyl: write error on standard output: Bad file descriptor\n");
    EXPECT_EQ(closed.status, 1);
  }
  EXPECT_EQ(Listing(), "a.dat ");
}

TEST_F(DataCommandTest, OnlyTheExactCommandWords) {
  Prepare({{"a.dat", kExamples}});
  // Every other word keeps its old meaning (doc/compatibility.md#command-words),
  // and standard error names the command it is close to.
  const struct {
    // The slips are of three kinds: other letters' case, one or two letters too many or too few,
    // and a space in front. None of them runs the command it resembles.
    std::string word;
    std::string meant;
  } slips[] = {{"Count", "count"},       {"counts", "count"},   {"COUNT", "count"},
               {"recount", "count"},     {"Export", "export"},  {"exports", "export"},
               {" export", "export"},    {"Select", "select"},  {"Aspects", "aspects"},
               {"ASPECTS", "aspects"},   {"aspect", "aspects"}, {"Crosstab", "crosstab"},
               {"crosstabs", "crosstab"}};
  for (const auto& [word, meant] : slips) {
    SCOPED_TRACE(word);
    const std::string suggestion = "skyl: did you mean '" + meant + "'?\n";
    // Two operands follow, so that a word wrongly taken for the command would have a real file to
    // read, and out.csv would be there to show in the listing if something were written.
    const Outcome run = Direct({word, "a.dat", "out.csv"});
    EXPECT_EQ(run.out, kBanner + "You're typing jibberish.  What's `" + word +
                           "' supposed to mean anyway?\n");
    EXPECT_EQ(run.err, suggestion);
    EXPECT_EQ(run.status, 2);
    // Without operands the same word gets the usage text on standard output, and the suggestion on
    // standard error stays the same.
    const Outcome alone = Direct({word});
    EXPECT_TRUE(alone.out.starts_with(kBanner + "Skyledger -- ")) << alone.out;
    EXPECT_EQ(alone.err, suggestion);
    EXPECT_EQ(alone.status, 2);
  }
  EXPECT_EQ(Listing(), "a.dat ");
  // Each exact word alone is a usage error, not the usage text.
  for (const Command& command : kCommands) {
    SCOPED_TRACE(command.name);
    // The bare word, without crosstab's axes, so crosstab names its missing option: a command's
    // own checks come before the shared one for operands.
    const Outcome alone = Direct({command.name});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err,
              std::string("skyl: ") +
                  (command.name == "crosstab" ? "missing option '--rows'" : "missing operand") +
                  "\n" + TryHelp(command.name));
  }
}

// --- Threads ---

TEST_F(DataCommandTest, TheSameBytesOnOneTwoAndSixteenThreads) {
  // Enough records to give several workers something to do. The second argument sets which people
  // are made: the same number gives the same first records, which the overlap with b.dat relies
  // on.
  Put("a.dat", ManyPeople(40000, 1));
  // The first records of a.dat are the last of b.dat.
  Put("b.dat", ManyPeople(15000, 2) + ManyPeople(3000, 1));
  const std::vector<std::vector<std::string>> commands = {
      {"aspects", "a.dat"},
      {"aspects", "--unique", "--format", "csv", "a.dat", "--control", "b.dat"},
      {"aspects", "--aspects", "conj,45,sq", "--orb", "10", "--format", "json", "--control",
       "b.dat", "a.dat"},
      {"crosstab", "--rows", "Sun", "--cols", "Moon", "a.dat"},
      {"crosstab", "--rows", "Sun:decan", "--cols", "Moon:element", "--unique", "--format", "csv",
       "--control", "b.dat", "a.dat"},
      {"crosstab", "--rows", "Moon", "--cols", "Sun", "--format", "json", "--control", "b.dat",
       "a.dat"},
      {"crosstab", "--rows", "Moon", "--cols", "Sun", "--format", "svg", "a.dat"},
      {"count", "--by", "element", "--format", "svg", "--unique", "a.dat", "--control", "b.dat"},
      // The control read first, the group looked up in it, as before.
      {"aspects", "--keep-overlap", "--keep-duplicates", "--format", "json", "a.dat", "--control",
       "b.dat"},
      {"crosstab", "--rows", "Sun", "--cols", "Moon", "--keep-overlap", "--format", "json",
       "--control", "b.dat", "a.dat"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1] + " ... " + command.back());
    // Filled by the first pass, so "1" has to stay first in the list of thread counts; the later
    // passes compare with it.
    std::string one_thread;
    for (const std::string threads : {"1", "2", "16"}) {
      const Outcome run = Direct(command, {.env = {"SKYL_THREADS=" + threads}});
      ASSERT_EQ(run.status, 0) << run.err;
      // Both streams are joined with a line between them, so a warning that moves, or text that
      // changes from one stream to the other, counts as a difference.
      const std::string all = run.out + "\n--- stderr\n" + run.err;
      if (threads == "1") {
        one_thread = all;
        EXPECT_NE(run.out, "");
        continue;
      }
      // A plain truth check, so that a failure prints the thread count and not two whole outputs.
      EXPECT_TRUE(all == one_thread) << "SKYL_THREADS=" << threads << " differs";
    }
  }
}

}  // namespace
}  // namespace skyl::driver
