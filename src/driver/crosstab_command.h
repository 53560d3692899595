// The crosstab command: the joint table of two points' positions over a
// group of datafiles, tested against a control group's table or against
// independence, written as text, CSV, JSON or a heatmap to standard output
// or to a file that is replaced whole.
#ifndef SKYL_DRIVER_CROSSTAB_COMMAND_H_
#define SKYL_DRIVER_CROSSTAB_COMMAND_H_

#include <cstdio>
#include <span>

#include "driver/command_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs "skyl crosstab" on args, the words after "crosstab". Warnings and
// errors go to err. Returns the exit status: 0, 1 after a runtime failure, 2
// after a usage error.
int CrosstabCommand(std::span<const char* const> args, std::FILE* err,
                    const work::RunPolicy& policy);

// crosstab's options and help, for the table of commands.
CommandDocs CrosstabDocs();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_CROSSTAB_COMMAND_H_
