// The shuffle command: a control group made from the group itself, the
// births of the datafiles' records recoupled (each keeping its date and
// place and taking another member's time, by default) in K copies, written as
// an Astrolog chart list to standard output or to a file that is replaced
// whole. Astrolog lists the copies' charts, and read --full takes them in as
// the control's datafile.
#ifndef SKYL_DRIVER_SHUFFLE_COMMAND_H_
#define SKYL_DRIVER_SHUFFLE_COMMAND_H_

#include <cstdio>
#include <span>

#include "driver/command_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs "skyl shuffle" on args, the words after the command word. The chart
// list goes to standard output or the -o file, as does the help; warnings,
// errors and the count of records without birth data to err. Returns the
// exit status: 0, 1 after a runtime failure, 2 after a usage error.
int ShuffleCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy);

// shuffle's options and help, for the table of commands.
CommandDocs ShuffleDocs();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_SHUFFLE_COMMAND_H_
