/*
 * Compares help texts, character for character, with the expected output. The tests climb from the
 * wrapping of one entry, through its spelling and placeholders, to a whole command's help, so the
 * first one to fail points to the layer at fault. Small tables made up here stand in for a
 * command's options, which keeps the expected texts short and independent of the real commands.
 */
#include "cli/help.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cli/option_table.h"
#include "text/format_registry.h"

namespace skyl::cli {
namespace {

TEST(HelpTest, AnEntryIsWrappedAt79ColumnsUnderItsFirstWord) {
  // 20 columns of option, then words: the first line ends before column 80.
  EXPECT_EQ(OptionHelp("  --seed S           ",
                       "the seed of the simulations, a whole number (default 1), and a few more "
                       "words to wrap"),
            "  --seed S           the seed of the simulations, a whole number (default 1),\n"
            "                     and a few more words to wrap\n");
  // The indent follows the width of the option passed in, not kHelpColumn; here everything fits on
  // one line.
  EXPECT_EQ(OptionHelp("  -h          ", "show"), "  -h          show\n");
  // A word longer than a line is not broken.
  EXPECT_EQ(OptionHelp("  -x ", std::string(80, 'a') + " b"),
            "  -x " + std::string(80, 'a') + "\n     b\n");
}

TEST(HelpTest, AnEntryShowsItsSpellingsAndValueAndItsWordsFromColumn21) {
  // Both its strings are empty, which does not matter to words without placeholders.
  const FormatWords none;
  EXPECT_EQ(EntryHelp({"output", 'o', true}, "FILE", "write to FILE", none),
            "  -o, --output FILE  write to FILE\n");
  EXPECT_EQ(EntryHelp({"unique", '\0', false}, "", "leave out", none),
            "  --unique           leave out\n");
  // 19 columns of spelling: one blank before the words.
  EXPECT_EQ(EntryHelp({"confidence", '\0', true}, "LEVEL", "the level", none),
            "  --confidence LEVEL the level\n");
  // A spelling that reaches column 21 stands on a line of its own.
  EXPECT_EQ(EntryHelp({"control-where", '\0', true}, "EXPR", "the same", none),
            "  --control-where EXPR\n"
            "                     the same\n");
}

TEST(HelpTest, TheFormatEntryComesFromTheRegistry) {
  // The "text" format has no extension and must be left out of the list that {extensions} gives,
  // though {formats} names it as the default. The note "a heatmap" appears in parentheses after
  // its format.
  constexpr text::OutputFormat<int> formats[] = {
      {"text", "", "", 0}, {"csv", ".csv", "", 1}, {"svg", ".svg", "a heatmap", 2}};
  EXPECT_EQ(EntryHelp({"format", '\0', true}, "FORMAT",
                      "{formats}; with -o and no --format, an extension {extensions} picks it",
                      FormatWordsOf(formats)),
            "  --format FORMAT    text (the default), csv or svg (a heatmap); with -o and no\n"
            "                     --format, an extension .csv or .svg picks it\n");
  // A brace that names nothing is kept.
  EXPECT_EQ(EntryHelp({"x", '\0', false}, "", "{a} {formats", {}),
            "  --x                {a} {formats\n");
}

// The least that the OptionEntry template needs as its type of values; no test here reads or sets
// the field.
struct Values {
  bool Where = false;
};

// Fills the handler's place in the tables. Building a help text does not call it, as CommandHelp
// uses just the name, value word and help of each option.
std::string Take(std::string_view, Values&) {
  return "";
}

// The options are listed as "b" before "a" on purpose: the help must keep the table's order and
// not sort them. Each paragraph is separated from the next by exactly one blank line.
TEST(HelpTest, AHelpIsItsParagraphsAroundTheEntriesInTheTablesOrder) {
  const HelpText text{.Usage = "Usage: x\nDoes x.\n", .Notes = "Notes.\n", .Status = "Exit.\n"};
  constexpr OptionEntry<Values> plain[] = {{{"b", '\0', false}, "", "bee", &Take},
                                           {{"a", 'a', true}, "N", "ay", &Take}};
  EXPECT_EQ(CommandHelp(text, DocsOf(std::span(plain))),
            "Usage: x\nDoes x.\n"
            "\n"
            "  --b                bee\n"
            "  -a, --a N          ay\n"
            "\n"
            "Notes.\n"
            "\n"
            "Exit.\n");
  // A table with --where gets the conditions' language before the status.
  constexpr OptionEntry<Values> where[] = {{{"where", '\0', true}, "EXPR", "if", &Take}};
  // With Notes empty, the conditions follow the entries after a single blank line.
  EXPECT_EQ(CommandHelp({.Usage = "U\n", .Notes = "", .Status = "S\n"}, DocsOf(std::span(where))),
            "U\n\n  --where EXPR       if\n\n" + std::string(kConditionHelp) + "\nS\n");
  // The comparison above takes its expected text from kConditionHelp itself and so shows only
  // where it is placed. These two check its first and last lines, with the closing newline that
  // the layout relies on.
  EXPECT_TRUE(kConditionHelp.starts_with("A condition EXPR tells of the positions of a record:\n"));
  EXPECT_TRUE(kConditionHelp.ends_with("--where 'Saturn retrograde'\n"));
}

}  // namespace
}  // namespace skyl::cli
