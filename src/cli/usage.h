// The usage errors of the data commands: their exact texts, the conditions
// of --where and --control-where read into one condition each, the level of
// --confidence and of --color-range, and the ending that tells the way to the help. Pure
// functions, but for UsageError's print; safe on any thread.
#ifndef SKYL_CLI_USAGE_H_
#define SKYL_CLI_USAGE_H_

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "where/condition.h"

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

// Parses each of texts, the values of --option, and joins them with "and"
// into condition. Returns "", or the usage message of the first that is no
// condition: "--OPTION 'TEXT': column N: REASON". Throws std::bad_alloc.
std::string ParseConditions(std::string_view option, std::span<const std::string_view> texts,
                            where::Condition& condition);

// Reads the value of --confidence, a level of the intervals above 0 and
// below 1. Returns "" and sets level, or the usage error's message.
std::string ParseConfidence(std::string_view value, double& level);

// Reads the value of --color-range, the log2 O/E at which a heatmap's colour
// scale is full: 0.25, or a whole or half number from 0.5 to 4 ("2", "1.5",
// "0.50"). Returns "" and sets range, or the usage error's message.
std::string ParseColorRange(std::string_view value, double& range);

}  // namespace skyl::cli

#endif  // SKYL_CLI_USAGE_H_
