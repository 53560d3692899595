// End-to-end tests of shuffle: the chart list of a hand-made group read back
// by a pattern of its own and checked against the texts of its births
// written out by hand, the methods' recouplings and each copy's dates,
// times and places, --where and -o, the usage errors and the failures that
// write nothing, the same bytes on any number of threads, and the round trip
// through Astrolog itself where it is on the PATH.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "shuffle/recoupling.h"
#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;

// Five births as read --full keeps them (a daylight clock, local mean time,
// a half-hour zone, a daylight clock just after midnight, a name with
// quotes, a place escaped in the datafile), and a record without one.
const std::string kGroup =
    "\nName=Anna Lind\nSun=16Can36 \n"
    "+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N Seoul\nEnd\n\n"
    "\nName=Dee Tee\nSun=12Can54 \n"
    "+birth 1976-07-04 15:15 DT -05:00 74:00W 40:43N New York, NY\nEnd\n\n"
    "\nName=No Birth\nSun=21Ari14 \nEnd\n\n"
    "\nName=Elle Emtee\nSun=19Pis49 \n"
    "+birth 1885-03-10 06:00 ST LMT 13:24E 52:31N Berlin\nEnd\n\n"
    "\nName=Wendy \"W\" Endicott\nSun= 7Sco54 \n"
    "+birth 1999-10-31 00:30 DT +01:00 2:55E 51:13N Ost\\145nd\nEnd\n\n"
    "\nName=Half Zone\n"
    "+birth 1950-12-25 23:45 ST +05:30 77:13E 28:37N New Delhi\nEnd\n\n";

// The pieces of a chart line.
struct ChartLine {
  // Where holds the zone, longitude and latitude together, since they go with the place as one
  // piece. Name is the bare name in kMembers, but in a line of output it carries the copy's number
  // in front, as in "3/Anna Lind".
  std::string Date, Clock, Where, Name, Place;
};

// Each birth of kGroup as its chart line writes it, in standard time.
const ChartLine kMembers[] = {
    {"Jul  9 1986", "11:30am", "9E 126:59E 37:34N", "Anna Lind", "Seoul"},
    {"Jul  4 1976", "2:15pm", "5W 74:00W 40:43N", "Dee Tee", "New York, NY"},
    {"Mar 10 1885", "6:00am", "LMT 13:24E 52:31N", "Elle Emtee", "Berlin"},
    {"Oct 31 1999", "11:30pm", "1E 2:55E 51:13N", "Wendy 'W' Endicott", "Ostend"},
    {"Dec 25 1950", "11:45pm", "5:30E 77:13E 28:37N", "Half Zone", "New Delhi"},
};
// The number of entries in kMembers, so the record without a birth is not counted. A birth added
// to kGroup needs an entry in kMembers and kBirths at the same position, a new count here and a
// new index in the multiset of ExpectRecoupled.
constexpr int kCount = 5;

// Splits a chart line by a pattern that must match it from end to end, so a stray space, an
// unpadded day or a double quote inside a name fails the test.
ChartLine ParseChartLine(const std::string& line) {
  // Static, so the pattern is compiled once for the many lines parsed. The day is two characters
  // wide, "Jul  9 1986", and the zone is LMT or hours with optional minutes, as in 9E or 5:30E.
  static const std::regex form(
      "-qcl ([A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}) ([0-9]{1,2}:[0-5][0-9][ap]m) ST "
      "((?:LMT|[0-9]+(?::[0-9]{2})?[EW]) [0-9]+:[0-9]{2}[EW] [0-9]+:[0-9]{2}[NS]) "
      "\"([^\"]*)\" \"([^\"]*)\"");
  std::smatch parts;
  if (!std::regex_match(line, parts, form)) {
    // The failure is recorded without ending the test. The empty pieces returned match no member,
    // so MemberOf gives -1 for them and the assertion in ExpectRecoupled stops there.
    ADD_FAILURE() << "not a chart line: " << line;
    return {};
  }
  // Group 0 is the whole match; groups 1 to 5 stand in the order of ChartLine's fields, which this
  // list relies on.
  return {parts[1], parts[2], parts[3], parts[4], parts[5]};
}

