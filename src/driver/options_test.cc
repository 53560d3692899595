/*
 * Tests of command-line parsing and of how a command ends on a bad option. ParseArguments is run
 * on small option tables, and its result or error compared as text. ParseDataOptions and
 * ParseSelectOptions are run on whole command lines: with_control decides whether count's own
 * options are known or refused. ParseConditions then turns the collected --where texts into one
 * condition, which is tried on a chart record. An empty error string means success throughout.
 */
#include "driver/options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::driver {
namespace {

// Each row holds the long name, the short letter ('\0' for none) and whether the option takes a
// value. The expected texts in the first test depend on these first letters: no two long names
// share one, so "--u" or "--o" is enough.
constexpr OptionEntry kEntries[] = {
    {"control", '\0', true}, {"unique", '\0', false}, {"format", '\0', true},
    {"output", 'o', true},   {"help", 'h', false},
};

// The parse as one text: options as "name=value", operands in brackets, or
// the error.
std::string Parse(std::vector<const char*> args) {
  ParsedArguments parsed;
  const std::string error = ParseArguments(args, kEntries, parsed);
  // An error hides whatever was parsed before it, so the failing rows check the message alone.
  if (!error.empty()) return "error: " + error;
  std::string text;
  for (const ParsedOption& option : parsed.Options) {
    // Entry is an index into the table given to ParseArguments, so it must be looked up in that
    // same table.
    text += std::string(kEntries[option.Entry].Long) + "=" + std::string(option.Value) + " ";
  }
  // Operands are written after the options, so the text keeps the order within each group but not
  // between them: "a.dat --unique b.dat" gives "unique= [a.dat] [b.dat] ".
  for (const std::string_view operand : parsed.Operands) text += "[" + std::string(operand) + "] ";
  return text;
}

// The rows cover options among operands, "--" ending the options, a lone "-" as operand and values
// joined or separate. In "-ho z" the flag h is followed by o, which finds nothing left in its own
// argument and takes "z". Messages about an abbreviated long option give its full name: "--u=1" is
// reported as '--unique'. An unknown one is quoted as typed, with its "=1".
TEST(OptionsTest, ReadsOptionsAsGetoptLongDoes) {
  const struct {
    std::vector<const char*> args;
    std::string parsed;
  } cases[] = {
      {{}, ""},
      {{"a.dat", "--unique", "b.dat"}, "unique= [a.dat] [b.dat] "},
      {{"--control", "c.dat", "--control=d.dat", "a"}, "control=c.dat control=d.dat [a] "},
      {{"--format=", "a"}, "format= [a] "},
      {{"-o", "x.csv", "-oy.csv", "-ho", "z"}, "output=x.csv output=y.csv help= output=z "},
      {{"--", "--unique", "-o"}, "[--unique] [-o] "},
      {{"-", "a"}, "[-] [a] "},
      {{"--uniq", "--form=csv", "--o", "x"}, "unique= format=csv output=x "},
      {{"--u=1"}, "error: option '--unique' doesn't allow an argument"},
      {{"--f"}, "error: option '--format' requires an argument"},
      {{"--uniques"}, "error: unrecognized option '--uniques'"},
      {{"--bogus=1"}, "error: unrecognized option '--bogus=1'"},
      {{"--unique=yes"}, "error: option '--unique' doesn't allow an argument"},
      {{"a", "--format"}, "error: option '--format' requires an argument"},
      {{"-x"}, "error: invalid option -- 'x'"},
      {{"-hx"}, "error: invalid option -- 'x'"},
      {{"-o"}, "error: option requires an argument -- 'o'"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.args), c.parsed);
}

TEST(OptionsTest, AnAbbreviationOfTwoOptionsIsAmbiguous) {
  // "fo" begins both names, and the "=x" does not settle it although only format takes a value.
  // "form" fits format alone.
  constexpr OptionEntry table[] = {{"format", '\0', true}, {"force", '\0', false}};
  const std::vector<const char*> args = {"--fo=x"};
  ParsedArguments parsed;
  EXPECT_EQ(ParseArguments(args, table, parsed),
            "option '--fo' is ambiguous; possibilities: '--format' '--force'");
  const std::vector<const char*> exact = {"--force", "--form", "csv"};
  EXPECT_EQ(ParseArguments(exact, table, parsed), "");
  // The same parsed object served the refused call before; exactly two options show that nothing
  // of that call is left in it.
  ASSERT_EQ(parsed.Options.size(), 2u);
  EXPECT_EQ(parsed.Options[1].Value, "csv");
}

TEST(OptionsTest, OnlyCountTakesByAndControl) {
  // One command line for both modes: --by comes first, so without control options the parse is
  // refused there and never gets to --control.
  const std::vector<const char*> args = {"--by",      "decan", "a.dat",   "--by=element",
                                         "--control", "c.dat", "--unique"};
  DataOptions count;
  ASSERT_EQ(ParseDataOptions(args, /*with_control=*/true, count), "");
  ASSERT_TRUE(count.By.has_value());
  EXPECT_EQ(*count.By, "element");  // the last one
  EXPECT_EQ(count.Controls, std::vector<std::string_view>{"c.dat"});
  EXPECT_TRUE(count.Unique);
  EXPECT_EQ(count.Operands, std::vector<std::string_view>{"a.dat"});
  DataOptions none;
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"a.dat"}, true, none), "");
  EXPECT_FALSE(none.By.has_value());
  DataOptions exporting;
  EXPECT_EQ(ParseDataOptions(args, /*with_control=*/false, exporting),
            "unrecognized option '--by'");
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--control=c.dat"}, false, exporting),
            "unrecognized option '--control=c.dat'");
  // Abbreviations are resolved here too, and the value of "--f" is taken from the next argument.
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--u", "--f", "csv"}, false, exporting), "");
  EXPECT_TRUE(exporting.Unique);
  // The option name is passed without its dashes; the message adds them.
  EXPECT_EQ(InvalidChoice("by", "x", "a, b"), "invalid argument 'x' for '--by' (valid: a, b)");
}

