// End-to-end tests of the conditions of the data commands: select's output
// against hand-written datafiles and read back by the other commands, count
// and export with --where and --control-where, a count of select's output
// against a count that selects, the usage errors of a condition that cannot
// be parsed, and the same bytes on any number of threads.
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;

// Loaded once, while the program's static objects are set up. The tests below need six records in
// it, already in the form read writes, since select has to give these bytes back unchanged and
// count 6 of 6.
const std::string kExamples = testing::ReadFile(SKYL_SOURCE_DIR "/testdata/examples.dat");

// Edited by hand: no empty lines between most records, a minute written
// "00", a stray end line (line 16), and Anna twice.
const std::string kHandMade =
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "Mars= 3Leo 5 R\n"
    "End\n"
    "Name=Ben, \"B\"\n"
    "Sun= 5Tau 3 R\n"
    "Moon=29Pis59 \n"
    "End\n"
    "\n"
    "Name=Cleo\n"
    "End\n"
    "Name=Dora\n"
    "Sun=10Sag00 \n"
    "Mars=17Sco52 R\n"
    "End\n"
    "End\n"
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "Mars= 3Leo 5 R\n"
    "End\n";
// The text holds both a file name and a line number, so kHandMade has to be stored as a.dat and
// stand at the start of that file. A line added before the stray end line in kHandMade moves the
// 16, and the line numbers the export test expects.
const std::string kHandMadeWarning =
    "skyl: a.dat: warning: misplaced END marker detected (line 16)\n";
// As read writes it; Eve has the Moon in Aries.
const std::string kEve = "\nName=Eve\nMoon= 1Ari 0 \nSaturn=29Can59 R\nEnd\n\n";

// The records of kHandMade as read writes them.
const std::string kAnna = "\nName=Anna\nSun=21Ari14 \nMars= 3Leo 5 R\nEnd\n\n";
// The one record here that fails kFire although it has planets: the Sun is in Taurus and the Moon
// in Pisces. That Moon makes it hold for the condition on water.
const std::string kBen = "\nName=Ben, \"B\"\nSun= 5Tau 3 R\nMoon=29Pis59 \nEnd\n\n";
// With no planet at all, Cleo is the record for which "not Sun known" holds, while a plain
// condition on the Sun fails.
const std::string kCleo = "\nName=Cleo\nEnd\n\n";
// The minute typed as "00" in kHandMade comes out as " 0", so select writes the record anew rather
// than passing its input lines through.
const std::string kDora = "\nName=Dora\nSun=10Sag 0 \nMars=17Sco52 R\nEnd\n\n";

// Holds for both Annas and Dora by the Sun and for Eve by the Moon, which gives the 4 of 6
// expected below when a.dat and b.dat are read together.
const std::string kFire = "Sun in fire or Moon in fire";

// The second line that a usage error prints to standard error, after the message itself.
std::string TryHelp(const std::string& command) {
  return "Try 'skyl " + command + " --help'.\n";
}

