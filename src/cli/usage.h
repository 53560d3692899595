// The usage errors of the data commands: their exact texts and the ending
// that tells the way to the help. Pure functions, but for UsageError's
// print; safe on any thread.
#ifndef SKYL_CLI_USAGE_H_
#define SKYL_CLI_USAGE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace skyl::cli {

// Prints "skyl: <message>" and "Try 'skyl <command> --help'." to err.
// Returns the exit status of a usage error, 2.
int UsageError(std::FILE* err, std::string_view command, std::string_view message);

// "invalid argument 'VALUE' for '--OPTION' (valid: VALID)".
std::string InvalidChoice(std::string_view option, std::string_view value, std::string_view valid);
// The same for --format.
std::string InvalidFormat(std::string_view value, std::string_view valid);

// "unknown extension '.EXT' of 'OUTPUT' (formats: FORMATS)", the -o file's
// extension naming none of the formats; for a command with --format, "; use
// one, or --format" after it.
std::string UnknownExtension(std::string_view output, std::string_view formats, bool format_option);

}  // namespace skyl::cli

#endif  // SKYL_CLI_USAGE_H_
