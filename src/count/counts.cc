/*
 * Counts where the points of records stand, in two ways that must agree. AddRecord raises the
 * final Counts directly; PositionCounting fills the leaner PositionTally, whose parts Merge adds
 * up and CountsOf turns into Counts. Both number the points alike, the planets first and the
 * angles of the details after them. A change to what counts as known has to be made on both paths.
 */
#include "count/counts.h"

namespace skyl::count {

void AddRecord(Counts& counts, const chart::PersonRecord& person,
               const chart::ChartDetails* details) {
  bool any_house = false;
  bool any_sector = false;
  for (int p = 0; p < kPointCount; ++p) {
    const chart::PlanetEntry& entry = chart::PointEntry(person, details, p);
    if (chart::HasPosition(entry)) {
      const std::int32_t sign = entry.SignCode;
      ++counts.Observed[p][sign - 1];
      ++counts.Known[p];
      // Unsigned: a negative degree is out of range too, in one comparison.
      const auto degree = static_cast<std::uint32_t>(entry.Degree);
      if (degree <= 29) {
        // Three decans of ten degrees to a sign: 25 degrees of sign 2 gives (2 - 1) * 3 + 25 / 10
        // = 5, the sixth decan.
        ++counts.DecanObserved[p][(sign - 1) * 3 + degree / 10];
        ++counts.DecanKnown[p];
      }
    }
    if (const int house = chart::PointHouse(details, p); house != 0) {
      ++counts.HouseObserved[p][house - 1];
      ++counts.HouseKnown[p];
      any_house = true;
    }
    if (const int sector = chart::PointSector(details, p); sector != 0) {
      ++counts.SectorObserved[p][sector - 1];
      ++counts.SectorKnown[p];
      any_sector = true;
    }
  }
  // This counts records, not points: a single known house keeps the record out.
  if (!any_house) ++counts.WithoutHouses;
  if (!any_sector) ++counts.WithoutSectors;
}

void PositionCounting::AddDetails(Tally& tally, const chart::ChartDetails& details) {
  for (int a = 0; a < chart::kAngleCount; ++a) {
    AddPosition(tally, chart::PlanetCount + a, details.Angles[a]);
  }
  bool any_house = false;
  bool any_sector = false;
  for (int p = 0; p < kPointCount; ++p) {
    // Unsigned: 0 (unknown) and a damaged negative number fail alike.
    const auto house = static_cast<std::uint32_t>(details.House[p] - 1);
    // House 1 becomes index 0 and passes; 0 becomes 4294967295 and fails, so this one test guards
    // the array write.
    if (house < chart::kHouseCount) {
      ++tally.Houses[p][house];
      any_house = true;
    }
    const auto sector = static_cast<std::uint32_t>(details.Sector[p] - 1);
    if (sector < chart::kSectorCount) {
      ++tally.Sectors[p][sector];
      any_sector = true;
    }
  }
  if (!any_house) ++tally.WithoutHouses;
  if (!any_sector) ++tally.WithoutSectors;
}

// Plain sums, so parts may be merged in whatever order they finish, but each just once. A field
// added to PositionTally must be added here too, or merged counts lose it.
void PositionCounting::Merge(Tally& into, const Tally& part) const {
  for (int p = 0; p < kPointCount; ++p) {
    for (int d = 0; d < chart::MostLevels; ++d) into.Decans[p][d] += part.Decans[p][d];
    for (int s = 0; s < chart::SignCount; ++s) into.SignsOnly[p][s] += part.SignsOnly[p][s];
    for (int h = 0; h < chart::kHouseCount; ++h) into.Houses[p][h] += part.Houses[p][h];
    for (int s = 0; s < chart::kSectorCount; ++s) into.Sectors[p][s] += part.Sectors[p][s];
  }
  into.WithoutHouses += part.WithoutHouses;
  into.WithoutSectors += part.WithoutSectors;
}

Counts CountsOf(const PositionTally& tally) {
  // The zeroing matters, as the Known totals below are built up with +=.
  Counts counts{};
  counts.WithoutHouses = tally.WithoutHouses;
  counts.WithoutSectors = tally.WithoutSectors;
  for (int p = 0; p < kPointCount; ++p) {
    for (int h = 0; h < chart::kHouseCount; ++h) {
      counts.HouseObserved[p][h] = tally.Houses[p][h];
      counts.HouseKnown[p] += tally.Houses[p][h];
    }
    for (int s = 0; s < chart::kSectorCount; ++s) {
      counts.SectorObserved[p][s] = tally.Sectors[p][s];
      counts.SectorKnown[p] += tally.Sectors[p][s];
    }
    for (int s = 0; s < chart::SignCount; ++s) {
      const std::uint64_t* const decans = &tally.Decans[p][s * 3];
      const std::uint64_t in_decans = decans[0] + decans[1] + decans[2];
      // Decans of 2, 0 and 1 with a SignsOnly of 1 give 4 observed in the sign but add 3 to
      // DecanKnown: a position with its degree out of range has a sign and no decan.
      counts.Observed[p][s] = in_decans + tally.SignsOnly[p][s];
      counts.Known[p] += counts.Observed[p][s];
      for (int d = 0; d < 3; ++d) counts.DecanObserved[p][s * 3 + d] = decans[d];
      counts.DecanKnown[p] += in_decans;
    }
  }
  return counts;
}

}  // namespace skyl::count