// The newline that ends the text adds no empty line at the end, so the size of the result can be
// checked against an exact count of lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The member of kMembers whose field is text, or -1.
int MemberOf(std::string ChartLine::*field, const std::string& text) {
  // The first match is the only one, because no two members share a date, a clock time or a place.
  // A new member must keep it so, or the recouplings below would be misread.
  for (int i = 0; i < kCount; ++i) {
    if (kMembers[i].*field == text) return i;
  }
  return -1;
}

// Checks that each of lines (after the first), copy after copy of the
// members in their order, takes its pieces from the group as method says,
// and that each copy holds every member's date, time and place once; adds
// to ways how each copy recoupled them.
void ExpectRecoupled(const std::vector<std::string>& lines, const std::string& method, int copies,
                     std::set<std::vector<int>>& ways) {
  // A wrong count does not end the function here, so the loop's condition tests the size again and
  // no index runs past the end of lines.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(1 + copies * kCount));
  for (int copy = 1; copy <= copies && lines.size() == 1u + copies * kCount; ++copy) {
    // The date, clock and place indices of each member in turn, 15 numbers for a copy. Two copies
    // with equal vectors are the same recoupling, and the set ways keeps one of them.
    std::vector<int> way;
    std::multiset<int> dates, clocks, places;
    for (int i = 0; i < kCount; ++i) {
      const std::string& text = lines[1 + (copy - 1) * kCount + i];
      SCOPED_TRACE(text);
      const ChartLine line = ParseChartLine(text);
      const int date = MemberOf(&ChartLine::Date, line.Date);
      const int clock = MemberOf(&ChartLine::Clock, line.Clock);
      const int place = MemberOf(&ChartLine::Place, line.Place);
      // Stops before a -1 could index kMembers. An ASSERT returns from this function alone, so the
      // calling test goes on.
      ASSERT_TRUE(date >= 0 && clock >= 0 && place >= 0);
      // The zone and coordinates must come from the same member as the place name, and so must the
      // chart's name, whichever method is used.
      EXPECT_EQ(line.Where, kMembers[place].Where);
      EXPECT_EQ(line.Name, std::to_string(copy) + "/" + kMembers[place].Name);
      // Both methods must move every member's piece: clock != i means that nobody keeps their own
      // time. For "all" neither branch applies, and the multisets below are what is checked.
      if (method == "times") {
        EXPECT_TRUE(date == i && place == i && clock != i);
      } else if (method == "dates") {
        EXPECT_TRUE(clock == i && place == i && date != i);
      }
      dates.insert(date);
      clocks.insert(clock);
      places.insert(place);
      way.insert(way.end(), {date, clock, place});
    }
    // With five lines and five members, a piece used twice would leave another out, so equality
    // with this set shows that each copy is a permutation of the group's pieces.
    const std::multiset<int> each = {0, 1, 2, 3, 4};
    EXPECT_EQ(dates, each);
    EXPECT_EQ(clocks, each);
    EXPECT_EQ(places, each);
    ways.insert(way);
  }
}

class ShuffleTest : public SkylTest {};

