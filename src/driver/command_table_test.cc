/*
 * Holds the command table against the texts that must agree with it: the general help, the help of
 * each data command and the manual page's source. The tests walk the table and search those texts
 * for the spelling an entry should have, so a new command or option fails here until the texts
 * show it. Order is checked by starting each search where the last match ended. Entries without
 * Docs are passed over where options are compared.
 */
#include "driver/command_table.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

namespace skyl::driver {
namespace {

TEST(CommandTableTest, TheOverviewHasALineForEachCommandInTheTablesOrder) {
  const std::string overview = Overview();
  // Where the next search starts. It only moves forward, so an entry printed before its
  // predecessor is not found.
  std::size_t at = 0;
  std::set<std::string_view> names;
  for (const CommandEntry& command : Commands()) {
    EXPECT_TRUE(names.insert(command.Name).second) << command.Name << " twice";
    const std::string start =
        "\n  " + std::string(command.Name) + " " + std::string(command.Operands);
    const std::size_t line = overview.find(start, at);
    // Stops the test here, since the offsets below mean nothing without a match.
    ASSERT_NE(line, std::string::npos) << command.Name << " out of its place";
    const std::size_t end = overview.find('\n', line + 1);
    const std::string text = overview.substr(line + 1, end - line - 1);
    // The summaries in one column, and every line within 79.
    EXPECT_EQ(text.find(command.Summary), 26u) << text;
    EXPECT_LE(text.size(), 79u) << text;
    // The line end itself, not the place after it, because the next start string begins with that
    // same line end.
    at = end;
  }
  EXPECT_TRUE(overview.starts_with("Usage: skyl COMMAND ARGUMENT...\n"));
  EXPECT_TRUE(overview.ends_with("\nRun 'skyl COMMAND --help' for its options.\n"));
}

TEST(CommandTableTest, TheDataCommandsAreTheirExactNamesAlone) {
  for (const CommandEntry& command : Commands()) {
    // Compares addresses, not contents: the lookup must return the very entry that Commands()
    // shows.
    EXPECT_EQ(FindDataCommand(command.Name), command.Run != nullptr ? &command : nullptr)
        << command.Name;
    std::string upper(command.Name);
    // Shifts an ASCII small letter to its capital, "read" to "Read", so names must begin with a to
    // z. The lookup has to tell the two apart.
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(FindDataCommand(upper), nullptr) << upper;
  }
  // The old commands keep their own command line.
  EXPECT_EQ(FindDataCommand("read"), nullptr);
  EXPECT_EQ(FindDataCommand("write"), nullptr);
  EXPECT_EQ(FindDataCommand(""), nullptr);
}

std::string ManualPage() {
  // SKYL_SOURCE_DIR has to be defined by the build. If the page cannot be opened the result is an
  // empty string, and the searches in it then fail.
  std::ifstream in(std::string(SKYL_SOURCE_DIR) + "/doc/skyl.1");
  std::ostringstream page;
  page << in.rdbuf();
  return page.str();
}

TEST(CommandTableTest, TheManualPageShowsEveryCommand) {
  const std::string text = ManualPage();
  const std::size_t synopsis = text.find(".SH SYNOPSIS");
  const std::size_t description = text.find(".SH DESCRIPTION");
  // Also fails when the synopsis heading is absent, since npos is less than nothing.
  ASSERT_LT(synopsis, description);
  const std::string lines = text.substr(synopsis, description - synopsis);
  for (const CommandEntry& command : Commands()) {
    const std::string start = "\n.B skyl " + std::string(command.Name);
    // The line end or blank after the name keeps a longer word with the same beginning from
    // counting as the command.
    const bool shown = lines.find(start + "\n") != std::string::npos ||
                       lines.find(start + " ") != std::string::npos;
    EXPECT_TRUE(shown) << command.Name << " is not in the manual's SYNOPSIS";
  }
}

// text with every run of blanks and line ends made one blank.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n';
    // Drops blanks at the start and repeated ones, but a run at the end leaves one blank: " a \n b
    // " becomes "a b ".
    if (blank && (line.empty() || line.back() == ' ')) continue;
    line += blank ? ' ' : c;
  }
  return line;
}

// An option as its help entry starts: "-o, --output FILE" or "--unique".
std::string Spelled(const cli::OptionDoc& option) {
  std::string spelled;
  // A Short of '\0' means that the option has no letter, and the entry then starts with the long
  // name.
  if (option.Name.Short != '\0') spelled = std::string("-") + option.Name.Short + ", ";
  spelled += "--" + std::string(option.Name.Long);
  if (!option.ValueWord.empty()) spelled += " " + std::string(option.ValueWord);
  return spelled;
}

