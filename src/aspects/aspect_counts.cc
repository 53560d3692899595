/*
 * Counts records into a tally by table lookup: AddRecord works out each known longitude once, then
 * takes every pair's separation to plan.Hits, which names the slot to increment. NewTally has to
 * size the tally from the same plan first, since the slots are walked by stride without a bounds
 * check. Merge adds up tallies sized alike.
 */
#include "aspects/aspect_counts.h"

namespace skyl::aspects {

namespace {

// The aspects beyond the first that hold at a separation.
void AddMore(std::uint64_t* observed, const AspectPlan& plan, int separation) {
  const auto s = static_cast<std::size_t>(separation);
  // MoreBegin holds where each separation's run in More starts, so the next entry ends it and an
  // empty run adds nothing.
  for (std::uint32_t k = plan.MoreBegin[s]; k < plan.MoreBegin[s + 1]; ++k)
    ++observed[plan.More[k]];
}

}  // namespace

AspectTally NewTally(const AspectPlan& plan) {
  AspectTally tally;
  tally.Known.assign(plan.Pairs.size(), 0);
  tally.Observed.assign(plan.Pairs.size() * (plan.Aspects.size() + 1), 0);
  return tally;
}

void AddRecord(AspectTally& tally, const AspectPlan& plan, const chart::PersonRecord& person) {
  ++tally.Records;
  int longitude[chart::PlanetCount];
  std::uint32_t known = 0;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (chart::HasPosition(entry)) {
      longitude[p] = Longitude(entry);
      known |= 1u << p;
    } else {
      // A placeholder: both loops below read only the longitudes of known points.
      longitude[p] = 0;
    }
  }
  const std::size_t stride = plan.Aspects.size() + 1;
  const std::uint32_t* hits = plan.Hits.data();
  std::uint64_t* observed = tally.Observed.data();
  const std::size_t pairs = plan.Pairs.size();
  const PointPair* pair = plan.Pairs.data();
  // The first aspect that holds, or the slot of none, takes one increment
  // without a branch; only a separation within two orbs takes a second look.
  if ((known & plan.Points) == plan.Points) {
    ++tally.FullyKnown;
    for (std::size_t i = 0; i < pairs; ++i, observed += stride) {
      const int separation = Separation(longitude[pair[i].A], longitude[pair[i].B]);
      const std::uint32_t hit = hits[separation];
      // Where no aspect holds, the slot is the last of the stride.
      ++observed[hit & kSlotMask];
      if ((hit & kMoreHits) != 0) AddMore(observed, plan, separation);
    }
    return;
  }
  // The slots advance in the loop header, so a skipped pair still moves observed on to the next
  // pair's.
  for (std::size_t i = 0; i < pairs; ++i, observed += stride) {
    const std::uint32_t both = (1u << pair[i].A) | (1u << pair[i].B);
    if ((known & both) != both) continue;
    ++tally.Known[i];
    const int separation = Separation(longitude[pair[i].A], longitude[pair[i].B]);
    const std::uint32_t hit = hits[separation];
    ++observed[hit & kSlotMask];
    if ((hit & kMoreHits) != 0) AddMore(observed, plan, separation);
  }
}

void Merge(AspectTally& into, const AspectTally& from) {
  into.Records += from.Records;
  into.FullyKnown += from.FullyKnown;
  // The lengths are those of into, so from must be at least as long.
  for (std::size_t i = 0; i < into.Known.size(); ++i) into.Known[i] += from.Known[i];
  for (std::size_t i = 0; i < into.Observed.size(); ++i) into.Observed[i] += from.Observed[i];
}

}  // namespace skyl::aspects