TEST_F(ShuffleTest, EachCopyRecouplesTheGroupsBirthsAsTheMethodSays) {
  Put("g.dat", kGroup);
  const struct {
    std::vector<std::string> options;
    std::string method, recoupled;
  } cases[] = {
      {{}, "times", "times recoupled"},
      {{"--recouple", "dates"}, "dates", "dates recoupled"},
      {{"--recouple=all"}, "all", "dates, times and places recoupled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // The case's options are added after the datafile's name, so the runs also show that options
    // are taken after an operand.
    std::vector<std::string> args = {"shuffle", "--copies", "12", "g.dat"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "skyl: 1 of 6 records have no birth data; left out\n");
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "@AL780  ; skyl shuffle of g.dat: 12 copies of 5 births, " + c.recoupled +
                            ", seed 1");
    // Of the 44 derangements of five, twelve draws give several.
    std::set<std::vector<int>> ways;
    ExpectRecoupled(lines, c.method, 12, ways);
    // The seed is the default, 1, so the draws are the same in each run and this bound does not
    // depend on luck.
    EXPECT_GE(ways.size(), 6u);
    // The same seed gives the same bytes, another seed others.
    args.insert(args.end(), {"--seed", "1"});
    EXPECT_EQ(Direct(args).out, run.out);
    // The seed's value was inserted last, so it is the element to replace.
    args.back() = "2";
    // The header names the seed and would differ by itself, so it is cut off and the charts alone
    // are compared. Both headers are equally long, as the seeds 1 and 2 have one digit each.
    EXPECT_NE(Direct(args).out.substr(lines[0].size()), run.out.substr(lines[0].size()));
  }
  // By default ten copies, recoupling the times, from seed 1.
  const Outcome plain = Direct({"shuffle", "g.dat"});
  EXPECT_EQ(plain.out,
            Direct({"shuffle", "--copies=10", "--seed=1", "--recouple=times", "g.dat"}).out);
  std::set<std::vector<int>> ways;
  ExpectRecoupled(Lines(plain.out), "times", 10, ways);
}

TEST_F(ShuffleTest, WhereNarrowsTheGroupAndTheOutputFileIsReplaced) {
  Put("g.dat", kGroup);
  Put("out.as", "EARLIER\n");
  // Anna and Dee have the Sun in Cancer; two members can only swap times.
  const Outcome run = Direct({"shuffle", "--where", "Sun in Cancer", "--copies", "2", "-o",
                              "out.as", "--seed=0", "g.dat"});
  EXPECT_EQ(run.status, 0);
  // No count of records left out is expected: the one record without a birth has its Sun in Aries,
  // so --where drops it before records are counted.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  // Dee's 15:15 daylight time is 14:15 standard time, so Anna gets 2:15pm under her own zone 9E,
  // and Dee gets Anna's 11:30am under 5W. Two members have a single derangement, hence both copies
  // are the same but for the number before the name.
  EXPECT_EQ(File("out.as"),
            "@AL780  ; skyl shuffle of g.dat, where Sun in Cancer: 2 copies of 2 births, times "
            "recoupled, seed 0\n"
            "-qcl Jul  9 1986 2:15pm ST 9E 126:59E 37:34N \"1/Anna Lind\" \"Seoul\"\n"
            "-qcl Jul  4 1976 11:30am ST 5W 74:00W 40:43N \"1/Dee Tee\" \"New York, NY\"\n"
            "-qcl Jul  9 1986 2:15pm ST 9E 126:59E 37:34N \"2/Anna Lind\" \"Seoul\"\n"
            "-qcl Jul  4 1976 11:30am ST 5W 74:00W 40:43N \"2/Dee Tee\" \"New York, NY\"\n");
  // The listing also shows that no temporary file stays behind beside the replaced one.
  EXPECT_EQ(Listing(), "g.dat out.as ");
}

