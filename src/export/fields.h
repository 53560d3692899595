// The fields of exported records beside their texts (text/escapes.h): the
// decimal longitude of a position, written into a caller's buffer with room
// for it, and the retrograde flag of a CSV row.
#ifndef SKYL_EXPORT_FIELDS_H_
#define SKYL_EXPORT_FIELDS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chart/person.h"

namespace skyl::exporting {

// Room that AppendLongitude needs at most.
inline constexpr std::size_t kLongitudeMax = 32;

// Writes (SignCode - 1) * 30 + Degree + Minute / 60 with four decimals,
// rounded to the nearest, to out; returns the end of what it wrote. The
// fields may hold any values, negative ones too: a datafile line such as
// "Sun=-3Ari99" gives degree -3 and minute 99, longitude -1.3500.
char* WriteLongitude(char* out, const chart::PlanetEntry& entry);

// The retrograde field of a CSV row: TRUE or FALSE, which base R's read.csv,
// readr, pandas and spreadsheets all read as logical (base R reads "true" as
// text). JSON keeps its own true and false.
std::string_view CsvRetrograde(const chart::PlanetEntry& entry);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_FIELDS_H_