// Runs Docs for each data command and checks the help it made: first and last words, entries in
// table order, line widths, and the options that the usage line mentions.
TEST(CommandTableTest, EachDataCommandsHelpShowsItsTableInOrder) {
  for (const CommandEntry& command : Commands()) {
    if (command.Docs == nullptr) continue;
    SCOPED_TRACE(command.Name);
    const CommandDocs docs = command.Docs();
    const std::string& help = docs.Help;
    EXPECT_TRUE(help.starts_with("Usage: skyl " + std::string(command.Name) + " ")) << help;
    EXPECT_TRUE(help.ends_with("2 on a usage error.\n")) << help;
    // Each entry at the start of a line, in the table's order, its words
    // after it (wrapped anywhere); a value word's placeholders aside.
    std::size_t at = 0;
    bool where = false;
    for (const cli::OptionDoc& option : docs.Options) {
      const std::string start = "\n  " + Spelled(option);
      const std::size_t found = help.find(start, at);
      ASSERT_NE(found, std::string::npos) << start;
      // Only the words before the first '{' are compared, as what a placeholder turns into is not
      // known here. Without a '{', find gives npos and substr keeps the whole text.
      const std::string_view words = option.Help.substr(0, option.Help.find('{'));
      // Both sides are put on one line first, so the place where the help wraps its words does not
      // matter.
      EXPECT_TRUE(
          OneLine(help.substr(found)).starts_with(OneLine(start + " " + std::string(words))))
          << start;
      at = found + start.size();
      where = where || option.Name.Long == "where";
    }
    // The conditions' language follows the last entry where --where is one.
    EXPECT_EQ(help.find("\nA condition EXPR tells of the positions of a record:\n", at) !=
                  std::string::npos,
              where);
    // Every line within 79 columns, none ending in a blank.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 79u) << line;
      EXPECT_FALSE(line.ends_with(" ")) << line;
    }
    // The usage line names only options of the table.
    const std::string usage = help.substr(0, help.find("\n\n"));
    for (std::size_t dash = usage.find("--"); dash != std::string::npos;
         dash = usage.find("--", dash + 2)) {
      // The name ends at a blank, bracket, equals sign or line end, so "--where=EXPR]" would give
      // "where". If none follows, end is npos and substr stops at the end of the text.
      const std::size_t end = usage.find_first_of(" ]=\n", dash);
      const std::string_view name = std::string_view(usage).substr(dash + 2, end - dash - 2);
      bool known = false;
      for (const cli::OptionDoc& option : docs.Options) known = known || option.Name.Long == name;
      // An option quoted as part of a 'skyl read command belongs to read, which has no option
      // table here, so it is exempt.
      if (!usage.substr(0, dash).ends_with("'skyl read ")) {
        EXPECT_TRUE(known) << name;
      }
    }
  }
}

// An option spelt alike in several commands is one option: the same letter,
// value and words. Only --seed differs, since it seeds different draws.
TEST(CommandTableTest, ASpellingMeansOneOptionInEveryCommand) {
  // Maps a long name to the first command that has it and that command's option. The keys are
  // views, so the names' characters must outlive the Docs() result they came from.
  std::map<std::string_view, std::pair<std::string_view, cli::OptionDoc>> seen;
  int shared = 0;
  for (const CommandEntry& command : Commands()) {
    if (command.Docs == nullptr) continue;
    for (const cli::OptionDoc& option : command.Docs().Options) {
      // try_emplace leaves an existing entry alone, so later commands are all compared with the
      // first one that has the option.
      const auto [first, inserted] = seen.try_emplace(option.Name.Long, command.Name, option);
      if (inserted) continue;
      ++shared;
      SCOPED_TRACE(std::string(command.Name) + " and " + std::string(first->second.first) + ": --" +
                   std::string(option.Name.Long));
      const cli::OptionDoc& earlier = first->second.second;
      EXPECT_EQ(option.Name.Short, earlier.Name.Short);
      EXPECT_EQ(option.Name.TakesValue, earlier.Name.TakesValue);
      EXPECT_EQ(option.ValueWord, earlier.ValueWord);
      if (option.Name.Long != "seed") {
        EXPECT_EQ(option.Help, earlier.Help);
      }
    }
  }
  // Guards against passing idly: if no option were shared, none of the comparisons above would
  // have run.
  EXPECT_GT(shared, 0);
}

// The manual's SYNOPSIS of each data command names each of its options.
TEST(CommandTableTest, TheManualsSynopsisNamesEveryOptionOfACommand) {
  const std::string page = ManualPage();
  const std::string synopsis = page.substr(
      page.find(".SH SYNOPSIS"), page.find(".SH DESCRIPTION") - page.find(".SH SYNOPSIS"));
  for (const CommandEntry& command : Commands()) {
    if (command.Docs == nullptr) continue;
    SCOPED_TRACE(command.Name);
    const std::string start = "\n.B skyl " + std::string(command.Name);
    std::size_t begin = synopsis.find(start + "\n");
    if (begin == std::string::npos) begin = synopsis.find(start + " ");
    ASSERT_NE(begin, std::string::npos);
    // A command's part runs to the next .br line. The last one may have none: find then gives
    // npos, and substr takes the rest of the synopsis.
    const std::string lines = synopsis.substr(begin, synopsis.find("\n.br\n", begin) - begin);
    for (const cli::OptionDoc& option : command.Docs().Options) {
      if (option.Name.Long == "help") continue;
      // The page writes hyphens as "\-", so the name is spelt that way before the search: a long
      // name a-b becomes "\-\-a\-b".
      std::string roff = "\\-\\-";
      for (const char c : option.Name.Long)
        roff += c == '-' ? std::string("\\-") : std::string(1, c);
      const std::string letter = std::string("\\-") + option.Name.Short + "\n";
      // The long name or the letter is enough. The letter must be followed by a line end or a
      // blank, and is tried only where the option has one.
      const bool named =
          lines.find(roff) != std::string::npos ||
          (option.Name.Short != '\0' && lines.find(letter) != std::string::npos) ||
          (option.Name.Short != '\0' &&
           lines.find(std::string("\\-") + option.Name.Short + " ") != std::string::npos);
      EXPECT_TRUE(named) << "--" << option.Name.Long << " is not in the SYNOPSIS";
    }
  }
}

}  // namespace
}  // namespace skyl::driver