TEST_F(ShuffleTest, UsageErrorsWriteNothing) {
  Put("g.dat", kGroup);
  Put("out.as", "EARLIER\n");
  const std::string whole = "a whole number from ";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--copies", "0"}, "invalid argument '0' for '--copies' (valid: " + whole + "1 to 10000)"},
      {{"--copies=10001"},
       "invalid argument '10001' for '--copies' (valid: " + whole + "1 to 10000)"},
      {{"--copies", "-3"}, "invalid argument '-3' for '--copies' (valid: " + whole + "1 to 10000)"},
      {{"--copies", "2.5"},
       "invalid argument '2.5' for '--copies' (valid: " + whole + "1 to 10000)"},
      {{"--copies="}, "invalid argument '' for '--copies' (valid: " + whole + "1 to 10000)"},
      {{"--seed", "18446744073709551616"},
       "invalid argument '18446744073709551616' for '--seed' (valid: " + whole +
           "0 to 18446744073709551615)"},
      {{"--seed", "-1"},
       "invalid argument '-1' for '--seed' (valid: " + whole + "0 to 18446744073709551615)"},
      {{"--seed", " 7"},
       "invalid argument ' 7' for '--seed' (valid: " + whole + "0 to 18446744073709551615)"},
      {{"--recouple", "Times"},
       "invalid argument 'Times' for '--recouple' (valid: times, dates, all)"},
      {{"--recouple", "places"},
       "invalid argument 'places' for '--recouple' (valid: times, dates, all)"},
      {{"--unique"}, "unrecognized option '--unique'"},
      {{"--format", "csv"}, "unrecognized option '--format'"},
      {{"--copies"}, "option '--copies' requires an argument"},
      // The message's end is the conditions' own.
      {{"--where", "Marz in fire"}, "--where 'Marz in fire': column 1: "},
  };
  // Each run names an existing output file, so the check of its text at the end of the loop shows
  // that the error came before the file was touched.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = {"shuffle", "-o", "out.as", "g.dat"};
    // The case's words must come last: the bare --copies would otherwise take the next word as its
    // value instead of lacking one.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // For a faulty condition only the start and the closing hint are compared, so the wording of
    // the condition parser can change without breaking this test.
    if (c.args[0] == "--where") {
      EXPECT_TRUE(run.err.starts_with("skyl: " + c.message)) << run.err;
      EXPECT_TRUE(run.err.ends_with("\nTry 'skyl shuffle --help'.\n")) << run.err;
    } else {
      EXPECT_EQ(run.err, "skyl: " + c.message + "\nTry 'skyl shuffle --help'.\n");
    }
    EXPECT_EQ(File("out.as"), "EARLIER\n");
  }
  const Outcome alone = Direct({"shuffle"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "skyl: missing operand\nTry 'skyl shuffle --help'.\n");
  EXPECT_EQ(Listing(), "g.dat out.as ");
  // The limits themselves are taken.
  const Outcome most =
      Direct({"shuffle", "--copies", "10000", "--seed", "18446744073709551615", "g.dat"});
  EXPECT_EQ(most.status, 0);
  // The header and 10000 copies of 5 births: 50001 lines.
  EXPECT_EQ(Lines(most.out).size(), 1u + 10000 * kCount);
  EXPECT_TRUE(most.out.ends_with("\"10000/Half Zone\" \"New Delhi\"\n"));
}

TEST_F(ShuffleTest, FewerThanTwoBirthsIsAnErrorThatWritesNothing) {
  Put("g.dat", kGroup);
  Put("none.dat", "\nName=No Birth\nSun=21Ari14 \nEnd\n\n\nName=Cleo\nEnd\n\n");
  Put("empty.dat", "");
  // Anna's birth line damaged: a month of 13.
  Put("damaged.dat",
      "\nName=Anna\n+birth 1986-13-09 11:30 ST +09:00 126:59E 37:34N Seoul\nEnd\n\n"
      "\nName=Ben\n+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N Seoul\nEnd\n\n");
  Put("out.as", "EARLIER\n");
  const std::string fewer = "skyl: fewer than 2 records have birth data; nothing to shuffle\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"none.dat"}, "skyl: 2 of 2 records have no birth data; left out\n" + fewer},
      {{"empty.dat"}, fewer},
      {{"damaged.dat"},
       "skyl: damaged.dat: warning: damaged +birth line skipped (line 3)\n"
       "skyl: 1 of 2 records have no birth data; left out\n" +
           fewer},
      {{"--where", "Sun in Pisces", "g.dat"}, fewer},  // Elle alone
      {{"--where", "Sun in Aries", "g.dat", "none.dat"},
       "skyl: 2 of 2 records have no birth data; left out\n" + fewer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Each case runs once to standard output and once to the file, since neither may receive so
    // much as the header when there are too few births.
    for (const bool to_file : {false, true}) {
      std::vector<std::string> args = {"shuffle"};
      if (to_file) args.insert(args.end(), {"-o", "out.as"});
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Outcome run = Direct(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.err);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(File("out.as"), "EARLIER\n");
    }
  }
  EXPECT_EQ(Listing(), "damaged.dat empty.dat g.dat none.dat out.as ");
}

