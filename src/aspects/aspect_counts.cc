/*
 * Counts records into a flat table of slots, one row per pair, by looking each separation up in
 * the plan's Hits. AddRecord chooses one of three paths by which points a record knows: all of the
 * plan's, all its planets but no details, or a test pair by pair. The first two spare the
 * increment of each pair's Known, so a pair's n is a sum over several counters. Tallies of one
 * plan go through Merge, and FoldPlanetsKnown has to run before a pair's sums are read.
 * KeepKnownPairs folds first and then shortens plan and tallies together, so a tally it has not
 * been given no longer fits that plan.
 */
#include "aspects/aspect_counts.h"

namespace skyl::aspects {

namespace {

// The aspects beyond the first that hold at a separation.
void AddMore(std::uint64_t* observed, const AspectPlan& plan, int separation) {
  // The indexes into More for separation s run from MoreBegin[s] up to, not including, MoreBegin[s
  // + 1], so MoreBegin needs an entry after the last separation. observed points at the first slot
  // of one pair, not of the whole tally.
  const auto s = static_cast<std::size_t>(separation);
  for (std::uint32_t k = plan.MoreBegin[s]; k < plan.MoreBegin[s + 1]; ++k)
    ++observed[plan.More[k]];
}

}  // namespace

AspectTally NewTally(const AspectPlan& plan) {
  AspectTally tally;
  tally.Known.assign(plan.Pairs.size(), 0);
  tally.Observed.assign(plan.Pairs.size() * (plan.Aspects.size() + 1), 0);
  tally.PlanetObserved.assign(plan.PlanetPairs.size() * (plan.Aspects.size() + 1), 0);
  return tally;
}

void AddRecord(AspectTally& tally, const AspectPlan& plan, const chart::PersonRecord& person,
               const chart::ChartDetails* details) {
  ++tally.Records;
  int longitude[chart::kPointCount];
  // Bit p stands for point p, the same numbering as in plan.Points and KnownPoints.
  std::uint32_t known = 0;
  const int points = details != nullptr ? chart::kPointCount : chart::PlanetCount;
  for (int p = 0; p < points; ++p) {
    const chart::PlanetEntry& entry = chart::PointEntry(person, details, p);
    if (chart::HasPosition(entry)) {
      longitude[p] = Longitude(entry);
      known |= 1u << p;
    } else {
      // Only a filler: the bit left unset in known keeps the pairs of this point from being
      // counted.
      longitude[p] = 0;
    }
  }
  for (int p = points; p < chart::kPointCount; ++p) longitude[p] = 0;
  // Must come before the paths part, as two of them return early and KeepKnownPairs relies on
  // every record's points being here.
  tally.KnownPoints |= known;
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
      ++observed[hit & kSlotMask];
      if ((hit & kMoreHits) != 0) AddMore(observed, plan, separation);
    }
    return;
  }
  // Without details, the pairs of two planets alone, as above.
  const std::uint32_t planets = plan.Points & chart::kPlanetPoints;
  // A record with details goes on to the loop over all pairs even when it lacks just one point,
  // since its details may still know others.
  if (details == nullptr && !plan.PlanetPairs.empty() && (known & planets) == planets) {
    ++tally.PlanetsKnown;
    std::uint64_t* cells = tally.PlanetObserved.data();
    for (const PointPair& planet_pair : plan.PlanetPairPoints) {
      const int separation = Separation(longitude[planet_pair.A], longitude[planet_pair.B]);
      const std::uint32_t hit = hits[separation];
      ++cells[hit & kSlotMask];
      if ((hit & kMoreHits) != 0) AddMore(cells, plan, separation);
      // The cells follow PlanetPairPoints in step, and FoldPlanetsKnown reads row k as pair
      // PlanetPairs[k], so both lists must have the same order.
      cells += stride;
    }
    return;
  }
  for (std::size_t i = 0; i < pairs; ++i, observed += stride) {
    const std::uint32_t both = (1u << pair[i].A) | (1u << pair[i].B);
    // The loop header still moves observed on by a row, so a skipped pair leaves the next one
    // aligned.
    if ((known & both) != both) continue;
    ++tally.Known[i];
    const int separation = Separation(longitude[pair[i].A], longitude[pair[i].B]);
    const std::uint32_t hit = hits[separation];
    // With the Sun at 358 and the Moon at 4 degrees the separation is 6: a conjunction with orb 8
    // takes this increment, and a later aspect of 10 degrees with orb 5 gets its own from AddMore.
    ++observed[hit & kSlotMask];
    if ((hit & kMoreHits) != 0) AddMore(observed, plan, separation);
  }
}

