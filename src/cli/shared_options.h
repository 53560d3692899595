// The options that several data commands share, each written once: its
// spelling, its words in the help and what it makes of its value. A command's
// table names them as kWhereOption<Values> and so on, beside its own
// entries. Constant entries: safe on any thread.
#ifndef SKYL_CLI_SHARED_OPTIONS_H_
#define SKYL_CLI_SHARED_OPTIONS_H_

#include <string>
#include <string_view>

#include "cli/option_table.h"

namespace skyl::cli {

// What each shared option makes of its value; "" or the usage error's
// message.
std::string TakeWhere(std::string_view value, CommonValues& values);
std::string TakeControl(std::string_view value, CommonValues& values);
std::string TakeControlWhere(std::string_view value, CommonValues& values);
std::string TakeUnique(std::string_view value, CommonValues& values);
std::string TakeKeepDuplicates(std::string_view value, CommonValues& values);
std::string TakeKeepOverlap(std::string_view value, CommonValues& values);
std::string TakeConfidence(std::string_view value, CommonValues& values);
std::string TakeColorRange(std::string_view value, CommonValues& values);
std::string TakeKeySectors(std::string_view value, CommonValues& values);
std::string TakeFormat(std::string_view value, CommonValues& values);
std::string TakeOutput(std::string_view value, CommonValues& values);

// One of the functions above as the entry of a command whose values are V.
template <class V, std::string (*Take)(std::string_view, CommonValues&)>
std::string TakeShared(std::string_view value, V& values) {
  return Take(value, values);
}

template <class V>
inline constexpr OptionEntry<V> kWhereOption = {
    {"where", '\0', true},
    "EXPR",
    "use only the records of the PATTERNs that hold the condition EXPR (below); given more "
    "than once, each must hold",
    &TakeShared<V, &TakeWhere>};

template <class V>
inline constexpr OptionEntry<V> kControlOption = {
    {"control", '\0', true},
    "PATTERN",
    "add the datafiles of PATTERN to the control group (may be given more than once); expected "
    "counts then come from it",
    &TakeShared<V, &TakeControl>};

template <class V>
inline constexpr OptionEntry<V> kControlWhereOption = {
    {"control-where", '\0', true},
    "EXPR",
    "the same as --where for the control's records, with --control",
    &TakeShared<V, &TakeControlWhere>};

template <class V>
inline constexpr OptionEntry<V> kUniqueOption = {
    {"unique", '\0', false},
    "",
    "leave out each record that is an exact duplicate (same name, same 19 entries) of an "
    "earlier record of its group",
    &TakeShared<V, &TakeUnique>};

// For the commands that leave duplicates out unless told.
template <class V>
inline constexpr OptionEntry<V> kKeepDuplicatesOption = {
    {"keep-duplicates", '\0', false},
    "",
    "count each record that is an exact duplicate of an earlier record of its group as a record "
    "of its own (by default it is left out, as --unique says)",
    &TakeShared<V, &TakeKeepDuplicates>};

template <class V>
inline constexpr OptionEntry<V> kKeepOverlapOption = {
    {"keep-overlap", '\0', false},
    "",
    "keep in the control its records that are also in the group (by default they are left out "
    "of it); with --control",
    &TakeShared<V, &TakeKeepOverlap>};

template <class V>
inline constexpr OptionEntry<V> kConfidenceOption = {
    {"confidence", '\0', true},
    "LEVEL",
    "the level of the intervals, above 0 and below 1 (default 0.95)",
    &TakeShared<V, &TakeConfidence>};

template <class V>
inline constexpr OptionEntry<V> kColorRangeOption = {
    {"color-range", '\0', true},
    "L",
    "the colours of the heatmap: full red at 2^L times the expected count or more, full blue at "
    "1/2^L or fewer; L is 0.25, or a whole or half number from 0.5 to 4 (default 1)",
    &TakeShared<V, &TakeColorRange>};

template <class V>
inline constexpr OptionEntry<V> kKeySectorsOption = {
    {"key-sectors", '\0', true},
    "SET",
    "the key sectors of 'in key sectors' and of the grouping key-sectors: gauquelin (1-3 and "
    "10-12, the default), enlarged (1-3 and 9-12), plus (Astrolog's plus zones 1-3, 9-12, "
    "18-20, 27-29 and 36) or a list of sectors such as 1-3,10-12",
    &TakeShared<V, &TakeKeySectors>};

template <class V>
inline constexpr OptionEntry<V> kFormatOption = {
    {"format", '\0', true},
    "FORMAT",
    "{formats}; with -o and no --format, an extension {extensions} picks it",
    &TakeShared<V, &TakeFormat>};

template <class V>
inline constexpr OptionEntry<V> kOutputOption = {
    {"output", 'o', true},
    "FILE",
    "write to FILE instead of standard output; FILE is replaced only once every byte is written",
    &TakeShared<V, &TakeOutput>};

// Taken by ParseOptions before any other option.
template <class V>
inline constexpr OptionEntry<V> kHelpOption = {
    {kHelpName, 'h', false}, "", "show this help and exit", nullptr};

}  // namespace skyl::cli

#endif  // SKYL_CLI_SHARED_OPTIONS_H_
