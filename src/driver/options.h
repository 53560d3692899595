// Command-line options of the data commands (count, export, select), read as GNU
// getopt_long reads them: long options with "--name VALUE" or "--name=VALUE",
// or an abbreviation that names one of them alone,
// short ones bundled or with their value attached, options among the
// operands, and "--" ending the options. Also the conditions of --where, and
// the shared usage-error and out-of-memory endings of those commands.
#ifndef SKYL_DRIVER_OPTIONS_H_
#define SKYL_DRIVER_OPTIONS_H_

#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/memory_reserve.h"
#include "where/condition.h"

namespace skyl::driver {

struct OptionEntry {
  std::string_view Long;  // without the leading "--"
  char Short;             // '\0' for a long option only
  bool TakesValue;
};

struct ParsedOption {
  int Entry;               // index in the table
  std::string_view Value;  // empty for an option without a value
};

struct ParsedArguments {
  std::vector<ParsedOption> Options;  // in the order given
  std::vector<std::string_view> Operands;
};

// Reads args, the words after the command word. Returns "" on success, else
// the reason in getopt_long's words ("unrecognized option '--x'").
std::string ParseArguments(std::span<const char* const> args, std::span<const OptionEntry> table,
                           ParsedArguments& parsed);

// The options of the data commands, as given; export has no --by or
// --control, select no --format either.
struct DataOptions {
  std::optional<std::string_view> By;           // the last --by value
  std::vector<std::string_view> Controls;       // --control values, in order
  std::vector<std::string_view> ControlWheres;  // --control-where values, in order
  std::vector<std::string_view> Wheres;         // --where values, in order
  bool Unique = false;
  std::optional<std::string_view> Format;  // the last --format value
  std::optional<std::string_view> Output;  // the last -o value
  bool Help = false;
  std::vector<std::string_view> Operands;
};

// Reads args, the words after the command word, into options; --by,
// --control and --control-where only with_control (count's). Returns "" or
// the reason, as ParseArguments does.
std::string ParseDataOptions(std::span<const char* const> args, bool with_control,
                             DataOptions& options);
// The same for select: --where, --unique, -o and --help.
std::string ParseSelectOptions(std::span<const char* const> args, DataOptions& options);

// The language of the conditions, as the help of each command tells it.
extern const std::string_view kConditionHelp;

// Parses each of texts, the values of --option, and joins them with "and"
// into condition. Returns "", or the usage message of the first that is no
// condition: "--OPTION 'TEXT': column N: REASON". Throws std::bad_alloc.
std::string ParseConditions(std::string_view option, std::span<const std::string_view> texts,
                            where::Condition& condition);

// Prints "skyl: <message>" and "Try 'skyl <command> --help'." to err.
// Returns the exit status of a usage error, 2.
int UsageError(std::FILE* err, std::string_view command, std::string_view message);

// "invalid argument 'VALUE' for '--OPTION' (valid: VALID)".
std::string InvalidChoice(std::string_view option, std::string_view value, std::string_view valid);
// The same for --format.
std::string InvalidFormat(std::string_view value, std::string_view valid);

// Writes help to standard output. Returns 0, or 1 after printing why the
// write failed.
int PrintHelp(std::string_view help, std::FILE* err);

// Runs body, a data command's work, and returns its status; an allocation
// that fails anywhere in it ends the command with "skyl: out of memory" and
// status 1 instead of a crash.
template <typename Body>
int GuardMemory(std::FILE* err, Body&& body) {
  return EndOnLackOfMemory(err, "skyl: out of memory\n", body);
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_OPTIONS_H_