TEST_F(ShuffleTest, FailuresAreToldAndLeaveTheOutputAsItWas) {
  Put("g.dat", kGroup);
  Put("out.as", "EARLIER\n");
  // A missing second datafile fails the whole run though the first is readable. On Linux /dev/full
  // refuses each write for want of space, which brings out the write error after the group was
  // read. A datafile that is also the output is skipped with a warning, and here that leaves
  // nothing to read.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-o", "out.as", "g.dat", "gone.dat"}, "skyl: gone.dat: No such file or directory\n"},
      {{"-o", "out.as", "*.none"}, "skyl: *.none: no file matches\n"},
      {{"-o", "/dev/full", "g.dat"},
       "skyl: 1 of 6 records have no birth data; left out\n"
       "skyl: write error on /dev/full: No space left on device\n"},
      {{"-o", "out.as", "out.as"},
       "skyl: out.as: warning: input file is output file; skipped\n"
       "skyl: no datafile to read: each one that matched is the output file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = {"shuffle"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Direct(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.as"), "EARLIER\n");
  }
  EXPECT_EQ(Listing(), "g.dat out.as ");
}

TEST_F(ShuffleTest, HelpTellsTheOptionsMethodsAndConditions) {
  Put("g.dat", kGroup);
  const Outcome help = Direct({"shuffle", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // Each method that --recouple takes is told, in its entry and the usage.
  EXPECT_TRUE(help.out.starts_with("Usage: skyl shuffle [--copies K] [--seed S] [--recouple " +
                                   shuffle::MethodNames("|") + "]\n"))
      << help.out;
  // The newline and the two spaces find the option's own entry and not the mention of --recouple
  // in the usage line.
  const std::size_t entry = help.out.find("\n  --recouple METHOD ");
  ASSERT_NE(entry, std::string::npos);
  // Cuts out the entry up to the next option. The search starts one character on so that it does
  // not find the entry's own start; if no option followed, the length would be cut to the end of
  // the text.
  const std::string words = help.out.substr(entry, help.out.find("\n  --", entry + 1) - entry);
  for (const std::string_view method : {"times", "dates", "all"}) {
    shuffle::Method found;
    EXPECT_TRUE(shuffle::FindMethod(method, found)) << method;
    // The default method has a remark between its name and the colon, so either form is accepted.
    // The space before the name keeps it from matching the end of a longer word.
    EXPECT_TRUE(words.find(" " + std::string(method) + ":") != std::string::npos ||
                words.find(" " + std::string(method) + " (the default):") != std::string::npos)
        << method << words;
  }
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"shuffle", "-h"},
                                             {"shuffle", "g.dat", "--copies", "0", "-h"},
                                             {"shuffle", "-h", "x"}}) {
    // Help wins over a wrong value given before it, as in --copies 0 -h, and over an operand given
    // after it.
    EXPECT_EQ(Direct(args).out, help.out);
  }
  EXPECT_EQ(Listing(), "g.dat ");
}

TEST_F(ShuffleTest, OnlyTheExactWordAndASlipOfItIsToldWhatWasMeant) {
  Put("g.dat", kGroup);
  for (const std::string word : {"Shuffle", "shufle", "shuffles"}) {
    SCOPED_TRACE(word);
    const Outcome run = Direct({word, "g.dat", "out.as"});
    // An unknown word is answered on standard output with the banner and this sentence, while the
    // hint goes to standard error, so a differing capital alone makes the word unknown.
    EXPECT_EQ(run.out, kBanner + "You're typing jibberish.  What's `" + word +
                           "' supposed to mean anyway?\n");
    EXPECT_EQ(run.err, "skyl: did you mean 'shuffle'?\n");
    EXPECT_EQ(run.status, 2);
  }
  // out.as was given as a word but must not have been created.
  EXPECT_EQ(Listing(), "g.dat ");
}

