/*
 * Gathers chart records into counts by planet and sign and by planet and decan. AddRecord raises
 * the counts directly, while Merge sums partial tallies and CountsOf expands a tally into the same
 * counts.
 */
#include "count/counts.h"

namespace skyl::count {

void AddRecord(Counts& counts, const chart::PersonRecord& person) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::int32_t sign = person.Planets[p].SignCode;
    if (!chart::HasPosition(person.Planets[p])) continue;
    ++counts.Observed[p][sign - 1];
    ++counts.Known[p];
    // Unsigned: a negative degree is out of range too, in one comparison.
    const auto degree = static_cast<std::uint32_t>(person.Planets[p].Degree);
    if (degree > 29) continue;
    // Three decans a sign: Taurus (code 2) at 29 degrees gives 1 * 3 + 2 = 5.
    ++counts.DecanObserved[p][(sign - 1) * 3 + degree / 10];
    ++counts.DecanKnown[p];
  }
}

// Adds to what into already holds, so into must start from a Reset tally.
void PositionCounting::Merge(Tally& into, const Tally& part) const {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int d = 0; d < chart::MostLevels; ++d) into.Decans[p][d] += part.Decans[p][d];
    for (int s = 0; s < chart::SignCount; ++s) into.SignsOnly[p][s] += part.SignsOnly[p][s];
  }
}

Counts CountsOf(const PositionTally& tally) {
  Counts counts{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      const std::uint64_t* const decans = &tally.Decans[p][s * 3];
      const std::uint64_t in_decans = decans[0] + decans[1] + decans[2];
      // Each position is in just one of the two arrays, so none counts twice.
      counts.Observed[p][s] = in_decans + tally.SignsOnly[p][s];
      counts.Known[p] += counts.Observed[p][s];
      for (int d = 0; d < 3; ++d) counts.DecanObserved[p][s * 3 + d] = decans[d];
      counts.DecanKnown[p] += in_decans;
    }
  }
  return counts;
}

}  // namespace skyl::count
