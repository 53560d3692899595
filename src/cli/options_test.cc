#include "cli/options.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::cli {
namespace {

constexpr OptionEntry kEntries[] = {
    {"control", '\0', true, Option::kControl}, {"unique", '\0', false, Option::kUnique},
    {"format", '\0', true, Option::kFormat},   {"output", 'o', true, Option::kOutput},
    {"help", 'h', false, Option::kHelp},
};

// The spelling of an option of kEntries.
std::string_view Spelling(Option meaning) {
  for (const OptionEntry& entry : kEntries) {
    if (entry.Meaning == meaning) return entry.Long;
  }
  return "?";
}

// The parse as one text: options as "name=value", operands in brackets, or
// the error.
std::string Parse(std::vector<const char*> args) {
  ParsedArguments parsed;
  const std::string error = ParseArguments(args, kEntries, parsed);
  if (!error.empty()) return "error: " + error;
  std::string text;
  for (const ParsedOption& option : parsed.Options) {
    text += std::string(Spelling(option.Meaning)) + "=" + std::string(option.Value) + " ";
  }
  for (const std::string_view operand : parsed.Operands) text += "[" + std::string(operand) + "] ";
  return text;
}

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
  constexpr OptionEntry table[] = {{"format", '\0', true, Option::kFormat},
                                   {"force", '\0', false, Option::kUnique}};
  const std::vector<const char*> args = {"--fo=x"};
  ParsedArguments parsed;
  EXPECT_EQ(ParseArguments(args, table, parsed),
            "option '--fo' is ambiguous; possibilities: '--format' '--force'");
  const std::vector<const char*> exact = {"--force", "--form", "csv"};
  EXPECT_EQ(ParseArguments(exact, table, parsed), "");
  ASSERT_EQ(parsed.Options.size(), 2u);
  EXPECT_EQ(parsed.Options[0].Meaning, Option::kUnique);
  EXPECT_EQ(parsed.Options[1].Meaning, Option::kFormat);
  EXPECT_EQ(parsed.Options[1].Value, "csv");
}

TEST(OptionsTest, OnlyCountTakesByAndControl) {
  const std::vector<const char*> args = {"--by",      "decan", "a.dat",   "--by=element",
                                         "--control", "c.dat", "--unique"};
  DataOptions count;
  ASSERT_EQ(ParseDataOptions(args, kCountOptions, count), "");
  EXPECT_EQ(LastValue(count, Option::kBy), std::optional<std::string_view>("element"));  // the last
  EXPECT_EQ(AllValues(count, Option::kBy), (std::vector<std::string_view>{"decan", "element"}));
  EXPECT_EQ(count.Controls, std::vector<std::string_view>{"c.dat"});
  EXPECT_TRUE(count.Unique);
  EXPECT_EQ(count.Operands, std::vector<std::string_view>{"a.dat"});
  DataOptions none;
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"a.dat"}, kCountOptions, none), "");
  EXPECT_FALSE(LastValue(none, Option::kBy).has_value());
  DataOptions exporting;
  EXPECT_EQ(ParseDataOptions(args, kExportOptions, exporting), "unrecognized option '--by'");
  EXPECT_EQ(
      ParseDataOptions(std::vector<const char*>{"--control=c.dat"}, kExportOptions, exporting),
      "unrecognized option '--control=c.dat'");
  EXPECT_EQ(
      ParseDataOptions(std::vector<const char*>{"--u", "--f", "csv"}, kExportOptions, exporting),
      "");
  EXPECT_TRUE(exporting.Unique);
}

TEST(OptionsTest, OnlyCountTakesItsInferenceOptions) {
  const std::vector<const char*> args = {"--confidence", "0.9",   "--expected=p.csv", "--simulate",
                                         "100",          "a.dat", "--seed=7",         "--sim=200"};
  DataOptions count;
  ASSERT_EQ(ParseDataOptions(args, kCountOptions, count), "");
  EXPECT_EQ(LastValue(count, Option::kConfidence).value_or(""), "0.9");
  EXPECT_EQ(LastValue(count, Option::kExpected).value_or(""), "p.csv");
  EXPECT_EQ(LastValue(count, Option::kSimulate).value_or(""), "200");  // the last one
  EXPECT_EQ(LastValue(count, Option::kSeed).value_or(""), "7");
  EXPECT_EQ(count.Operands, std::vector<std::string_view>{"a.dat"});
  DataOptions exporting;
  for (const char* option : {"--confidence=1", "--expected=p.csv", "--simulate=1", "--seed=1"}) {
    EXPECT_EQ(ParseDataOptions(std::vector<const char*>{option}, kExportOptions, exporting),
              "unrecognized option '" + std::string(option) + "'");
  }
  // Two of count's options now share their first letters.
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--s", "1"}, kCountOptions, count),
            "option '--s' is ambiguous; possibilities: '--seed' '--simulate'");
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--conf", "0.5"}, kCountOptions, count), "");
  EXPECT_EQ(LastValue(count, Option::kConfidence).value_or(""), "0.5");
}

