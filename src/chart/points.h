// The 22 points that the analyses name: the 19 planets and points of the
// person record, then the North Node, the Ascendant and the Midheaven of a
// listing's details. A point's position, house and Gauquelin sector as a
// record and its details (or none) give them.
#ifndef SKYL_CHART_POINTS_H_
#define SKYL_CHART_POINTS_H_

#include <cstddef>
#include <cstdint>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "chart/sign_groups.h"

namespace skyl::chart {

// Bit p of a set of points is point p.
using PointSet = std::uint32_t;
inline constexpr PointSet kPlanetPoints = (PointSet{1} << PlanetCount) - 1;
inline constexpr PointSet kAllPoints = (PointSet{1} << kPointCount) - 1;
// The points after the planets: the Node, the Ascendant, the Midheaven.
inline constexpr PointSet kAnglePoints = kAllPoints & ~kPlanetPoints;

// An entry that holds no position, for a point of a record without details.
inline constexpr PlanetEntry kNoEntry = {0, 0, 0, 0};

// Point p's position: the record's for a planet, the details' for the three
// after them (none without details).
inline const PlanetEntry& PointEntry(const PersonRecord& person, const ChartDetails* details,
                                     int p) {
  if (p < PlanetCount) return person.Planets[p];
  return details != nullptr ? details->Angles[p - PlanetCount] : kNoEntry;
}

// Point p's house, 1 to 12, or 0 when it is not known (no details, or a
// damaged number).
inline int PointHouse(const ChartDetails* details, int p) {
  if (details == nullptr) return 0;
  const int house = details->House[p];
  return house >= 1 && house <= kHouseCount ? house : 0;
}

// Point p's Gauquelin sector, 1 to 36, or 0 when it is not known.
inline int PointSector(const ChartDetails* details, int p) {
  if (details == nullptr) return 0;
  const int sector = details->Sector[p];
  return sector >= 1 && sector <= kSectorCount ? sector : 0;
}

// Point p's level in a grouping of any scale (key_sectors the set of
// kKeySectors), or -1 where the record does not know it.
inline int PointLevelOf(Grouping grouping, SectorSet key_sectors, const PersonRecord& person,
                        const ChartDetails* details, int p) {
  switch (ScaleOf(grouping)) {
    case GroupingScale::kSigns:
      return LevelOf(grouping, PointEntry(person, details, p));
    case GroupingScale::kHouses:
      return HouseLevelOf(grouping, PointHouse(details, p));
    case GroupingScale::kSectors:
      return SectorLevelOf(grouping, PointSector(details, p), key_sectors);
  }
  return -1;
}

}  // namespace skyl::chart

#endif  // SKYL_CHART_POINTS_H_
