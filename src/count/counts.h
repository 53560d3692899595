// Planets-in-signs counts of a group of records: how many records have each
// point in each sign, decan, house and Gauquelin sector, and how many have a
// known position, house and sector of each point, gathered batch by batch
// without keeping the records. The points are the 19 planets and the three
// of the details (chart/points.h). Duplicates (same name, same 19 entries)
// are told by digests of the records. A counter's steps run on any thread,
// beside each other; the rest of it on one.
#ifndef SKYL_COUNT_COUNTS_H_
#define SKYL_COUNT_COUNTS_H_

#include <cstddef>
#include <cstdint>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "chart/points.h"
#include "chart/sign_groups.h"
#include "count/tally_counter.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "query/record_steps.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::count {

using chart::kPointCount;

struct Counts {
  std::uint64_t Observed[kPointCount][chart::SignCount];  // [point][SignCode - 1]
  std::uint64_t Known[kPointCount];                       // records with sign code 1 to 12
  // The same by decan, [point][chart::LevelOf(kDecan, entry)]: a position
  // whose degree is outside 0 to 29 is known for its sign but not its decan.
  std::uint64_t DecanObserved[kPointCount][chart::MostLevels];
  std::uint64_t DecanKnown[kPointCount];
  // By house, [point][house - 1], and by Gauquelin sector, [point][sector -
  // 1], among the records that know the point's house or sector.
  std::uint64_t HouseObserved[kPointCount][chart::kHouseCount];
  std::uint64_t HouseKnown[kPointCount];
  std::uint64_t SectorObserved[kPointCount][chart::kSectorCount];
  std::uint64_t SectorKnown[kPointCount];
  // The records counted that know no point's house, and no point's sector.
  std::uint64_t WithoutHouses;
  std::uint64_t WithoutSectors;
};

// Counts person's known positions, houses and sectors; details may be null.
// An entry whose sign code is not 1 to 12 has no position and is not counted,
// as the report lists it under no sign. The other groupings of the signs
// follow from the sign counts, the decans from their own.
void AddRecord(Counts& counts, const chart::PersonRecord& person,
               const chart::ChartDetails* details = nullptr);

// The known positions of a group's records, each once: by its decan, or
// where its degree is out of range by its sign alone; and the known houses
// and sectors. The counts follow from it (CountsOf).
struct PositionTally {
  std::uint64_t Decans[kPointCount][chart::MostLevels];
  std::uint64_t SignsOnly[kPointCount][chart::SignCount];
  std::uint64_t Houses[kPointCount][chart::kHouseCount];
  std::uint64_t Sectors[kPointCount][chart::kSectorCount];
  std::uint64_t WithoutHouses;
  std::uint64_t WithoutSectors;
};

// How count counts one record: one increment a known position, where
// AddRecord makes four, since it runs for every planet of every record. A
// record without details costs no more than the planets.
class PositionCounting {
 public:
  using Tally = PositionTally;
  void Reset(Tally& tally) const { tally = Tally{}; }
  void Add(Tally& tally, const chart::PersonRecord& person,
           const chart::ChartDetails* details) const {
    for (int p = 0; p < chart::PlanetCount; ++p) AddPosition(tally, p, person.Planets[p]);
    if (details == nullptr) {
      ++tally.WithoutHouses;
      ++tally.WithoutSectors;
      return;
    }
    AddDetails(tally, *details);
  }
  void Merge(Tally& into, const Tally& part) const;

 private:
  static void AddPosition(Tally& tally, int p, const chart::PlanetEntry& entry) {
    if (!chart::HasPosition(entry)) return;
    // Unsigned: a negative degree is out of range too, in one comparison.
    const auto degree = static_cast<std::uint32_t>(entry.Degree);
    if (degree > 29) {
      ++tally.SignsOnly[p][entry.SignCode - 1];
    } else {
      ++tally.Decans[p][(entry.SignCode - 1) * 3 + degree / 10];
    }
  }
  static void AddDetails(Tally& tally, const chart::ChartDetails& details);
};

Counts CountsOf(const PositionTally& tally);

// A group's planets-in-signs counts, as TallyCounter counts any tally.
class GroupCounter : public TallyCounter<PositionCounting> {
 public:
  GroupCounter(bool leave_out_duplicates, const datafile::SharedDigestSet* other,
               const work::Tuning& tune = {}, bool leave_out_other = false)
      : TallyCounter(PositionCounting{}, leave_out_duplicates, other, tune, leave_out_other) {}

  Counts counts() const { return CountsOf(counted()); }
};

}  // namespace skyl::count

#endif  // SKYL_COUNT_COUNTS_H_