TEST(OptionsTest, WhereForEveryDataCommandAndControlWhereForCountOnly) {
  const std::vector<const char*> args = {"--where",         "Sun in Leo", "a.dat",
                                         "--control-where", "Moon known", "--where=Mars direct",
                                         "--control",       "c"};
  DataOptions count;
  ASSERT_EQ(ParseDataOptions(args, kCountOptions, count), "");
  EXPECT_EQ(count.Wheres, (std::vector<std::string_view>{"Sun in Leo", "Mars direct"}));
  EXPECT_EQ(count.ControlWheres, std::vector<std::string_view>{"Moon known"});
  EXPECT_EQ(count.Operands, std::vector<std::string_view>{"a.dat"});
  // Two options now begin with "contr".
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--contr", "c"}, kCountOptions, count),
            "option '--contr' is ambiguous; possibilities: '--control' '--control-where'");
  DataOptions other;
  EXPECT_EQ(ParseDataOptions(args, kExportOptions, other), "unrecognized option '--control-where'");
  // export's --wide shares the first letter.
  EXPECT_EQ(
      ParseDataOptions(std::vector<const char*>{"--w", "Sun known", "a"}, kExportOptions, other),
      "option '--w' is ambiguous; possibilities: '--where' '--wide'");
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"--wh", "Sun known", "--wi", "a"},
                             kExportOptions, other),
            "");
  EXPECT_EQ(other.Wheres, std::vector<std::string_view>{"Sun known"});
  EXPECT_EQ(other.Own.size(), 1u);
  EXPECT_EQ(other.Own[0].Meaning, Option::kWide);
  DataOptions select;
  ASSERT_EQ(ParseDataOptions(
                std::vector<const char*>{"--wh=Sun known", "--unique", "-oout.dat", "-h", "a.dat"},
                kSelectOptions, select),
            "");
  EXPECT_EQ(select.Wheres, std::vector<std::string_view>{"Sun known"});
  EXPECT_TRUE(select.Unique);
  EXPECT_TRUE(select.Help);
  EXPECT_EQ(select.Output, std::optional<std::string_view>("out.dat"));
  for (const char* refused : {"--format=csv", "--by=sign", "--control=c", "--control-where=x"}) {
    const std::string option(refused);
    EXPECT_EQ(ParseDataOptions(std::vector<const char*>{refused}, kSelectOptions, select),
              "unrecognized option '" + option + "'");
  }
}

TEST(OptionsTest, AspectsAndCrosstabReadTheirOwnOptionsByMeaning) {
  DataOptions aspects;
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"--orb", "3", "--orbs=conjunction:8", "--pa",
                                                      "Sun-Moon", "--orbs", "trine:4", "a.dat"},
                             kAspectsOptions, aspects),
            "");
  EXPECT_EQ(LastValue(aspects, Option::kOrb), std::optional<std::string_view>("3"));
  EXPECT_EQ(AllValues(aspects, Option::kOrbs),
            (std::vector<std::string_view>{"conjunction:8", "trine:4"}));
  EXPECT_EQ(LastValue(aspects, Option::kPairs), std::optional<std::string_view>("Sun-Moon"));
  EXPECT_FALSE(LastValue(aspects, Option::kAspects).has_value());
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--or", "3"}, kAspectsOptions, aspects),
            "option '--or' is ambiguous; possibilities: '--orb' '--orbs'");
  DataOptions crosstab;
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"--rows=Sun:sign", "--cols", "Moon:element",
                                                      "--conf=0.9", "--colo=2", "a.dat"},
                             kCrosstabOptions, crosstab),
            "");
  EXPECT_EQ(LastValue(crosstab, Option::kColorRange), std::optional<std::string_view>("2"));
  EXPECT_EQ(LastValue(crosstab, Option::kRows), std::optional<std::string_view>("Sun:sign"));
  EXPECT_EQ(LastValue(crosstab, Option::kCols), std::optional<std::string_view>("Moon:element"));
  EXPECT_EQ(LastValue(crosstab, Option::kConfidence), std::optional<std::string_view>("0.9"));
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--co", "x"}, kCrosstabOptions, crosstab),
            "option '--co' is ambiguous; possibilities: '--cols' '--control' '--control-where' "
            "'--confidence' '--color-range'");
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--col", "Moon"}, kCrosstabOptions, crosstab),
            "option '--col' is ambiguous; possibilities: '--cols' '--color-range'");
  EXPECT_EQ(ParseDataOptions(std::vector<const char*>{"--by=sign"}, kCrosstabOptions, crosstab),
            "unrecognized option '--by=sign'");
}

