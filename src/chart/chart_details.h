// What a chart listing tells beyond the 19 positions: the birth data, the
// house system and its cusps, the North Node, the Ascendant and the
// Midheaven, each point's house and each point's Gauquelin sector. `read
// --full` keeps it beside the person record; a flat value, copied whole.
#ifndef SKYL_CHART_CHART_DETAILS_H_
#define SKYL_CHART_CHART_DETAILS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chart/person.h"

namespace skyl::chart {

// The 19 planets and points of the person record, then these three.
inline constexpr int kPointCount = PlanetCount + 3;
inline constexpr int kNode = PlanetCount;
inline constexpr int kAscendant = PlanetCount + 1;
inline constexpr int kMidheaven = PlanetCount + 2;
inline constexpr int kAngleCount = 3;  // the three points after the planets
inline constexpr int kHouseCount = 12;
inline constexpr int kSectorCount = 36;

// Names of the three points, as exports and conditions show them.
inline constexpr std::array<std::string_view, kAngleCount> AngleNameTable = {"Node", "Ascendant",
                                                                             "Midheaven"};
// Their chart labels, as the planets' are in PlanetAbbrevTable.
inline constexpr std::array<std::string_view, kAngleCount> AngleAbbrevTable = {
    "Nort:", "Asce:", "Midh:"};

// The name of point p of kPointCount.
inline constexpr std::string_view PointName(int p) {
  return p < PlanetCount ? PlanetNameTable[static_cast<std::size_t>(p)]
                         : AngleNameTable[static_cast<std::size_t>(p - PlanetCount)];
}

// Room for a place of kPlaceMax bytes and its terminator. A longer place is
// cut (never inside a UTF-8 character) so that the datafile's birth line
// stays short enough for every reader to take in one piece.
inline constexpr std::size_t kPlaceSize = 97;
inline constexpr std::size_t kPlaceMax = kPlaceSize - 1;
// Room for a house system's name and its terminator.
inline constexpr std::size_t kHouseSystemSize = 24;

// The birth line of a listing: "Wed Jul  9, 1986 11:30am (ST Zone 9E) Seoul
// 126:59E 37:34N".
struct BirthData {
  bool Known;          // false: nothing else here is set
  bool Daylight;       // DT rather than ST
  bool LocalMeanTime;  // the zone is LMT; ZoneMinutes is then 0
  std::int32_t Year;   // as printed: negative, or before 1583, as it comes
  std::int8_t Month;   // 1 to 12
  std::int8_t Day;     // 1 to 31
  std::int8_t Hour;    // 0 to 23, the clock's
  std::int8_t Minute;  // 0 to 59
  // The standard zone, minutes east of Greenwich: "5W" is -300, "5:30E" 330;
  // with Daylight the clock runs an hour ahead of it.
  std::int32_t ZoneMinutes;
  std::int32_t LongitudeMinutes;  // arc minutes, east positive
  std::int32_t LatitudeMinutes;   // arc minutes, north positive
  char Place[kPlaceSize];         // always NUL-terminated; may be empty

  friend bool operator==(const BirthData&, const BirthData&) = default;
};

struct ChartDetails {
  BirthData Birth;
  char HouseSystem[kHouseSystemSize];  // "Placidus", "Koch", ...; "" unknown
  PlanetEntry Cusps[kHouseCount];      // SignCode 0: unknown
  // Node, Ascendant, Midheaven: SignCode 0 unknown; only the node can be
  // retrograde.
  PlanetEntry Angles[kAngleCount];
  std::int8_t House[kPointCount];   // 1 to 12, 0 unknown
  std::int8_t Sector[kPointCount];  // 1 to 36, 0 unknown (or the point has none)

  friend bool operator==(const ChartDetails&, const ChartDetails&) = default;
};

// Whether details hold anything at all; a record without them is written as
// it always was.
bool HasAnyDetail(const ChartDetails& details);

}  // namespace skyl::chart

#endif  // SKYL_CHART_CHART_DETAILS_H_
