// The program's commands, one entry each, in the order the overview lists
// them: what the overview says of each, the dispatch, the words that a
// mistyped command is compared with, each data command's options and help,
// and the manual page's test all read this table. A new command is one entry
// here and a file of its own.
#ifndef SKYL_DRIVER_COMMAND_TABLE_H_
#define SKYL_DRIVER_COMMAND_TABLE_H_

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs a data command on the arguments after its name, its messages on err.
// Returns the exit status.
using CommandRunner = int (*)(std::span<const char* const> args, std::FILE* err,
                              const work::RunPolicy& policy);

// A data command's options, in the order of its table, and its help, which
// is made from them.
struct CommandDocs {
  std::vector<cli::OptionDoc> Options;
  std::string Help;
};

struct CommandEntry {
  std::string_view Name;
  std::string_view Operands;  // as the overview shows them
  std::string_view Summary;   // the overview's line, lower case, no full stop
  // nullptr for read and write, which keep the command line of the earliest
  // versions (doc/compatibility.md#command-words).
  CommandRunner Run;
  CommandDocs (*Docs)();  // nullptr for read and write, as Run
};

std::span<const CommandEntry> Commands();

// The data command named exactly word, or nullptr.
const CommandEntry* FindDataCommand(std::string_view word);

// The text of 'skyl --help': each command in a line.
std::string Overview();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_COMMAND_TABLE_H_
