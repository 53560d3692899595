// Planets-in-signs counts of a group of records: how many records have each
// planet in each sign, and how many have a known position of each planet,
// gathered batch by batch without keeping the records. Duplicates (same
// name, same 19 entries) are told by digests of the records. A counter's steps run
// on any thread, beside each other; the rest of it on one.
#ifndef SKYL_COUNT_COUNTS_H_
#define SKYL_COUNT_COUNTS_H_

#include <cstddef>
#include <cstdint>

#include "chart/person.h"
#include "chart/sign_groups.h"
#include "count/tally_counter.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "datafile/record_steps.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::count {

struct Counts {
  std::uint64_t Observed[chart::PlanetCount][chart::SignCount];  // [planet][SignCode - 1]
  std::uint64_t Known[chart::PlanetCount];                       // records with sign code 1 to 12
  // The same by decan, [planet][chart::LevelOf(kDecan, entry)]: a position
  // whose degree is outside 0 to 29 is known for its sign but not its decan.
  std::uint64_t DecanObserved[chart::PlanetCount][chart::MostLevels];
  std::uint64_t DecanKnown[chart::PlanetCount];
};

// Counts person's known positions. An entry whose sign code is not 1 to 12
// has no position and is not counted, as the report lists it under no sign.
// The other groupings of the signs follow from the sign counts, the decans
// from their own.
void AddRecord(Counts& counts, const chart::PersonRecord& person);

// The known positions of a group's records, each once: by its decan, or
// where its degree is out of range by its sign alone. The counts follow
// from it (CountsOf).
struct PositionTally {
  std::uint64_t Decans[chart::PlanetCount][chart::MostLevels];
  std::uint64_t SignsOnly[chart::PlanetCount][chart::SignCount];
};

// How count counts one record: one increment a known position, where
// AddRecord makes four, since it runs for every planet of every record.
class PositionCounting {
 public:
  using Tally = PositionTally;
  void Reset(Tally& tally) const { tally = Tally{}; }
  void Add(Tally& tally, const chart::PersonRecord& person) const {
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const chart::PlanetEntry& entry = person.Planets[p];
      if (!chart::HasPosition(entry)) continue;
      // Unsigned: a negative degree is out of range too, in one comparison.
      const auto degree = static_cast<std::uint32_t>(entry.Degree);
      if (degree > 29) {
        ++tally.SignsOnly[p][entry.SignCode - 1];
      } else {
        ++tally.Decans[p][(entry.SignCode - 1) * 3 + degree / 10];
      }
    }
  }
  void Merge(Tally& into, const Tally& part) const;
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