void Merge(AspectTally& into, const AspectTally& from) {
  into.Records += from.Records;
  into.FullyKnown += from.FullyKnown;
  into.PlanetsKnown += from.PlanetsKnown;
  for (std::size_t i = 0; i < into.PlanetObserved.size(); ++i) {
    into.PlanetObserved[i] += from.PlanetObserved[i];
  }
  into.KnownPoints |= from.KnownPoints;
  for (std::size_t i = 0; i < into.Known.size(); ++i) into.Known[i] += from.Known[i];
  for (std::size_t i = 0; i < into.Observed.size(); ++i) into.Observed[i] += from.Observed[i];
}

void FoldPlanetsKnown(AspectTally& tally, const AspectPlan& plan) {
  // PlanetObserved gains counts only along with PlanetsKnown, so zero here means there is nothing
  // to add, and a second call changes nothing.
  if (tally.PlanetsKnown == 0) return;
  const std::size_t stride = plan.Aspects.size() + 1;
  for (std::size_t k = 0; k < plan.PlanetPairs.size(); ++k) {
    const std::size_t i = plan.PlanetPairs[k];
    tally.Known[i] += tally.PlanetsKnown;
    for (std::size_t s = 0; s < stride; ++s) {
      tally.Observed[i * stride + s] += tally.PlanetObserved[k * stride + s];
      tally.PlanetObserved[k * stride + s] = 0;
    }
  }
  tally.PlanetsKnown = 0;
}

void KeepKnownPairs(AspectPlan& plan, AspectTally& group, AspectTally* control) {
  // Folding has to precede any change of the plan, because PlanetPairs holds indexes into the
  // pairs as they stand now.
  FoldPlanetsKnown(group, plan);
  if (control != nullptr) FoldPlanetsKnown(*control, plan);
  if (!plan.All) return;
  // The planets are kept whether known or not, so only a pair with another point can go.
  const std::uint32_t kept =
      chart::kPlanetPoints | group.KnownPoints | (control != nullptr ? control->KnownPoints : 0);
  const std::size_t stride = plan.Aspects.size() + 1;
  // Pairs move down in place; to is never beyond from, so no row is overwritten before it has been
  // read.
  std::size_t to = 0;
  for (std::size_t from = 0; from < plan.Pairs.size(); ++from) {
    const PointPair pair = plan.Pairs[from];
    if ((kept >> pair.A & 1) == 0 || (kept >> pair.B & 1) == 0) continue;
    plan.Pairs[to] = pair;
    for (AspectTally* tally : {&group, control}) {
      if (tally == nullptr) continue;
      tally->Known[to] = tally->Known[from];
      for (std::size_t s = 0; s < stride; ++s) {
        tally->Observed[to * stride + s] = tally->Observed[from * stride + s];
      }
    }
    ++to;
  }
  plan.Pairs.resize(to);
  // Runs on the shortened Pairs, and before PlanetObserved is sized by PlanetPairs below.
  PreparePlan(plan);
  for (AspectTally* tally : {&group, control}) {
    if (tally == nullptr) continue;
    tally->Known.resize(to);
    tally->Observed.resize(to * stride);
    tally->PlanetObserved.assign(plan.PlanetPairs.size() * stride, 0);
  }
}

}  // namespace skyl::aspects
