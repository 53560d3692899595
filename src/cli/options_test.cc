/*
 * Tests the command line in two layers. The first tests call ParseArguments alone, with small
 * tables of names, and check spellings and getopt_long's error texts. The later ones run
 * ParseOptions over a model table whose Apply functions log each value they are handed, which
 * shows the order of the calls and where they stop. The words are string literals, so the views
 * kept in the results stay valid after the temporary vectors of arguments are gone.
 */
#include "cli/options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/option_table.h"

namespace skyl::cli {
namespace {

constexpr OptionName kEntries[] = {
    {"control", '\0', true}, {"unique", '\0', false}, {"format", '\0', true},
    {"output", 'o', true},   {"help", 'h', false},
};

// The parse as one text: options as "name=value", operands in brackets, or
// the error.
std::string Parse(std::vector<const char*> args) {
  ParsedArguments parsed;
  const std::string error = ParseArguments(args, kEntries, parsed);
  if (!error.empty()) return "error: " + error;
  std::string text;
  for (const ParsedOption& option : parsed.Options) {
    text += std::string(kEntries[option.Entry].Long) + "=" + std::string(option.Value) + " ";
  }
  for (const std::string_view operand : parsed.Operands) text += "[" + std::string(operand) + "] ";
  return text;
}

// Among the rows, "--format=" has an empty value and does not take the next word, while "--f" with
// nothing after it needs one. "--u=1" is reported under its full name, "--unique", but an unknown
// option is quoted as typed, "=1" included.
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

// "--fo" begins both names, and the message lists them in table order and leaves out "=x".
// "--force" is exact and "--form" begins only one name, so the second call succeeds and "--form"
// takes "csv" as its value.
TEST(OptionsTest, AnAbbreviationOfTwoOptionsIsAmbiguous) {
  constexpr OptionName table[] = {{"format", '\0', true}, {"force", '\0', false}};
  const std::vector<const char*> args = {"--fo=x"};
  ParsedArguments parsed;
  EXPECT_EQ(ParseArguments(args, table, parsed),
            "option '--fo' is ambiguous; possibilities: '--format' '--force'");
  const std::vector<const char*> exact = {"--force", "--form", "csv"};
  EXPECT_EQ(ParseArguments(exact, table, parsed), "");
  // Asserted, not merely expected, because the lines below index the options.
  ASSERT_EQ(parsed.Options.size(), 2u);
  EXPECT_EQ(parsed.Options[0].Entry, 1u);
  EXPECT_EQ(parsed.Options[1].Entry, 0u);
  EXPECT_EQ(parsed.Options[1].Value, "csv");
}

// A table of a command's options, with values of its own.
struct ModelValues : CommonValues {
  // Logged before any check, so a refused value appears here too, and an empty log proves that no
  // Apply function ran.
  std::vector<std::string> Taken;  // each value as given
  std::optional<std::string_view> Level;
};

// Logs first, then checks, and sets Level only for "1" or "2". A refusal thus leaves a trace in
// Taken but none in Level.
std::string TakeLevel(std::string_view value, ModelValues& values) {
  values.Taken.push_back("level=" + std::string(value));
  if (value != "1" && value != "2") return "bad level '" + std::string(value) + "'";
  values.Level = value;
  return "";
}

std::string TakeWhere(std::string_view value, ModelValues& values) {
  values.Taken.push_back("where=" + std::string(value));
  values.Wheres.push_back(value);
  return "";
}

// ParsedOption::Entry indexes this table, so the names ParseOptions passes on keep its order. The
// help's nullptr is never called, as a help entry anywhere among the options makes ParseOptions
// return before the loop that applies values.
constexpr OptionEntry<ModelValues> kModel[] = {
    {{"level", '\0', true}, "N", "", &TakeLevel},
    {{"where", '\0', true}, "EXPR", "", &TakeWhere},
    {{"help", 'h', false}, "", "", nullptr},
};

TEST(OptionsTest, EachValueIsTakenInTheOrderGivenAndTheFirstProblemIsTold) {
  ModelValues values;
  // "--lev" abbreviates level, and the operands "a" and "b" stand among the options. Both levels
  // go through TakeLevel and the second overwrites the first, whereas the two conditions pile up
  // in Wheres.
  ASSERT_EQ(ParseOptions(std::vector<const char*>{"--lev", "1", "a", "--where=x", "--level=2",
                                                  "--where", "y", "b"},
                         std::span(kModel), values),
            "");
  EXPECT_EQ(values.Taken, (std::vector<std::string>{"level=1", "where=x", "level=2", "where=y"}));
  EXPECT_EQ(values.Level, std::optional<std::string_view>("2"));  // the last
  EXPECT_EQ(values.Wheres, (std::vector<std::string_view>{"x", "y"}));
  EXPECT_EQ(values.Operands, (std::vector<std::string_view>{"a", "b"}));
  EXPECT_FALSE(values.Help);

  ModelValues bad;
  // The first refusal ends the loop: "3" is logged and refused, and neither "4" nor "z" reaches
  // its function.
  EXPECT_EQ(ParseOptions(std::vector<const char*>{"--level=3", "--level=4", "--where=z"},
                         std::span(kModel), bad),
            "bad level '3'");
  EXPECT_EQ(bad.Taken, std::vector<std::string>{"level=3"});
  // A spelling that is no option is told before any value is taken.
  ModelValues unknown;
  EXPECT_EQ(
      ParseOptions(std::vector<const char*>{"--level=3", "--bogus"}, std::span(kModel), unknown),
      "unrecognized option '--bogus'");
  EXPECT_TRUE(unknown.Taken.empty());
}

// The help comes after a bad level, before one, and abbreviated behind an operand. In each case
// the bad value is never handed to TakeLevel, which the empty log confirms.
TEST(OptionsTest, TheHelpIsShownWhateverTheOtherValuesSay) {
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"--level=3", "-h"}, std::vector<const char*>{"--help", "--lev=9"},
        std::vector<const char*>{"a", "--he"}}) {
    ModelValues values;
    EXPECT_EQ(ParseOptions(args, std::span(kModel), values), "");
    EXPECT_TRUE(values.Help);
    EXPECT_TRUE(values.Taken.empty());
  }
  // Spellings still come before the help: "--lev" lacks its value, so ParseArguments fails and the
  // "-h" before it is not acted on.
  ModelValues values;
  EXPECT_EQ(ParseOptions(std::vector<const char*>{"-h", "--lev"}, std::span(kModel), values),
            "option '--level' requires an argument");
}

}  // namespace
}  // namespace skyl::cli
