// The export command: the records of datafiles as CSV or JSON Lines, for
// R, pandas or a spreadsheet.
#ifndef SKYL_DRIVER_EXPORT_COMMAND_H_
#define SKYL_DRIVER_EXPORT_COMMAND_H_

#include <cstdio>
#include <span>

#include "driver/command_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs "skyl export" on args, the words after the command word. The data go
// to standard output or the -o file, as does the help; warnings and errors to
// err. Returns the exit status: 0, 1 after a runtime failure, 2 after a
// usage error.
int ExportCommand(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy);

// export's options and help, for the table of commands.
CommandDocs ExportDocs();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_EXPORT_COMMAND_H_