// Births enough for many chunks of the readers and many slices of a copy.
std::string ManyBirths(int people, unsigned seed) {
  static const char* const kSigns[] = {"Ari", "Tau", "Leo", "Pis"};
  // The sequence of mt19937 is fixed by the standard, and taking remainders keeps it so; what a
  // standard distribution makes of it may differ between libraries.
  std::mt19937 random(seed);
  // Each number drawn in turn, whatever order a call takes its arguments in.
  const auto below = [&random](unsigned n) { return static_cast<unsigned>(random() % n); };
  std::string text;
  // A record takes at most about 95 characters with a four-digit person number, well within the
  // buffer. A longer field would be cut by snprintf and lose the end line, so enlarge this
  // together with the format.
  char line[160];
  for (int p = 0; p < people; ++p) {
    const char* const sign = kSigns[below(4)];
    const unsigned degree = below(30);
    const unsigned year = 1900 + below(120);
    const unsigned month = 1 + below(12);
    // Days stop at 28 so that the date exists in every month, February included.
    const unsigned day = 1 + below(28);
    const unsigned minute_of_day = below(24 * 60);
    const bool daylight = below(4) == 0;
    // Half-hour steps from -12:00 to +12:00. A draw of 13 gives 13 * 30 - 720 = -330 minutes,
    // written -05:30.
    const int zone = static_cast<int>(below(49)) * 30 - 720;
    const unsigned longitude = below(180 * 60);
    const char east = below(2) != 0 ? 'E' : 'W';
    const unsigned latitude = below(90 * 60);
    const char north = below(2) != 0 ? 'N' : 'S';
    const unsigned place = below(500);
    // The zone's sign is written apart from its absolute hours and minutes: for -30 minutes the
    // hours are 0, and the minus would be lost.
    std::snprintf(line, sizeof line,
                  "\nName=Person %d\nSun=%2u%s 0 \n+birth %u-%02u-%02u %02u:%02u %s %c%02d:%02d "
                  "%u:%02u%c %u:%02u%c Place %u\nEnd\n\n",
                  p, degree, sign, year, month, day, minute_of_day / 60, minute_of_day % 60,
                  daylight ? "DT" : "ST", zone < 0 ? '-' : '+', std::abs(zone) / 60,
                  std::abs(zone) % 60, longitude / 60, longitude % 60, east, latitude / 60,
                  latitude % 60, north, place);
    text += line;
    // A record without a birth follows persons 0, 97, 194 and so on, which makes 62 of them for
    // 6000 people, so the message that counts them is compared across thread counts too.
    if (p % 97 == 0) text += "\nName=Unknown\nEnd\n\n";
  }
  return text;
}

TEST_F(ShuffleTest, TheSameBytesOnOneTwoAndSixteenThreads) {
  Put("a.dat", ManyBirths(6000, 1));  // about 600 KB: several chunks
  Put("b.dat", ManyBirths(900, 2));
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"shuffle", "--copies", "12", "a.dat", "b.dat"},
           {"shuffle", "--recouple", "all", "--copies", "5", "--where", "Sun in fire", "b.dat",
            "a.dat"},
       }) {
    SCOPED_TRACE(command[2]);
    std::string one_thread;
    // One thread must come first: its output is what the other runs are compared with.
    for (const std::string threads : {"1", "2", "16"}) {
      const Outcome run = Direct(command, {.env = {"SKYL_THREADS=" + threads}});
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string all = run.out + "\n--- stderr\n" + run.err;
      if (threads == "1") {
        one_thread = all;
        // The second command is the smaller: Aries and Leo are the fire signs among the four
        // drawn, so about half of the 6900 births remain, some 3450, and five copies make about
        // 17000 lines.
        EXPECT_GT(Lines(run.out).size(), 15000u);  // slices of many chunks
        continue;
      }
      // Compared as a bool, since EXPECT_EQ would print both texts, megabytes long, on a
      // difference.
      EXPECT_TRUE(all == one_thread) << "SKYL_THREADS=" << threads << " differs";
    }
  }
}

// --- The round trip through Astrolog -----------------------------------------

// The directory of the astrolog that the PATH finds, or "".
std::string AstrologDirectory() {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path == nullptr ? "" : path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in the PATH means the current directory.
    const std::string program = (dir.empty() ? "." : dir) + "/astrolog";
    if (::access(program.c_str(), X_OK) == 0) {
      // Symbolic links are resolved, because Astrolog's settings and ephemeris lie beside the real
      // program and not beside a link to it.
      return std::filesystem::canonical(program).parent_path().string();
    }
  }
  return "";
}

