// The help of the data commands, made from their tables: each option's entry
// wrapped at 79 columns under its words, the language of the conditions for
// a command that takes --where, and the command's own paragraphs around
// them. Pure functions: safe on any thread.
#ifndef SKYL_CLI_HELP_H_
#define SKYL_CLI_HELP_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/option_table.h"
#include "text/format_registry.h"

namespace skyl::cli {

// The language of the conditions, as the help of each command tells it.
extern const std::string_view kConditionHelp;

// The column at which the entries' words start.
inline constexpr std::size_t kHelpColumn = 21;

// An option's entry in a help text: option, then its words wrapped at 79
// columns, each further line indented as far as option is wide.
std::string OptionHelp(std::string_view option, std::string_view words);

// What stands for {formats} and {extensions} in an entry's words.
struct FormatWords {
  std::string Choices;     // "text (the default), csv, json or svg (a heatmap)"
  std::string Extensions;  // ".txt, .csv, .json or .svg"
};

template <typename Formats>
FormatWords FormatWordsOf(const Formats& formats) {
  return {text::FormatChoices(formats), text::FormatExtensions(formats)};
}

// The entry of one option: "  -o, --output FILE", and its words from
// kHelpColumn on (on a line of their own when the spelling reaches it).
std::string EntryHelp(const OptionName& name, std::string_view value_word, std::string_view words,
                      const FormatWords& formats);

// A command's own paragraphs of its help.
struct HelpText {
  std::string Usage;   // the usage line and what the command does, each line ended
  std::string Notes;   // the paragraphs after the options, or ""
  std::string Status;  // the exit status's paragraph
};

// The help of a command: its usage, the entries of its options in their
// order, its notes, the conditions' language where it takes --where, and the
// exit status, a blank line between each.
std::string CommandHelp(const HelpText& text, std::span<const OptionDoc> options,
                        const FormatWords& formats = {});

}  // namespace skyl::cli

#endif  // SKYL_CLI_HELP_H_
