// The command line of the data commands (count, export, select, aspects,
// crosstab, shuffle), read as GNU getopt_long reads it: long options with
// "--name VALUE" or "--name=VALUE", or an abbreviation that names one of them
// alone, short ones bundled or with their value attached, options among the
// operands, and "--" ending the options. Each command has a table of its own
// whose entries give an option's spelling and its meaning. Constant tables
// and pure functions: safe on any thread.
#ifndef SKYL_CLI_OPTIONS_H_
#define SKYL_CLI_OPTIONS_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::cli {

// What an option means, whichever command's table spells it.
enum class Option {
  kAspects,
  kBy,
  kColorRange,
  kCols,
  kConfidence,
  kControl,
  kControlWhere,
  kCopies,
  kExpected,
  kFormat,
  kHelp,
  kKeySectors,
  kKeepDuplicates,
  kKeepOverlap,
  kOrb,
  kOrbs,
  kOutput,
  kPairs,
  kRecouple,
  kRows,
  kSeed,
  kSimulate,
  kUniform,
  kUnique,
  kWhere,
  kWide,
};

struct OptionEntry {
  std::string_view Long;  // without the leading "--"
  char Short;             // '\0' for a long option only
  bool TakesValue;
  Option Meaning;
};

struct ParsedOption {
  Option Meaning;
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

// The tables of the commands. The order of a table is the one in which an
// ambiguous abbreviation lists its possibilities.
extern const std::span<const OptionEntry> kCountOptions;
extern const std::span<const OptionEntry> kExportOptions;
extern const std::span<const OptionEntry> kSelectOptions;
extern const std::span<const OptionEntry> kAspectsOptions;
extern const std::span<const OptionEntry> kCrosstabOptions;
extern const std::span<const OptionEntry> kShuffleOptions;

// The options of a data command, as given: those that the data commands
// read alike, and the rest, each command's own, in the order given.
struct DataOptions {
  std::vector<std::string_view> Wheres;         // --where values, in order
  std::vector<std::string_view> Controls;       // --control values, in order
  std::vector<std::string_view> ControlWheres;  // --control-where values, in order
  bool Unique = false;
  std::optional<std::string_view> Format;  // the last --format value
  std::optional<std::string_view> Output;  // the last -o value
  bool Help = false;
  std::vector<ParsedOption> Own;
  std::vector<std::string_view> Operands;
};

// Reads args, the words after the command word, with a command's table into
// options. Returns "" or the reason, as ParseArguments does.
std::string ParseDataOptions(std::span<const char* const> args, std::span<const OptionEntry> table,
                             DataOptions& options);

// The last value of one of the command's own options, if it was given.
std::optional<std::string_view> LastValue(const DataOptions& options, Option meaning);
// Every value of one of them, in order.
std::vector<std::string_view> AllValues(const DataOptions& options, Option meaning);

}  // namespace skyl::cli

#endif  // SKYL_CLI_OPTIONS_H_
