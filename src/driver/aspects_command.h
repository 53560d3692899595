// The aspects command: per pair of points and aspect, the records of a group
// of datafiles whose two points are that aspect apart, tested against a
// control group, written as text, CSV or JSON to standard output or to a
// file that is replaced whole.
#ifndef SKYL_DRIVER_ASPECTS_COMMAND_H_
#define SKYL_DRIVER_ASPECTS_COMMAND_H_

#include <cstdio>
#include <span>

#include "driver/command_table.h"
#include "work/run_policy.h"

namespace skyl::driver {

// Runs "skyl aspects" on args, the words after "aspects". Warnings and
// errors go to err. Returns the exit status: 0, 1 after a runtime failure, 2
// after a usage error.
int AspectsCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy);

// aspects's options and help, for the table of commands.
CommandDocs AspectsDocs();

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_ASPECTS_COMMAND_H_
