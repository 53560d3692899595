/*
 * Compares the help builders with whole expected texts, so that line breaks, indents and blank
 * lines count as much as the words. It covers the wrapping of option entries, the --format entry
 * made from a small registry, and the place where the conditions are inserted.
 */
#include "cli/help.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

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
  // The option is 21 columns wide and hang adds 2, so the second line starts after 23 spaces. The
  // first line ends at 73 columns, as " (below);" would bring it to 82.
  EXPECT_EQ(OptionHelp("  --where=EXPR       ",
                       "export only the records that hold the condition EXPR (below); given more "
                       "than once, each must hold",
                       2),
            "  --where=EXPR       export only the records that hold the condition EXPR\n"
            "                       (below); given more than once, each must hold\n");
  EXPECT_EQ(OptionHelp("  -h          ", "show"), "  -h          show\n");
  // A word longer than a line is not broken.
  EXPECT_EQ(OptionHelp("  -x ", std::string(80, 'a') + " b"),
            "  -x " + std::string(80, 'a') + "\n     b\n");
}

TEST(HelpTest, TheFormatEntryComesFromTheRegistry) {
  constexpr text::OutputFormat<int> formats[] = {
      {"text", "", "", 0}, {"csv", ".csv", "", 1}, {"svg", ".svg", "a heatmap", 2}};
  // The first line is exactly 79 columns, 21 of option and 58 of words, the longest that is
  // allowed. The format with an empty extension is missing from the list of extensions.
  EXPECT_EQ(FormatOptionHelp(formats),
            "  --format FORMAT    text (the default), csv or svg (a heatmap); with -o and no\n"
            "                     --format, an extension .csv or .svg picks it\n");
}

TEST(HelpTest, TheConditionsComeBeforeTheExitStatus) {
  const std::string help = WithConditionHelp("Usage: x\n\nExit status: 0.\n");
  EXPECT_EQ(help, "Usage: x\n\n" + std::string(kConditionHelp) + "\nExit status: 0.\n");
  // The comparison above uses the constant itself, so its first and last lines are pinned here.
  EXPECT_TRUE(kConditionHelp.starts_with("A condition EXPR tells of the positions of a record:\n"));
  EXPECT_TRUE(kConditionHelp.ends_with("--where 'Saturn retrograde'\n"));
  // A help without an exit status gets them at its end.
  EXPECT_EQ(WithConditionHelp("Usage: y\n"), "Usage: y\n" + std::string(kConditionHelp));
}

}  // namespace
}  // namespace skyl::cli
