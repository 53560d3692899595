// The count command: planets-in-signs counts of a group of datafiles, tested
// against a uniform or a control baseline, written as text, CSV or JSON to
// standard output or to a file that is replaced whole.
#ifndef SKYL_DRIVER_COUNT_COMMAND_H_
#define SKYL_DRIVER_COUNT_COMMAND_H_

#include <cstdio>
#include <span>

#include "driver/command_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs "skyl count" on args, the words after "count". Warnings and errors go
// to err. Returns the exit status: 0, 1 after a runtime failure, 2 after a
// usage error.
int CountCommand(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy);

// count's options and help, for the table of commands.
CommandDocs CountDocs();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_COUNT_COMMAND_H_
