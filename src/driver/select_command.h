// The select command: the records of datafiles that hold every condition of
// --where, written as a datafile (each record as read writes it, in load
// order) to standard output or to a file that is replaced whole.
#ifndef SKYL_DRIVER_SELECT_COMMAND_H_
#define SKYL_DRIVER_SELECT_COMMAND_H_

#include <cstdio>
#include <span>

#include "driver/command_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs "skyl select" on args, the words after the command word. The records
// go to standard output or the -o file, as does the help; warnings, errors
// and the closing count to err. Returns the exit status: 0, 1 after a
// runtime failure, 2 after a usage error.
int SelectCommand(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy);

// select's options and help, for the table of commands.
CommandDocs SelectDocs();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_SELECT_COMMAND_H_