// Each of these options keeps one value, the last given: "--simulate 100" gives way to
// "--sim=200". The values stay text here, so "0.9" is compared as a string.
TEST(OptionsTest, OnlyCountTakesItsInferenceOptions) {
  const std::vector<const char*> args = {"--confidence", "0.9",   "--expected=p.csv", "--simulate",
                                         "100",          "a.dat", "--seed=7",         "--sim=200"};
  DataOptions count;
  ASSERT_EQ(ParseDataOptions(args, /*with_control=*/true, count), "");
  EXPECT_EQ(count.Confidence.value_or(""), "0.9");
  EXPECT_EQ(count.Expected.value_or(""), "p.csv");
  EXPECT_EQ(count.Simulate.value_or(""), "200");  // the last one
  EXPECT_EQ(count.Seed.value_or(""), "7");
  EXPECT_EQ(count.Operands, std::vector<std::string_view>{"a.dat"});
  DataOptions exporting;
  // Each option gets a call of its own, because a parse reports only the first error it meets.
  for (const char* option : {"--confidence=1", "--expected=p.csv", "--simulate=1", "--seed=1"}) {
    EXPECT_EQ(ParseDataOptions(std::vector<const char*>{option}, false, exporting),
              "unrecognized option '" + std::string(option) + "'");
  }
  // Two of count's options now share their first letters.
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--s", "1"}, true, count),
            "option '--s' is ambiguous; possibilities: '--seed' '--simulate'");
  // "conf" is long enough to tell --confidence from --control, and the new value replaces the 0.9
  // left in count by the first parse.
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--conf", "0.5"}, true, count), "");
  EXPECT_EQ(count.Confidence.value_or(""), "0.5");
}