// A record of a datafile: its lines from the name line to the end line.
struct Record {
  // Birth is the text after "+birth ", still escaped, and empty if there is no such line. Text
  // keeps each line with a newline, so that whole records can be compared as strings.
  std::string Name, Birth, Text;
  bool Ended = false;
};
std::vector<Record> Records(const std::string& datafile) {
  std::vector<Record> records;
  for (const std::string& line : Lines(datafile)) {
    if (line.starts_with("Name=")) records.push_back({line.substr(5), "", "", false});
    // Skips what stands before the first name line and between an end line and the next name line,
    // such as the blank lines between records.
    if (records.empty() || records.back().Ended) continue;
    if (line.starts_with("+birth ")) records.back().Birth = line.substr(7);
    records.back().Text += line + "\n";
    records.back().Ended = line == "End";
  }
  return records;
}

// The birth line's fields: date, time, ST or DT, zone, longitude, latitude,
// and the place with its escapes undone.
std::vector<std::string> BirthFields(const std::string& birth) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  // The first six fields contain no spaces; the rest of the line is the place, which may, as in
  // "New York, NY".
  for (int i = 0; i < 6; ++i) {
    const std::size_t space = birth.find(' ', at);
    fields.push_back(birth.substr(at, space - at));
    at = space + 1;
  }
  std::string place;
  for (std::size_t i = at; i < birth.size(); ++i) {
    // An escape is a backslash and three octal digits: \145 is 101, the letter e, so Ost\145nd
    // becomes Ostend. The loop's own step passes the fourth character. A backslash with fewer than
    // three characters after it is kept as it is.
    if (birth[i] == '\\' && i + 3 < birth.size()) {
      place += static_cast<char>(std::stoi(birth.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      place += birth[i];
    }
  }
  fields.push_back(place);
  return fields;
}

// kGroup's births as read --full writes them: date, standard time, and the
// zone, coordinates and place.
const struct {
  // The entries stand in the order of kMembers, as the round trip uses one index for both tables.
  // Dee's 15:15 daylight time is 14:15 here, and zones are in the datafile's notation, +05:30
  // where the chart line has 5:30E.
  std::string Date, Time, Where;
} kBirths[] = {
    {"1986-07-09", "11:30", "+09:00 126:59E 37:34N Seoul"},
    {"1976-07-04", "14:15", "-05:00 74:00W 40:43N New York, NY"},
    {"1885-03-10", "06:00", "LMT 13:24E 52:31N Berlin"},
    {"1999-10-31", "23:30", "+01:00 2:55E 51:13N Ostend"},
    {"1950-12-25", "23:45", "+05:30 77:13E 28:37N New Delhi"},
};

TEST_F(ShuffleTest, RoundTripThroughAstrologGivesItsOwnListingOfEachRecoupledBirth) {
  const std::string astrolog_dir = AstrologDirectory();
  if (astrolog_dir.empty()) {
    GTEST_SKIP() << "astrolog is not on the PATH: the round trip through Astrolog is not run";
  }
  const std::string astrolog = astrolog_dir + "/astrolog";
  Put("g.dat", kGroup);
  for (const std::string method : {"times", "dates", "all"}) {
    SCOPED_TRACE(method);
    // Each method starts from an empty directory, so a control file left by the method before
    // cannot be taken for this one's.
    Clear();
    Put("g.dat", kGroup);
    ASSERT_EQ(Direct({"shuffle", "--recouple", method, "--copies", "2", "--seed", "5", "-o",
                      "control.as", "g.dat"})
                  .status,
              0);
    // Astrolog finds its settings and ephemeris beside itself.
    const Outcome listed =
        testing::Run(astrolog, {"-i", Path("control.as"), "-5e", "-v", "-l", "-u", "_Y8"},
                     {.cwd = astrolog_dir});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // Astrolog's listing is saved and turned into a datafile by read --full, the way a user makes
    // the control group.
    Put("control.txt", listed.out);
    ASSERT_EQ(Direct({"read", "--full", "control.txt", "control.dat"}).status, 0);
    const std::vector<Record> control = Records(File("control.dat"));
    // Two copies of five births. The header line of the chart list gives no record, so the index
    // below has no offset for it.
    ASSERT_EQ(control.size(), 2u * kCount);
    for (int copy = 0; copy < 2; ++copy) {
      std::multiset<std::string> dates, times, wheres;
      for (int i = 0; i < kCount; ++i) {
        const Record& record = control[copy * kCount + i];
        SCOPED_TRACE(record.Name);
        const std::vector<std::string> birth = BirthFields(record.Birth);
        ASSERT_EQ(birth.size(), 7u) << record.Birth;
        // The chart list states standard time for every birth, so no daylight clock may come back.
        EXPECT_EQ(birth[2], "ST");
        const std::string where = birth[3] + " " + birth[4] + " " + birth[5] + " " + birth[6];
        // The name tells whose place the record has; in times and dates, the
        // member's own, with its date or its time.
        const std::string prefix = std::to_string(copy + 1) + "/";
        // Found by the name and the copy's number, so a record that landed in the wrong copy has
        // no source and fails the assertion below.
        int source = -1;
        for (int m = 0; m < kCount; ++m) {
          if (record.Name == prefix + kMembers[m].Name) source = m;
        }
        ASSERT_GE(source, 0);
        EXPECT_EQ(where, kBirths[source].Where);
        if (method != "all") {
          EXPECT_EQ(source, i);
        }
        if (method == "times") {
          EXPECT_EQ(birth[0], kBirths[i].Date);
          // Holds as a test of the derangement because no two members share a time; the same is
          // true of the dates below.
          EXPECT_NE(birth[1], kBirths[i].Time);
        }
        if (method == "dates") {
          EXPECT_EQ(birth[1], kBirths[i].Time);
          EXPECT_NE(birth[0], kBirths[i].Date);
        }
        dates.insert(birth[0]);
        times.insert(birth[1]);
        wheres.insert(where);

        // Astrolog's own listing of that birth, asked for directly.
        const std::string& date = birth[0];
        // Turns the datafile's zone into the form Astrolog takes: +05:30 becomes 5:30E and -05:00
        // becomes 5:00W, stoi dropping the leading zero. LMT is passed on unchanged.
        std::string zone = birth[3];
        if (zone != "LMT") {
          zone = std::to_string(std::stoi(zone.substr(1, 2))) + ":" + zone.substr(4) +
                 (zone[0] == '-' ? "W" : "E");
        }
        const Outcome own = testing::Run(
            astrolog,
            {"-qb", std::to_string(std::stoi(date.substr(5, 2))),
             std::to_string(std::stoi(date.substr(8, 2))), date.substr(0, 4), birth[1], "ST", zone,
             birth[4], birth[5], "-zi", record.Name, birth[6], "-v", "-l", "-u", "_Y8"},
            {.cwd = astrolog_dir});
        ASSERT_EQ(own.status, 0) << own.err;
        // Removes the result for the birth before, so that the record read back below can come
        // from this run alone.
        std::remove(Path("own.dat").c_str());
        Put("own.txt", own.out);
        ASSERT_EQ(Direct({"read", "--full", "own.txt", "own.dat"}).status, 0);
        const std::vector<Record> alone = Records(File("own.dat"));
        ASSERT_EQ(alone.size(), 1u);
        // Compares the records whole, from the name to the end line, so the positions computed by
        // way of the chart list must equal those of the birth entered directly.
        EXPECT_EQ(record.Text, alone[0].Text);
      }
      // For "all" this is the only check of which dates and times appear: in any order, but each
      // of the group's once in every copy.
      std::multiset<std::string> group_dates, group_times, group_wheres;
      for (const auto& member : kBirths) {
        group_dates.insert(member.Date);
        group_times.insert(member.Time);
        group_wheres.insert(member.Where);
      }
      EXPECT_EQ(dates, group_dates);
      EXPECT_EQ(times, group_times);
      EXPECT_EQ(wheres, group_wheres);
    }
  }
}

}  // namespace
}  // namespace skyl::driver
