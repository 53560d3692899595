// The counts of an aspect count: per pair, the records with both positions
// known, and per pair and aspect those within the orb, gathered one record
// at a time without keeping the records. A tally is filled on one thread;
// tallies filled on several are merged into one, in any order, to the same
// sums.
#ifndef SKYL_ASPECTS_ASPECT_COUNTS_H_
#define SKYL_ASPECTS_ASPECT_COUNTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aspects/aspect_plan.h"
#include "chart/person.h"

namespace skyl::aspects {

// A tally for one plan. A record with every point of the plan's pairs known
// is counted once in FullyKnown rather than in each pair's Known: most
// records are, and one increment is cheaper than one per pair. So is a
// record without details that knows every planet of the pairs, in
// PlanetsKnown and PlanetObserved for the plan's PlanetPairs (kept apart so
// that their loop is as short as the planets' alone), until FoldPlanetsKnown
// adds them to their Known and Observed. PairN and PairObserved read the
// sums.
struct AspectTally {
  std::uint64_t Records = 0;         // records added
  std::uint64_t FullyKnown = 0;      // of them, those with every point of the pairs known
  std::uint64_t PlanetsKnown = 0;    // those without details, every planet of the pairs known
  std::uint32_t KnownPoints = 0;     // bit p: some record added knows point p
  std::vector<std::uint64_t> Known;  // per pair, the other records with both positions known
  // Per pair, one slot per aspect and a last one for the records (with both
  // positions known) in none of them: [pair * (aspects + 1) + slot].
  std::vector<std::uint64_t> Observed;
  // The same slots for the plan's PlanetPairs: [planet pair * (aspects + 1)
  // + slot].
  std::vector<std::uint64_t> PlanetObserved;
};

// An empty tally sized for plan.
AspectTally NewTally(const AspectPlan& plan);

// Counts person and its details (null for none) in a tally sized for plan.
// A point whose sign code is not 1 to 12 has no position, and its pairs do
// not count the record.
void AddRecord(AspectTally& tally, const AspectPlan& plan, const chart::PersonRecord& person,
               const chart::ChartDetails* details = nullptr);

// Adds from's counts to into's; both sized for one plan.
void Merge(AspectTally& into, const AspectTally& from);

// Adds PlanetsKnown and PlanetObserved to the Known and Observed of the
// plan's PlanetPairs, and empties them.
void FoldPlanetsKnown(AspectTally& tally, const AspectPlan& plan);

// Leaves out of a plan made of all pairs, and of the tallies counted with it
// (control may be null), the pairs of a point of the details that no record
// of the tallies knows; the tallies' PlanetsKnown folded in. A plan of
// pairs given by name keeps them all.
void KeepKnownPairs(AspectPlan& plan, AspectTally& group, AspectTally* control);

// n of a pair: the records with both of its positions known, in a tally
// whose PlanetsKnown is folded in (so too for PairObserved).
inline std::uint64_t PairN(const AspectTally& tally, std::size_t pair) {
  return tally.FullyKnown + tally.Known[pair];
}

// The records of a pair within the orb of an aspect.
inline std::uint64_t PairObserved(const AspectTally& tally, const AspectPlan& plan,
                                  std::size_t pair, std::size_t aspect) {
  return tally.Observed[pair * (plan.Aspects.size() + 1) + aspect];
}

}  // namespace skyl::aspects

#endif  // SKYL_ASPECTS_ASPECT_COUNTS_H_