TEST(OptionsTest, WhereForEveryDataCommandAndControlWhereForCountOnly) {
  // Unlike --by, a repeated --where adds to a list, so both texts must come back in the order
  // typed. The values hold spaces, since each condition is a single argument.
  const std::vector<const char*> args = {"--where",         "Sun in Leo", "a.dat",
                                         "--control-where", "Moon known", "--where=Mars direct",
                                         "--control",       "c"};
  DataOptions count;
  ASSERT_EQ(ParseDataOptions(args, /*with_control=*/true, count), "");
  EXPECT_EQ(count.Wheres, (std::vector<std::string_view>{"Sun in Leo", "Mars direct"}));
  EXPECT_EQ(count.ControlWheres, std::vector<std::string_view>{"Moon known"});
  EXPECT_EQ(count.Operands, std::vector<std::string_view>{"a.dat"});
  // Two options now begin with "contr".
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--contr", "c"}, true, count),
            "option '--contr' is ambiguous; possibilities: '--control' '--control-where'");
  DataOptions other;
  // The --where in front is accepted, so the error names --control-where, the first option that is
  // not known here.
  EXPECT_EQ(ParseDataOptions(args, /*with_control=*/false, other),
            "unrecognized option '--control-where'");
  // Without --control-where in the way, a single "w" already names --where.
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"--w", "Sun known", "a"}, false, other), "");
  EXPECT_EQ(other.Wheres, std::vector<std::string_view>{"Sun known"});
  DataOptions select;
  ASSERT_EQ(ParseSelectOptions(
                std::vector<const char*>{"--wh=Sun known", "--unique", "-oout.dat", "-h", "a.dat"},
                select),
            "");
  EXPECT_EQ(select.Wheres, std::vector<std::string_view>{"Sun known"});
  EXPECT_TRUE(select.Unique);
  // Help is only a flag in the result: parsing goes on after "-h", and the call still succeeds.
  EXPECT_TRUE(select.Help);
  EXPECT_EQ(select.Output, std::optional<std::string_view>("out.dat"));
  // Select refuses the format option as well as count's own, each quoted whole with its value.
  for (const char* refused : {"--format=csv", "--by=sign", "--control=c", "--control-where=x"}) {
    const std::string option(refused);
    EXPECT_EQ(ParseSelectOptions(std::vector<const char*>{refused}, select),
              "unrecognized option '" + option + "'");
  }
}

TEST(OptionsTest, ConditionsAreJoinedAndTheFirstThatFailsIsTold) {
  where::Condition condition;
  const std::vector<std::string_view> texts = {"Sun in Leo", "not Moon known"};
  ASSERT_EQ(ParseConditions("where", texts, condition), "");
  // A zeroed record has no known planet, so "not Moon known" holds until Planets[1] is filled.
  // Planets[0] is the Sun, and its first number is the sign counted from Aries as 1, which makes 5
  // Leo.
  chart::PersonRecord leo{};
  leo.Planets[0] = {5, 1, 2, 0};
  EXPECT_TRUE(where::Holds(condition, leo));
  leo.Planets[1] = {5, 1, 2, 0};
  EXPECT_FALSE(where::Holds(condition, leo));
  // No texts give a condition that holds for every record: the one that just failed now passes, so
  // the earlier condition must have been replaced.
  ASSERT_EQ(ParseConditions("where", {}, condition), "");
  EXPECT_TRUE(where::Holds(condition, leo));
  // The second and third texts are both wrong, but only the second is told. Columns count from 1
  // within that text, not over the joined ones: the "&" is its 12th character.
  const std::vector<std::string_view> bad = {"Sun known", "Sun in Ari & Leo", "Marz"};
  EXPECT_EQ(ParseConditions("control-where", bad, condition),
            "--control-where 'Sun in Ari & Leo': column 12: expected 'and', 'or' or the end");
}

TEST(OptionsTest, EndingsOfUsageErrorsAndOfLackOfMemory) {
  // One console collects all three calls. The last one succeeds and must add nothing, so the text
  // ends with the memory message.
  testing::CapturedConsole err;
  EXPECT_EQ(UsageError(err.get(), "count", "invalid option -- 'x'"), 2);
  EXPECT_EQ(GuardMemory(err.get(), []() -> int { throw std::bad_alloc(); }), 1);
  EXPECT_EQ(GuardMemory(err.get(), [] { return 0; }), 0);
  EXPECT_EQ(err.Text(),
            "skyl: invalid option -- 'x'\n"
            "Try 'skyl count --help'.\n"
            "skyl: out of memory\n");
}

}  // namespace
}  // namespace skyl::driver