TEST(OptionsTest, ShuffleReadsItsOwnOptionsAndNoOthers) {
  DataOptions shuffle;
  ASSERT_EQ(ParseDataOptions(std::vector<const char*>{"--cop", "5", "a.dat", "--rec=all", "--se",
                                                      "9", "-oout.as", "--where", "Sun known"},
                             kShuffleOptions, shuffle),
            "");
  EXPECT_EQ(LastValue(shuffle, Option::kCopies), std::optional<std::string_view>("5"));
  EXPECT_EQ(LastValue(shuffle, Option::kRecouple), std::optional<std::string_view>("all"));
  EXPECT_EQ(LastValue(shuffle, Option::kSeed), std::optional<std::string_view>("9"));
  EXPECT_EQ(shuffle.Output, std::optional<std::string_view>("out.as"));
  EXPECT_EQ(shuffle.Wheres, std::vector<std::string_view>{"Sun known"});
  EXPECT_EQ(shuffle.Operands, std::vector<std::string_view>{"a.dat"});
  for (const char* refused : {"--unique", "--format=csv", "--control=c", "--simulate=10"}) {
    const std::string option(refused);
    EXPECT_EQ(ParseDataOptions(std::vector<const char*>{refused}, kShuffleOptions, shuffle),
              "unrecognized option '" + option + "'");
  }
}

// A spelling means the same in every table.
TEST(OptionsTest, EverySpellingHasOneMeaning) {
  const std::span<const OptionEntry> tables[] = {kCountOptions,    kExportOptions,
                                                 kSelectOptions,   kAspectsOptions,
                                                 kCrosstabOptions, kShuffleOptions};
  const struct {
    std::string_view spelling;
    char short_name;
    Option meaning;
  } known[] = {
      {"aspects", '\0', Option::kAspects},
      {"by", '\0', Option::kBy},
      {"color-range", '\0', Option::kColorRange},
      {"cols", '\0', Option::kCols},
      {"confidence", '\0', Option::kConfidence},
      {"control", '\0', Option::kControl},
      {"control-where", '\0', Option::kControlWhere},
      {"copies", '\0', Option::kCopies},
      {"expected", '\0', Option::kExpected},
      {"format", '\0', Option::kFormat},
      {"help", 'h', Option::kHelp},
      {"key-sectors", '\0', Option::kKeySectors},
      {"orb", '\0', Option::kOrb},
      {"orbs", '\0', Option::kOrbs},
      {"output", 'o', Option::kOutput},
      {"pairs", '\0', Option::kPairs},
      {"recouple", '\0', Option::kRecouple},
      {"rows", '\0', Option::kRows},
      {"seed", '\0', Option::kSeed},
      {"simulate", '\0', Option::kSimulate},
      {"unique", '\0', Option::kUnique},
      {"where", '\0', Option::kWhere},
      {"uniform", '\0', Option::kUniform},
      {"keep-duplicates", '\0', Option::kKeepDuplicates},
      {"keep-overlap", '\0', Option::kKeepOverlap},
      {"wide", '\0', Option::kWide},
  };
  // The options that take no value.
  const auto is_flag = [](Option meaning) {
    return meaning == Option::kUnique || meaning == Option::kHelp || meaning == Option::kUniform ||
           meaning == Option::kKeepDuplicates || meaning == Option::kKeepOverlap ||
           meaning == Option::kWide;
  };
  for (const std::span<const OptionEntry> table : tables) {
    for (const OptionEntry& entry : table) {
      SCOPED_TRACE(entry.Long);
      int found = 0;
      for (const auto& k : known) {
        if (k.spelling != entry.Long) continue;
        ++found;
        EXPECT_EQ(entry.Meaning, k.meaning);
        EXPECT_EQ(entry.Short, k.short_name);
        EXPECT_EQ(entry.TakesValue, !is_flag(k.meaning));
      }
      EXPECT_EQ(found, 1);
    }
  }
}

}  // namespace
}  // namespace skyl::cli
