// The help of the data commands: an option's entry wrapped at 79 columns,
// the entry of --format made from a command's format registry, the language
// of the conditions put before the exit status, and the help printed to
// standard output. Pure functions, but for PrintHelp, which writes standard
// output and is for the main thread.
#ifndef SKYL_CLI_HELP_H_
#define SKYL_CLI_HELP_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "text/format_registry.h"

namespace skyl::cli {

// The language of the conditions, as the help of each command tells it.
extern const std::string_view kConditionHelp;

// The entry of --color-range, as the commands with a heatmap give it.
extern const std::string_view kColorRangeHelp;

// A command's help with the language of the conditions before its last
// paragraph, the exit status.
std::string WithConditionHelp(std::string_view help);

// An option's entry in a help text: option, then its words wrapped at 79
// columns, each further line indented as far as option is wide and hang more.
std::string OptionHelp(std::string_view option, std::string_view words, std::size_t hang = 0);

// The entry of --format, as count's help gives it: the formats by name, the
// default and each format's note, and the extensions that pick one with -o.
template <typename Formats>
std::string FormatOptionHelp(const Formats& formats) {
  return OptionHelp("  --format FORMAT    ", text::FormatChoices(formats) +
                                                 "; with -o and no --format, an extension " +
                                                 text::FormatExtensions(formats) + " picks it");
}

// Writes help to standard output. Returns 0, or 1 after printing why the
// write failed.
int PrintHelp(std::string_view help, std::FILE* err);

}  // namespace skyl::cli

#endif  // SKYL_CLI_HELP_H_
