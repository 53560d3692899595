// The command line of the data commands (count, export, select, aspects,
// crosstab, shuffle), read as GNU getopt_long reads it: long options with
// "--name VALUE" or "--name=VALUE", or an abbreviation that names one of them
// alone, short ones bundled or with their value attached, options among the
// operands, and "--" ending the options. Pure functions: safe on any thread.
#ifndef SKYL_CLI_OPTIONS_H_
#define SKYL_CLI_OPTIONS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::cli {

// How an option is spelt.
struct OptionName {
  std::string_view Long;  // without the leading "--"
  char Short;             // '\0' for a long option only
  bool TakesValue;
};

struct ParsedOption {
  std::size_t Entry;       // the option's place in the table
  std::string_view Value;  // empty for an option without a value
};

struct ParsedArguments {
  std::vector<ParsedOption> Options;  // in the order given
  std::vector<std::string_view> Operands;
};

// Reads args, the words after the command word, with the names of a table
// whose order is the one in which an ambiguous abbreviation lists its
// possibilities. Returns "" on success, else the reason in getopt_long's
// words ("unrecognized option '--x'").
std::string ParseArguments(std::span<const char* const> args, std::span<const OptionName> table,
                           ParsedArguments& parsed);

}  // namespace skyl::cli

#endif  // SKYL_CLI_OPTIONS_H_
