// The command driver: banner, argument check and usage text, the choice of the
// command, and the per-file loops of the read and write commands.
#ifndef SKYL_DRIVER_COMMANDS_H_
#define SKYL_DRIVER_COMMANDS_H_

#include <array>
#include <cstdio>
#include <string_view>

namespace skyl::driver {

// The command words, in the order that decides ties.
inline constexpr std::array<std::string_view, 2> CommandTable = {"read", "write"};

// Runs the program on its arguments (argv[0] is the program name), printing
// everything to console. Returns the exit status: 0, 1 after a fatal error, or
// 2 when the arguments name no command.
int RunSkyledger(int argc, const char* const argv[], std::FILE* console);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_COMMANDS_H_
