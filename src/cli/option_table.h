// A data command's options as one table: each entry carries its spelling,
// the word of its value and its words in the help, and what it makes of its
// value, checks included. The values land in a flat record of the command's
// own, which holds the values that every data command reads alike
// (CommonValues) and its own. A new option is one entry and its use. Pure
// functions and constant tables: safe on any thread.
#ifndef SKYL_CLI_OPTION_TABLE_H_
#define SKYL_CLI_OPTION_TABLE_H_

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/sign_groups.h"
#include "cli/options.h"

namespace skyl::cli {

// The values of the options that the data commands share, as given; each
// command's own record adds its own.
struct CommonValues {
  std::vector<std::string_view> Wheres;         // --where values, in order
  std::vector<std::string_view> Controls;       // --control values, in order
  std::vector<std::string_view> ControlWheres;  // --control-where values, in order
  bool Unique = false;
  bool KeepDuplicates = false;
  bool KeepOverlap = false;
  std::optional<std::string_view> Format;  // the last --format value
  std::optional<std::string_view> Output;  // the last -o value
  std::optional<double> Confidence;        // the last --confidence, read
  std::optional<double> ColorRange;        // the last --color-range, read
  chart::SectorSet KeySectors = chart::kGauquelinSectors;
  bool Help = false;
  std::vector<std::string_view> Operands;
};

template <class Values>
struct OptionEntry {
  OptionName Name;
  std::string_view ValueWord;  // the value in the help ("EXPR"); "" without one
  // The entry's words in the help; {formats} and {extensions} stand for the
  // command's formats and the extensions that pick them.
  std::string_view Help;
  // Takes the value (empty for an option without one) into values. Returns ""
  // or the usage error's message. May throw std::bad_alloc. nullptr for the
  // help's entry, which ParseOptions takes itself.
  std::string (*Apply)(std::string_view value, Values& values);
};

// An entry as the help and the table of commands show it, whatever the
// command's values.
struct OptionDoc {
  OptionName Name;
  std::string_view ValueWord;
  std::string_view Help;
};

template <class Values, std::size_t Extent>
std::vector<OptionDoc> DocsOf(std::span<const OptionEntry<Values>, Extent> table) {
  std::vector<OptionDoc> docs;
  docs.reserve(table.size());
  for (const OptionEntry<Values>& entry : table) {
    docs.push_back({entry.Name, entry.ValueWord, entry.Help});
  }
  return docs;
}

// The spelling of the option that asks for the help.
inline constexpr std::string_view kHelpName = "help";

// Reads args, the words after the command word, with table into values:
// first every spelling, then, unless the help is asked for (which the values
// of the other options never prevent), each option's value in the order
// given. Returns "" or the first usage error's message. Throws
// std::bad_alloc.
template <class Values, std::size_t Extent>
std::string ParseOptions(std::span<const char* const> args,
                         std::span<const OptionEntry<Values>, Extent> table, Values& values) {
  std::vector<OptionName> names;
  names.reserve(table.size());
  for (const OptionEntry<Values>& entry : table) names.push_back(entry.Name);
  ParsedArguments parsed;
  std::string problem = ParseArguments(args, names, parsed);
  if (!problem.empty()) return problem;
  values.Operands = std::move(parsed.Operands);
  for (const ParsedOption& option : parsed.Options) {
    if (table[option.Entry].Name.Long == kHelpName) {
      values.Help = true;
      return "";
    }
  }
  for (const ParsedOption& option : parsed.Options) {
    problem = table[option.Entry].Apply(option.Value, values);
    if (!problem.empty()) return problem;
  }
  return "";
}

}  // namespace skyl::cli

#endif  // SKYL_CLI_OPTION_TABLE_H_
