#include "driver/command_table.h"

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace skyl::driver {
namespace {

TEST(CommandTableTest, TheOverviewHasALineForEachCommandInTheTablesOrder) {
  const std::string overview = Overview();
  std::size_t at = 0;
  std::set<std::string_view> names;
  for (const CommandEntry& command : Commands()) {
    EXPECT_TRUE(names.insert(command.Name).second) << command.Name << " twice";
    const std::string start =
        "\n  " + std::string(command.Name) + " " + std::string(command.Operands);
    const std::size_t line = overview.find(start, at);
    ASSERT_NE(line, std::string::npos) << command.Name << " out of its place";
    const std::size_t end = overview.find('\n', line + 1);
    const std::string text = overview.substr(line + 1, end - line - 1);
    // The summaries in one column, and every line within 79.
    EXPECT_EQ(text.find(command.Summary), 26u) << text;
    EXPECT_LE(text.size(), 79u) << text;
    at = end;
  }
  EXPECT_TRUE(overview.starts_with("Usage: skyl COMMAND ARGUMENT...\n"));
  EXPECT_TRUE(overview.ends_with("\nRun 'skyl COMMAND --help' for its options.\n"));
}

TEST(CommandTableTest, TheDataCommandsAreTheirExactNamesAlone) {
  for (const CommandEntry& command : Commands()) {
    EXPECT_EQ(FindDataCommand(command.Name), command.Run != nullptr ? &command : nullptr)
        << command.Name;
    std::string upper(command.Name);
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    EXPECT_EQ(FindDataCommand(upper), nullptr) << upper;
  }
  // The old commands keep their own command line.
  EXPECT_EQ(FindDataCommand("read"), nullptr);
  EXPECT_EQ(FindDataCommand("write"), nullptr);
  EXPECT_EQ(FindDataCommand(""), nullptr);
}

TEST(CommandTableTest, TheManualPageShowsEveryCommand) {
  std::ifstream in(std::string(SKYL_SOURCE_DIR) + "/doc/skyl.1");
  std::ostringstream page;
  page << in.rdbuf();
  const std::string text = page.str();
  const std::size_t synopsis = text.find(".SH SYNOPSIS");
  const std::size_t description = text.find(".SH DESCRIPTION");
  ASSERT_LT(synopsis, description);
  const std::string lines = text.substr(synopsis, description - synopsis);
  for (const CommandEntry& command : Commands()) {
    const std::string start = "\n.B skyl " + std::string(command.Name);
    const bool shown = lines.find(start + "\n") != std::string::npos ||
                       lines.find(start + " ") != std::string::npos;
    EXPECT_TRUE(shown) << command.Name << " is not in the manual's SYNOPSIS";
  }
}

}  // namespace
}  // namespace skyl::driver
