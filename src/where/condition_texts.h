// The texts of --where (or --control-where), given any number of times, read
// into one condition that holds where each of them does. Pure functions:
// safe on any thread.
#ifndef SKYL_WHERE_CONDITION_TEXTS_H_
#define SKYL_WHERE_CONDITION_TEXTS_H_

#include <span>
#include <string>
#include <string_view>

#include "chart/sign_groups.h"
#include "where/condition.h"

namespace skyl::where {

// Parses each of texts, the values of --option, and joins them with "and"
// into condition. Returns "", or the usage message of the first that is no
// condition: "--OPTION 'TEXT': column N: REASON". key_sectors is the set that
// "POINT in key sectors" names. Throws std::bad_alloc.
std::string ParseConditionTexts(std::string_view option, std::span<const std::string_view> texts,
                                Condition& condition,
                                chart::SectorSet key_sectors = chart::kGauquelinSectors);

}  // namespace skyl::where

#endif  // SKYL_WHERE_CONDITION_TEXTS_H_
