// The values that the options' entries read: whole numbers within a range,
// the level of the intervals, the colour range of a heatmap and the key
// sectors. Each returns "" and sets its result, or the usage error's message
// ("invalid argument 'X' for '--OPTION' (valid: ...)"). Pure functions: safe
// on any thread.
#ifndef SKYL_CLI_OPTION_VALUES_H_
#define SKYL_CLI_OPTION_VALUES_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "chart/sign_groups.h"

namespace skyl::cli {

// A whole number of decimal digits alone from least to most, the value of
// --option.
std::string ParseWholeNumber(std::string_view option, std::string_view value, std::uint64_t least,
                             std::uint64_t most, std::uint64_t& number);

// The value of --confidence, a level of the intervals above 0 and below 1.
std::string ParseConfidence(std::string_view value, double& level);

// The value of --color-range, the log2 O/E at which a heatmap's colour scale
// is full: 0.25, or a whole or half number from 0.5 to 4 ("2", "1.5",
// "0.50").
std::string ParseColorRange(std::string_view value, double& range);

// The value of --key-sectors: a named set (gauquelin, enlarged, plus) or a
// list of sectors and ranges of them, "1-3,10-12", that leaves some sector
// out.
std::string ParseKeySectors(std::string_view value, chart::SectorSet& sectors);

}  // namespace skyl::cli

#endif  // SKYL_CLI_OPTION_VALUES_H_