// Records as the writer makes them, with repeats, records with few known
// planets, and now and then damage: a missing or doubled end line.
std::string Generated(unsigned seed, int people) {
  // A fixed seed makes the records repeatable. The order in which the arguments of snprintf below
  // draw their numbers is up to the compiler, so the text may differ from one build to another;
  // the tests therefore compare outputs with each other and not with stored bytes.
  std::mt19937 random(seed);
  static constexpr const char* kSigns[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                           "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
  // The loop over the planets below has its bound, 19, written out, so it must change together
  // with this table.
  static constexpr const char* kPlanets[] = {
      "Sun",     "Moon",    "Mercury",  "Venus",      "Mars",   "Jupiter", "Saturn",
      "Uranus",  "Neptune", "Pluto",    "Cupido",     "Hades",  "Zeus",    "Kronos",
      "Apollon", "Admetos", "Vulkanus", "Proserpina", "Poseido"};
  std::string text;
  std::vector<std::string> earlier;
  for (int p = 0; p < people; ++p) {
    // About one person in ten repeats an earlier record byte for byte, which gives --unique
    // something to leave out. The test for an empty list has to come first, because the draw below
    // takes a remainder by the list's size. A repeat still counts as one of the people, so the
    // text has exactly that many name lines.
    if (!earlier.empty() && random() % 10 == 0) {
      text += earlier[random() % earlier.size()];
      continue;
    }
    std::string record = "\nName=Person " + std::to_string(random() % 100000) + "\n";
    for (int planet = 0; planet < 19; ++planet) {
      // Leaves out about one planet in eight, so that conditions also meet records in which the
      // planet they ask about is unknown.
      if (random() % 8 == 0) continue;
      char line[64];
      // The longest line, such as "Proserpina=29Sag59 R" with its newline, takes 21 bytes, well
      // inside the buffer. A planet that is not retrograde keeps the space after its minute, as in
      // the hand-written records.
      std::snprintf(line, sizeof line, "%s=%2d%s%2d %s\n", kPlanets[planet],
                    static_cast<int>(random() % 30), kSigns[random() % 12],
                    static_cast<int>(random() % 60), random() % 5 == 0 ? "R" : "");
      record += line;
    }
    // One new record in fifty gets no end line and one in fifty gets two. Neither changes how many
    // records there are, which the count of 30000 below relies on.
    switch (random() % 50) {
      case 0:
        break;  // the next name line ends it
      case 1:
        record += "End\nEnd\n";
        break;
      default:
        record += "End\n\n";
    }
    // Only the first 50 new records can be repeated. In a long text their repeats lie far from the
    // originals, so finding duplicates has to work across the whole file and not just among
    // neighbours.
    if (earlier.size() < 50) earlier.push_back(record);
    text += record;
  }
  return text;
}

// Adds to the shared fixture a way to run the same command with a chosen number of threads.
class SelectTest : public SkylTest {
 public:
  // Sets SKYL_THREADS for this one run through its environment, so that runs with different values
  // can be compared within one test.
  Outcome Threads(const std::string& threads, const std::vector<std::string>& args) {
    return Direct(args, {.env = {"SKYL_THREADS=" + threads}});
  }
};

// --- select ---

TEST_F(SelectTest, WritesTheRecordsThatHoldAsReadWritesThem) {
  Put("a.dat", kHandMade);
  Put("b.dat", kEve);
  const struct {
    std::vector<std::string> args;
    std::string out;
    // The "N of M" of the closing count: N is what is left after the conditions and --unique, M is
    // every record read. With --unique and kFire, 4 of the 6 records hold and the second Anna is
    // dropped, which gives "3 of 6".
    std::string selected;
  } cases[] = {
      {{"a.dat", "b.dat"}, kAnna + kBen + kCleo + kDora + kAnna + kEve, "6 of 6"},
      {{"--where", kFire, "a.dat", "b.dat"}, kAnna + kDora + kAnna + kEve, "4 of 6"},
      {{"--unique", "--where=" + kFire, "a.dat", "b.dat"}, kAnna + kDora + kEve, "3 of 6"},
      {{"--unique", "a.dat"}, kAnna + kBen + kCleo + kDora, "4 of 5"},
      // Joined with and.
      {{"a.dat", "--where", kFire, "b.dat", "--where", "Mars retrograde"},
       kAnna + kDora + kAnna,
       "3 of 6"},
      {{"--where", "count(all in water) >= 1", "b.dat", "a.dat"}, kEve + kBen + kDora, "3 of 6"},
      {{"--where", "not Sun known", "a.dat"}, kCleo, "1 of 5"},
      {{"--where", "Pluto known", "a.dat"}, "", "0 of 5"},
  };
  for (const auto& c : cases) {
    // Reads the second argument, so a case needs at least two.
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    std::vector<std::string> args = {"select"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    // Each case reads a.dat once, so the warning is expected once, and ahead of the closing count.
    // It is due even when no record is selected.
    EXPECT_EQ(run.err, kHandMadeWarning + "skyl: selected " + c.selected + " records\n");
  }
  // The same into a file that is replaced.
  Put("out.dat", "EARLIER\n");
  const Outcome run = Direct({"select", "-o", "out.dat", "--where", kFire, "a.dat", "b.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  // The earlier text must be gone, not followed by the records.
  EXPECT_EQ(File("out.dat"), kAnna + kDora + kAnna + kEve);
  // The listing has just these names, so the replacement may leave no other file behind.
  EXPECT_EQ(Listing(), "a.dat b.dat out.dat ");
}

TEST_F(SelectTest, ItsOutputIsADatafileThatEveryCommandReadsAsTheInput) {
  // A datafile as read wrote it comes out as it went in.
  Put("examples.dat", kExamples);
  Outcome run = Direct({"select", "examples.dat"});
  EXPECT_EQ(run.status, 0);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two long texts, as EXPECT_EQ would.
  // The larger comparisons below do the same.
  EXPECT_TRUE(run.out == kExamples);
  EXPECT_EQ(run.err, "skyl: selected 6 of 6 records\n");

  // Five hand-written records followed by six examples make the 11 that the checks below count on.
  Put("a.dat", kHandMade + kExamples);
  ASSERT_EQ(Direct({"select", "-o", "copy.dat", "a.dat"}).status, 0);
  // select reads it back to the same bytes, with no warning.
  run = Direct({"select", "copy.dat"});
  // One pass brings the hand-written records to their final form, and a second pass must change
  // nothing. The stray end line is gone from the copy, hence no warning.
  EXPECT_TRUE(run.out == File("copy.dat"));
  EXPECT_EQ(run.err, "skyl: selected 11 of 11 records\n");
  // write: the same report.
  ASSERT_EQ(Direct({"write", "a.dat", "a.txt"}).status, 0);
  ASSERT_EQ(Direct({"write", "copy.dat", "copy.txt"}).status, 0);
  EXPECT_TRUE(File("a.txt") == File("copy.txt"));
  // Two empty reports would be equal as well, so this shows that there is something in them, and
  // that a name with a comma and quotes gets through.
  EXPECT_NE(File("a.txt").find("Ben, \"B\""), std::string::npos);
  // count: the same counts and tests.
  for (const std::string format : {"csv", "svg"}) {
    // The format decides how the two runs can be compared: the CSV must match as it stands, while
    // the file's name has to be replaced in the SVG first.
    const Outcome a = Direct({"count", "--format", format, "--unique", "a.dat"});
    const Outcome copy = Direct({"count", "--format", format, "--unique", "copy.dat"});
    EXPECT_EQ(copy.status, 0);
    if (format == "csv") {
      EXPECT_TRUE(a.out == copy.out);
    } else {
      // The heatmap names the file.
      EXPECT_TRUE(std::regex_replace(a.out, std::regex("a\\.dat"), "copy.dat") == copy.out);
    }
  }
  // export: the same records, numbers and planets; only the lines differ.
  const std::regex line(",\"line\":[0-9]+,");
  // The line numbers are taken out because the writer puts empty lines around each record and
  // drops the stray end line, so the same record starts on another line in the copy.
  const std::string exported =
      std::regex_replace(Direct({"export", "--format=jsonl", "a.dat"}).out, line, ",");
  const std::string copied =
      std::regex_replace(Direct({"export", "--format=jsonl", "copy.dat"}).out, line, ",");
  // The quotes are part of the expression, so only a whole string "a.dat" is replaced.
  EXPECT_TRUE(std::regex_replace(exported, std::regex("\"a\\.dat\""), "\"copy.dat\"") == copied);
  // Record 11 is the last of the 5 + 6, so two empty or shortened exports cannot pass as equal.
  EXPECT_NE(copied.find("{\"record\":11,"), std::string::npos);
}

TEST_F(SelectTest, FailuresAndTheInputThatIsTheOutputFollowTheOtherDataCommands) {
  Put("a.dat", kHandMade);
  Put("b.dat", kEve);
  Put("out.dat", "EARLIER\n");
  // A file that cannot be read leaves the output as it was.
  Outcome run = Direct({"select", "-o", "out.dat", "a.dat", "gone.dat"});
  EXPECT_EQ(run.status, 1);
  // The warning about the stray end line in a.dat is not expected, although a.dat is named first:
  // the missing file must end the run before that warning is printed.
  EXPECT_EQ(run.err, "skyl: gone.dat: No such file or directory\n");
  EXPECT_EQ(File("out.dat"), "EARLIER\n");
  run = Direct({"select", "--where", "Sun known", "-o", "out.dat", "*.none"});
  EXPECT_EQ(run.status, 1);
  // The message names the pattern as it was typed.
  EXPECT_EQ(run.err, "skyl: *.none: no file matches\n");
  EXPECT_EQ(File("out.dat"), "EARLIER\n");
  // The output among the inputs is skipped, standard output's file too.
  run = Direct({"select", "--where", kFire, "-o", "out.dat", "*.dat"});
  EXPECT_EQ(run.status, 0);
  // The pattern matches out.dat too. Its warning comes before the one from reading a.dat, and the
  // 6 records are the five of a.dat and Eve.
  EXPECT_EQ(run.err, "skyl: out.dat: warning: input file is output file; skipped\n" +
                         kHandMadeWarning + "skyl: selected 4 of 6 records\n");
  EXPECT_EQ(File("out.dat"), kAnna + kDora + kAnna + kEve);
  // Here out.dat is the output only because standard output leads to it; no -o names it. The 1 of
  // 1 below is Eve alone, so nothing in out.dat itself is counted.
  run = DirectTo("out.dat", {"select", "b.dat", "out.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "skyl: out.dat: warning: input file is output file; skipped\n"
            "skyl: selected 1 of 1 records\n");
  EXPECT_EQ(File("out.dat"), kEve);
  // Linux refuses every write to this device for want of space. The failure has to show in the
  // exit status, and the message takes the place of the closing count.
  run = DirectTo("/dev/full", {"select", "b.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "skyl: write error on standard output: No space left on device\n");
}

TEST_F(SelectTest, UsageErrorsOfItsOwnAndTheExactWord) {
  Put("a.dat", kHandMade);
  Put("out.dat", "EARLIER\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--by", "sign", "a.dat"}, "unrecognized option '--by'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The -o file comes first in each case, so a usage error found later on the line must still
    // leave that file untouched.
    std::vector<std::string> args = {"select", "-o", "out.dat"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "skyl: " + c.message + "\n" + TryHelp("select"));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.dat"), "EARLIER\n");
  }
  // Every other word keeps its old meaning.
  for (const std::string word : {"Select", "selects", "SELECT", "sel"}) {
    // Only the exact lower-case word is the command: other capitals, a longer word and a shortened
    // one are all refused with the old answer. Having out.dat as the last word must not get it
    // written either.
    const Outcome run = Direct({word, "a.dat", "out.dat"});
    EXPECT_EQ(run.out, kBanner + "You're typing jibberish.  What's `" + word +
                           "' supposed to mean anyway?\n");
    EXPECT_EQ(File("out.dat"), "EARLIER\n");
  }
}

// --- A condition that cannot be parsed ---

TEST_F(SelectTest, AConditionThatCannotBeParsedIsAUsageErrorThatNamesItsColumn) {
  Put("a.dat", kHandMade);
  Put("out.txt", "EARLIER\n");
  const struct {
    std::string command;
    std::vector<std::string> args;
    // Columns count from 1, and a condition that stops too soon is reported one past its last
    // character: 'Sun in' has 6 characters, so the column is 7, and the empty condition gives
    // column 1. In 'Sun in Aries or Leo' the word "or" is accepted and the fault lies with what
    // follows it, at column 17.
    std::string message;
  } cases[] = {
      {"select",
       {"--where", "Marz in Ari & Leo", "a.dat"},
       "--where 'Marz in Ari & Leo': column 1: expected a planet, 'count', 'not' or '('; did "
       "you mean 'Mars'?"},
      {"count",
       {"a.dat", "--where", "Sun in Aries or Leo"},
       "--where 'Sun in Aries or Leo': column 17: expected a planet, 'count', 'not' or '('; to "
       "list signs write 'Sun in Aries, Leo'"},
      {"count",
       {"a.dat", "--where", "Sun in Ari & Leo"},
       "--where 'Sun in Ari & Leo': column 12: expected 'and', 'or' or the end"},
      {"export",
       {"--where=Sun in", "a.dat"},
       "--where 'Sun in': column 7: expected a sign, an element, a modality or a polarity"},
      // The first that fails, after one that parses.
      {"select",
       {"--where", "Sun known", "--where", "count(Mars..Sun in fire) = 1", "a.dat"},
       "--where 'count(Mars..Sun in fire) = 1': column 13: expected a planet that comes after "
       "the first in the planets' order"},
      {"count",
       {"a.dat", "--control", "a.dat", "--control-where", "(Sun in Leo"},
       "--control-where '(Sun in Leo': column 12: expected 'and', 'or' or ')'"},
      {"count",
       {"a.dat", "--control-where", "Sun in Leo"},
       "--control-where given without --control"},
      {"count",
       {"a.dat", "--where", ""},
       "--where '': column 1: expected a planet, 'count', "
       "'not' or '('"},
      {"export",
       {"a.dat", "--where", "Sun in Aries", "--where", "count(all in fire) = 1234567890"},
       "--where 'count(all in fire) = 1234567890': column 22: expected a number of at most 9 "
       "digits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + ": " + c.message);
    std::vector<std::string> args = {c.command, "-o", "out.txt"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2);
    // No warning about a.dat comes before the message, so the conditions must be parsed before the
    // datafile is read.
    EXPECT_EQ(run.err, "skyl: " + c.message + "\n" + TryHelp(c.command));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.txt"), "EARLIER\n");
  }
  // The failed runs may not leave a partly written file beside the old one.
  EXPECT_EQ(Listing(), "a.dat out.txt ");
  // To standard output, nothing is written either.
  const Outcome run = Direct({"select", "a.dat", "--where", "Sun in Ari & Leo"});
  // The good file name stands before the bad condition here, and still no record may come out
  // ahead of the error.
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
}

// --- count and export ---

TEST_F(SelectTest, CountSaysWhatItsConditionsSelected) {
  Put("a.dat", kHandMade);
  Put("b.dat", kEve);
  const struct {
    std::vector<std::string> args;
    // The number selected is taken before duplicates are set aside: with kFire, Anna, Dora, Anna
    // and Eve make 4 selected, of which the second Anna is the 1 duplicate. In the last case both
    // conditions must hold, which leaves only Dora, and the tab in the second condition is printed
    // as a space.
    std::string head;  // the text output up to the baseline
  } cases[] = {
      {{"--unique", "--where", kFire, "a.dat", "b.dat"},
       "group:    a.dat b.dat\n"
       "          where Sun in fire or Moon in fire\n"
       "          6 records in 2 files; 4 selected; 1 duplicate, left out\n"
       "control:  none\n"},
      // The control's condition leaves out every record of the group: none
      // is in the control, and the control's Annas are not its duplicates.
      {{"--where", "Sun in fire", "a.dat", "--control", "a.dat", "--control", "b.dat",
        "--control-where", "not Sun in fire"},
       "group:    a.dat\n"
       "          where Sun in fire\n"
       "          5 records in 1 file; 3 selected; 1 duplicate, left out\n"
       "control:  a.dat b.dat\n"
       "          where not Sun in fire\n"
       "          6 records in 2 files; 3 selected; 0 duplicates; 0 also in the group\n"},
      {{"--keep-duplicates", "--keep-overlap", "--where", "Sun in fire", "a.dat", "--control",
        "a.dat", "--control", "b.dat", "--control-where", "not Sun in fire"},
       "group:    a.dat\n"
       "          where Sun in fire\n"
       "          5 records in 1 file; 3 selected; 1 duplicate, counted; 0 also in the control\n"
       "control:  a.dat b.dat\n"
       "          where not Sun in fire\n"
       "          6 records in 2 files; 3 selected; 0 duplicates\n"},
      // Without the control's condition the group's two people with the Sun
      // in fire are left out of the control; the control's second Anna is
      // its duplicate.
      {{"--where", "Sun in fire", "a.dat", "--control", "a.dat", "--control", "b.dat"},
       "group:    a.dat\n"
       "          where Sun in fire\n"
       "          5 records in 1 file; 3 selected; 1 duplicate, left out\n"
       "control:  a.dat b.dat\n"
       "          6 records in 2 files; 1 duplicate, left out; 2 also in the group, left out\n"},
      {{"--keep-duplicates", "--keep-overlap", "--where", "Sun in fire", "a.dat", "--control",
        "a.dat", "--control", "b.dat"},
       "group:    a.dat\n"
       "          where Sun in fire\n"
       "          5 records in 1 file; 3 selected; 1 duplicate, counted; 3 also in the control\n"
       "control:  a.dat b.dat\n"
       "          6 records in 2 files; 1 duplicate, counted\n"},
      {{"--where", "Sun in fire", "--where", "Mars\tin water", "a.dat"},
       "group:    a.dat\n"
       "          where Sun in fire\n"
       "          where Mars in water\n"
       "          5 records in 1 file; 1 selected; 0 duplicates\n"
       "control:  none\n"},
  };
  for (const auto& c : cases) {
    // Reads the third argument, so a case needs at least three.
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    std::vector<std::string> args = {"count"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 0);
    std::string warnings;
    // A file named for both the group and the control is expected to give its warning twice, so
    // there is one warning for each argument that is exactly a.dat.
    for (const std::string& arg : c.args) warnings += arg == "a.dat" ? kHandMadeWarning : "";
    EXPECT_EQ(run.err, warnings);
    // Cutting at the baseline keeps the statistics that follow out of the comparison; this test is
    // about the tallies.
    EXPECT_EQ(run.out.substr(0, run.out.find("baseline:")), c.head);
  }
  // The heatmap's title says it too.
  const Outcome svg = Direct({"count", "--format=svg", "--unique", "--where", kFire, "a.dat"});
  // The three selected are Anna, Dora and Anna again, and --unique then leaves out one. On a
  // failure only the first 2000 bytes of the picture are printed.
  EXPECT_NE(svg.out.find(">Group: a.dat: 5 records in 1 file, 3 selected where Sun in fire or "
                         "Moon in fire, 1 duplicate left out<"),
            std::string::npos)
      << svg.out.substr(0, 2000);
  // Without a control there can be no overlap, which the JSON gives as null rather than 0.
  const Outcome json = Direct({"count", "--format=json", "--where", kFire, "b.dat"});
  EXPECT_TRUE(json.out.starts_with(
      "{\n  \"group\": {\"patterns\": [\"b.dat\"], \"files\": [\"b.dat\"], \"where\": "
      "[\"Sun in fire or Moon in fire\"], \"records\": 1, \"selected\": 1, \"duplicates\": 0, "
      "\"counted\": 1, \"overlap\": null},\n  \"control\": null,"))
      << json.out;
}

TEST_F(SelectTest, ExportKeepsTheNumbersOfLoadOrder) {
  Put("a.dat", kHandMade);
  Put("b.dat", kEve);
  const std::string header =
      "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n";
  // Records are numbered as they are loaded, before any condition is applied: Dora stays 4
  // although Ben and Cleo, 2 and 3, are not exported. The longitude is 30 degrees for each sign
  // before the planet's own, plus degrees and minutes: Mars at 3 Leo 5 is 120 + 3 + 5/60 =
  // 123.0833.
  const std::string first =
      "1,Anna,a.dat,1,Sun,Aries,21,14,FALSE,21.2333,,\n"
      "1,Anna,a.dat,1,Mars,Leo,3,5,TRUE,123.0833,,\n"
      "4,Dora,a.dat,12,Sun,Sagittarius,10,0,FALSE,250.0000,,\n"
      "4,Dora,a.dat,12,Mars,Scorpio,17,52,TRUE,227.8667,,\n";
  // The second Anna stands apart from the first so that the run with --unique can be expected
  // without her.
  const std::string again =
      "5,Anna,a.dat,17,Sun,Aries,21,14,FALSE,21.2333,,\n"
      "5,Anna,a.dat,17,Mars,Leo,3,5,TRUE,123.0833,,\n";
  const std::string eve =
      "6,Eve,b.dat,2,Moon,Aries,1,0,FALSE,1.0000,,\n"
      "6,Eve,b.dat,2,Saturn,Cancer,29,59,TRUE,119.9833,,\n";
  Outcome run = Direct({"export", "--where", kFire, "a.dat", "b.dat"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kHandMadeWarning);
  EXPECT_EQ(run.out, header + first + again + eve);
  run = Direct({"export", "--unique", "--where", kFire, "a.dat", "b.dat"});
  // Leaving out record 5 as a duplicate does not renumber Eve, who stays 6.
  EXPECT_EQ(run.out, header + first + eve);
  // Ben, Dora and the Annas have no Saturn, so the condition fails for them and Eve is the only
  // line.
  run = Direct({"export", "--format", "jsonl", "--where", "Saturn retrograde", "a.dat", "b.dat"});
  EXPECT_EQ(
      run.out,
      "{\"record\":6,\"name\":\"Eve\",\"file\":\"b.dat\",\"line\":2,\"planets\":{"
      "\"Moon\":{\"sign\":\"Aries\",\"degree\":1,\"minute\":0,\"retrograde\":false,"
      "\"longitude\":1.0000,\"house\":null,\"sector\":null},"
      "\"Saturn\":{\"sign\":\"Cancer\",\"degree\":29,\"minute\":59,\"retrograde\":true,"
      "\"longitude\":119.9833,\"house\":null,\"sector\":null}},\"birth\":null,\"houses\":null}\n");
}

// --- Against each other, on one thread and on many ---

TEST_F(SelectTest, CountWhereCountsWhatSelectWrites) {
  Put("big.dat", Generated(7, 30000));  // several megabytes: many chunks
  // Made from another seed, so the control is a different group of people. Both counts use it, so
  // the results that depend on the control can be compared too.
  Put("control.dat", Generated(8, 8000));
  const std::string conditions[] = {
      "Sun in fire",
      "count(all in water) >= 4",
      "Mars retrograde and not Moon in Cap, Aqu or Venus in positive",
  };
  for (const std::string threads : {"1", "16"}) {
    for (const std::string& condition : conditions) {
      for (const bool unique : {false, true}) {
        SCOPED_TRACE("SKYL_THREADS=" + threads + " " + condition + (unique ? " unique" : ""));
        std::vector<std::string> select = {"select", "--where", condition,
                                           "-o",     "sel.dat", "big.dat"};
        // select runs without --unique even when the counts use it. Duplicates are then left for
        // both counts to find, and the number select reports is the one before duplicates are set
        // aside.
        const Outcome selected = Threads(threads, select);
        ASSERT_EQ(selected.status, 0) << selected.err;
        std::vector<std::string> where = {"count", "--where", condition, "big.dat"};
        std::vector<std::string> plain = {"count", "sel.dat"};
        if (unique) {
          where.push_back("--unique");
          // Both counts get the option, so duplicates are treated alike whether the selection
          // happens inside count or beforehand.
          plain.push_back("--unique");
        }
        for (std::vector<std::string>* args : {&where, &plain}) {
          args->insert(args->end(), {"--control", "control.dat"});
        }
        const Outcome counted = Threads(threads, where);
        const Outcome of_selected = Threads(threads, plain);
        ASSERT_EQ(counted.status, 0) << counted.err;
        ASSERT_EQ(of_selected.status, 0) << of_selected.err;
        // The tally: what select wrote is what the count selected.
        const std::string tally = of_selected.out.substr(0, of_selected.out.find("\ncontrol:"));
        // The group's last line starts with ten spaces and then its number of records, so the last
        // run of ten spaces, plus 10, is where that number begins. The run on sel.dat has no
        // condition, so this line says how many records select wrote.
        const std::size_t records = tally.rfind("          ") + 10;
        const std::string written = tally.substr(records, tally.find(' ', records) - records);
        // The generated damage puts warnings ahead of the closing count, so the search goes from
        // the end.
        EXPECT_EQ(selected.err.substr(selected.err.rfind("skyl: selected ")),
                  "skyl: selected " + written + " of 30000 records\n");
        // What follows " file; ", 7 characters, is the part on duplicates and overlap. The count
        // that selects for itself must end its line in the same words, after its own 30000 records
        // and the number selected.
        const std::string rest = tally.substr(tally.find(" file; ", records) + 7);
        EXPECT_NE(counted.out.find("          30000 records in 1 file; " + written + " selected; " +
                                   rest + "\ncontrol:"),
                  std::string::npos)
            << counted.out.substr(0, 400) << "\n"
            << tally;
        // And everything after the group's lines.
        EXPECT_TRUE(counted.out.substr(counted.out.find("\ncontrol:")) ==
                    of_selected.out.substr(of_selected.out.find("\ncontrol:")));
        for (std::vector<std::string>* args : {&where, &plain}) {
          // The options go in right after the command word, ahead of everything already gathered.
          args->insert(args->begin() + 1, {"--format", "csv"});
        }
        // The CSV must agree whole, so selecting inside count and counting a selected file have to
        // give the same numbers and tests.
        EXPECT_TRUE(Threads(threads, where).out == Threads(threads, plain).out);
      }
    }
  }
}

TEST_F(SelectTest, TheSameBytesOnAnyNumberOfThreads) {
  Put("a.dat", Generated(11, 20000));
  Put("b.dat", Generated(12, 5000));
  // The first command names b.dat before a.dat: the records have to follow the order of the
  // command line, whichever file is finished first.
  const std::vector<std::vector<std::string>> commands = {
      {"select", "--where", "Sun in fire or count(Sun..Saturn in earth) >= 3", "b.dat", "a.dat"},
      {"select", "--unique", "a.dat"},
      {"count", "--unique", "--where", "Moon in water", "a.dat", "--control", "b.dat",
       "--control-where", "not Moon in water"},
      {"export", "--unique", "--where", "Pluto retrograde", "a.dat", "b.dat"},
  };
  for (const std::vector<std::string>& command : commands) {
    // Reads the first three words, so a command needs at least that many.
    SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
    const Outcome one = Threads("1", command);
    ASSERT_EQ(one.status, 0) << one.err;
    // A condition that selected next to nothing would make the comparisons below pass too easily.
    EXPECT_GT(one.out.size(), 1000u);
    for (const std::string threads : {"2", "16"}) {
      const Outcome many = Threads(threads, command);
      EXPECT_EQ(many.status, 0);
      EXPECT_TRUE(many.out == one.out) << "SKYL_THREADS=" << threads << " differs";
      // The warnings from the damaged records must also come in the same order, however the work
      // is divided.
      EXPECT_EQ(many.err, one.err);
    }
  }
}

}  // namespace
}  // namespace skyl::driver
