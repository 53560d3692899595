// What the overview and --version of commands.cc print through: the memory
// guard of the commands and the help's printer. The data commands include
// driver/data_command.h and the cli folder themselves.
#ifndef SKYL_DRIVER_OPTIONS_H_
#define SKYL_DRIVER_OPTIONS_H_

#include "cli/help.h"
#include "driver/data_command.h"

namespace skyl::driver {

using cli::PrintHelp;

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_OPTIONS_H_
