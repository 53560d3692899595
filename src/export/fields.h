// The fields of exported records: the decimal longitude of a position, CSV
// fields quoted as RFC 4180 needs, and JSON strings from names that are
// bytes. Each appends to a caller's buffer, with no allocation beyond it.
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

// Whether field must be quoted in CSV: it holds a comma, a quote, a carriage
// return or a line feed.
bool CsvNeedsQuotes(std::string_view field);

// Appends field to out as one CSV field: as it is, or quoted with its quotes
// doubled where CsvNeedsQuotes says so. Bytes are kept as they are.
void AppendCsvField(std::string& out, std::string_view field);

// Appends bytes to out as a JSON string with its quotes: valid UTF-8 as it
// is, each byte that is not part of a valid UTF-8 sequence as U+FFFD, the
// quote, the backslash and the control characters below U+0020 escaped.
void AppendJsonString(std::string& out, std::string_view bytes);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_FIELDS_H_
