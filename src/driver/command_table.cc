/*
 * Keeps the commands in one constant array and answers three questions from it: the full list, the
 * data command that a word names, and the general help text. The lookup and the help walk the same
 * array, so one entry changes both. Spans and pointers handed out refer to static storage and stay
 * valid for the whole run.
 */
#include "driver/command_table.h"

#include <array>

#include "driver/aspects_command.h"
#include "driver/count_command.h"
#include "driver/crosstab_command.h"
#include "driver/export_command.h"
#include "driver/select_command.h"
#include "driver/shuffle_command.h"

namespace skyl::driver {

namespace {

// The size must grow with a new entry: with too small a size the array does not compile, and with
// too large a one an empty entry would be printed in the help.
constexpr std::array<CommandEntry, 8> kCommands = {{
    {"read", "PATTERN DATAFILE", "append a record of each chart file PATTERN matches", nullptr,
     nullptr},
    {"write", "PATTERN OUTFILE", "append the list of planets in signs of the datafiles", nullptr,
     nullptr},
    {"count", "PATTERN...", "count people per planet and sign and test the counts", &CountCommand,
     &CountDocs},
    {"export", "PATTERN...", "write the datafiles' records as CSV or JSON Lines", &ExportCommand,
     &ExportDocs},
    {"select", "PATTERN...", "write the records that hold conditions as a datafile", &SelectCommand,
     &SelectDocs},
    {"aspects", "PATTERN...", "count aspects between pairs of points and test them",
     &AspectsCommand, &AspectsDocs},
    {"crosstab", "PATTERN...", "cross-tabulate two points and test the table", &CrosstabCommand,
     &CrosstabDocs},
    {"shuffle", "PATTERN...", "write the births recoupled as an Astrolog chart list",
     &ShuffleCommand, &ShuffleDocs},
}};

// The column at which the summaries start.
constexpr std::size_t kSummaryColumn = 26;

}  // namespace

std::span<const CommandEntry> Commands() {
  return kCommands;
}

const CommandEntry* FindDataCommand(std::string_view word) {
  for (const CommandEntry& command : kCommands) {
    // The test of Run comes first so that read and write give nullptr although they are in the
    // table.
    if (command.Run != nullptr && command.Name == word) return &command;
  }
  return nullptr;
}

std::string Overview() {
  std::string text =
      "Usage: skyl COMMAND ARGUMENT...\n"
      "Collect planetary positions from Astrolog chart listings and study them.\n"
      "\n";
  for (const CommandEntry& command : kCommands) {
    std::string line = "  ";
    line += command.Name;
    line += ' ';
    line += command.Operands;
    // Pads to the summary column: "  read PATTERN DATAFILE" is 23 long and gets 3 blanks. A left
    // part of 25 or more still gets 2, which pushes its summary out of line.
    line.append(line.size() + 2 < kSummaryColumn ? kSummaryColumn - line.size() : 2, ' ');
    line += command.Summary;
    text += line + "\n";
  }
  text += "\nRun 'skyl COMMAND --help' for its options.\n";
  return text;
}

}  // namespace skyl::driver
