// The fields of exported records beside their texts (text/escapes.h): the
// decimal longitude of a position and of an arc, the birth date, clock time
// and zone, each written into a caller's buffer with room for it, and the
// logical values of a CSV row.
#ifndef SKYL_EXPORT_FIELDS_H_
#define SKYL_EXPORT_FIELDS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart/chart_details.h"
#include "chart/person.h"

namespace skyl::exporting {

// Room that AppendLongitude needs at most.
inline constexpr std::size_t kLongitudeMax = 32;

// Writes (SignCode - 1) * 30 + Degree + Minute / 60 with four decimals,
// rounded to the nearest, to out; returns the end of what it wrote. The
// fields may hold any values, negative ones too: a datafile line such as
// "Sun=-3Ari99" gives degree -3 and minute 99, longitude -1.3500.
char* WriteLongitude(char* out, const chart::PlanetEntry& entry);

// Writes arc_minutes / 60 in degrees with four decimals, rounded to the
// nearest: -4440 gives -74.0000, 2443 gives 40.7167.
char* WriteDegrees(char* out, std::int64_t arc_minutes);

// Room that WriteBirthDate, WriteClockTime and WriteZone need at most.
inline constexpr std::size_t kBirthFieldMax = 24;

// The birth date in ISO 8601's calendar date form, YYYY-MM-DD. The year is
// Astrolog's, numbered as ISO 8601 numbers them (0 is 1 BC, -1 is 2 BC); one
// outside 0 to 9999 takes the expanded form with a sign and six digits, as
// ECMAScript writes it: -000044-03-15, +012000-01-01. The day is the one the
// listing printed (Astrolog's Julian calendar before October 1582).
char* WriteBirthDate(char* out, const chart::BirthData& birth);

// The clock time, HH:MM.
char* WriteClockTime(char* out, const chart::BirthData& birth);

// The standard zone, +HH:MM east of Greenwich or -HH:MM west of it (+00:00
// for Greenwich itself), or LMT for local mean time.
char* WriteZone(char* out, const chart::BirthData& birth);

// The retrograde field of a CSV row: TRUE or FALSE, which base R's read.csv,
// readr, pandas and spreadsheets all read as logical (base R reads "true" as
// text). JSON keeps its own true and false.
std::string_view CsvRetrograde(const chart::PlanetEntry& entry);

// A logical value of a CSV row, as CsvRetrograde writes it.
inline std::string_view CsvLogical(bool value) {
  return value ? "TRUE" : "FALSE";
}

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_FIELDS_H_
