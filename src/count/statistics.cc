#include "count/statistics.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <span>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

namespace skyl::count {

namespace {

using chart::PlanetCount;
using chart::SignCount;

// Results at the edges of the distributions come back as values (0, or
// what the series reached), never as exceptions.
using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

// The levels' cells of a planet.
std::span<CellResult> CellsOf(PlanetResult& planet, int levels) {
  return std::span(planet.Cells, static_cast<std::size_t>(levels));
}

// A planet's counts, with every other value none; so too the cells past the
// levels, which hold no count.
PlanetResult CountsOnly(const LevelCounts& group, const LevelCounts* control, int p) {
  PlanetResult planet{};
  planet.N = group.Known[p];
  planet.ControlN = control != nullptr ? control->Known[p] : 0;
  planet.Test = PlanetTest::kTested;
  planet.Chi2 = planet.P = planet.PHolm = kNone;
  planet.Low = LowExpected::kNotTested;
  for (int l = 0; l < chart::MostLevels; ++l) {
    CellResult& cell = planet.Cells[l];
    cell.Observed = group.Observed[p][l];
    cell.ControlObserved = control != nullptr ? control->Observed[p][l] : 0;
    cell.Percent = cell.Expected = cell.Ratio = cell.Z = cell.P = cell.PBonferroni = kNone;
  }
  return planet;
}

// Each level of a grouping covers the same share of the zodiac (3 of the 12
// signs for an element, a third of a sign for a decan): 1/k.
void AgainstUniform(PlanetResult& planet, int levels) {
  const double share = 1.0 / levels;
  const double n = static_cast<double>(planet.N);
  const double expected = n / levels;
  const double spread = std::sqrt(n * share * (1 - share));
  double chi2 = 0;
  for (CellResult& cell : CellsOf(planet, levels)) {
    const double observed = static_cast<double>(cell.Observed);
    cell.Expected = expected;
    cell.Ratio = observed / expected;
    cell.Z = (observed - expected) / spread;
    chi2 += (observed - expected) * (observed - expected) / expected;
  }
  planet.Chi2 = chi2;
  planet.Df = levels - 1;
  planet.Low = expected < 5 ? LowExpected::kYes : LowExpected::kNo;
}

void AgainstControl(PlanetResult& planet, int levels) {
  if (planet.ControlN == 0) {
    planet.Test = PlanetTest::kNoControlPositions;
    return;
  }
  const double n = static_cast<double>(planet.N);
  const double control_n = static_cast<double>(planet.ControlN);
  const double total = n + control_n;
  double chi2 = 0;
  int signs = 0;
  bool low = false;
  for (CellResult& cell : CellsOf(planet, levels)) {
    const double observed = static_cast<double>(cell.Observed);
    const double control = static_cast<double>(cell.ControlObserved);
    cell.Expected = n * control / control_n;
    if (cell.Expected > 0) cell.Ratio = observed / cell.Expected;
    // Two proportions, with the pooled one in the standard error.
    const double pooled = (observed + control) / total;
    if (pooled > 0 && pooled < 1) {
      const double spread = std::sqrt(pooled * (1 - pooled) * (1 / n + 1 / control_n));
      cell.Z = (observed / n - control / control_n) / spread;
    }
    // The 2 x k table of homogeneity over the levels that hold a position.
    if (observed + control == 0) continue;
    ++signs;
    const double group_expected = n * (observed + control) / total;
    const double control_expected = control_n * (observed + control) / total;
    chi2 += (observed - group_expected) * (observed - group_expected) / group_expected;
    chi2 += (control - control_expected) * (control - control_expected) / control_expected;
    low = low || group_expected < 5 || control_expected < 5;
  }
  if (signs < 2) {
    planet.Test = PlanetTest::kTooFewSigns;
    return;
  }
  planet.Chi2 = chi2;
  planet.Df = signs - 1;
  planet.Low = low ? LowExpected::kYes : LowExpected::kNo;
}

}  // namespace

double ChiSquareUpperTail(double chi2, int df) {
  const boost::math::chi_squared_distribution<double, Policy> distribution(df);
  return boost::math::cdf(boost::math::complement(distribution, chi2));
}

double NormalTwoSided(double z) {
  const boost::math::normal_distribution<double, Policy> distribution;
  return 2 * boost::math::cdf(boost::math::complement(distribution, std::fabs(z)));
}

LevelCounts CountsBy(const Counts& counts, chart::Grouping by) {
  LevelCounts levels{};
  levels.Levels = chart::LevelCount(by);
  for (int p = 0; p < PlanetCount; ++p) {
    if (by == chart::Grouping::kDecan) {
      for (int d = 0; d < levels.Levels; ++d) levels.Observed[p][d] = counts.DecanObserved[p][d];
      levels.Known[p] = counts.DecanKnown[p];
      continue;
    }
    for (int s = 0; s < SignCount; ++s) {
      const chart::PlanetEntry entry{s + 1, 0, 0, 0};
      levels.Observed[p][chart::LevelOf(by, entry)] += counts.Observed[p][s];
    }
    levels.Known[p] = counts.Known[p];
  }
  return levels;
}

CountResult Analyze(const Counts& group_counts, const Counts* control_counts, chart::Grouping by) {
  const LevelCounts group = CountsBy(group_counts, by);
  LevelCounts control_levels{};
  if (control_counts != nullptr) control_levels = CountsBy(*control_counts, by);
  const LevelCounts* control = control_counts != nullptr ? &control_levels : nullptr;
  const int levels = group.Levels;
  CountResult result{};
  result.By = by;
  result.Levels = levels;
  result.Base = control != nullptr ? Baseline::kControl : Baseline::kUniform;
  for (int p = 0; p < PlanetCount; ++p) {
    PlanetResult& planet = result.Planets[p];
    planet = CountsOnly(group, control, p);
    if (planet.N == 0) {
      planet.Test = PlanetTest::kNoPositions;
      continue;
    }
    for (CellResult& cell : CellsOf(planet, levels)) {
      cell.Percent = 100.0 * static_cast<double>(cell.Observed) / static_cast<double>(planet.N);
    }
    if (control == nullptr) {
      AgainstUniform(planet, levels);
    } else {
      AgainstControl(planet, levels);
    }
    for (CellResult& cell : CellsOf(planet, levels)) {
      if (IsNone(cell.Z)) continue;
      cell.P = NormalTwoSided(cell.Z);
      ++result.TestedCells;
    }
    if (planet.Test == PlanetTest::kTested) {
      planet.P = ChiSquareUpperTail(planet.Chi2, planet.Df);
      ++result.TestedPlanets;
    }
  }

  // Bonferroni over every cell whose z is defined, across all planets.
  const double cells = result.TestedCells;
  for (PlanetResult& planet : result.Planets) {
    for (CellResult& cell : CellsOf(planet, levels)) {
      if (IsNone(cell.P)) continue;
      cell.PBonferroni = std::min(1.0, cell.P * cells);
      cell.Significant = cell.PBonferroni < kAlpha;
    }
  }

  // Holm's step-down over the tested planets, smallest p first.
  std::array<int, PlanetCount> order{};
  int tested = 0;
  for (int p = 0; p < PlanetCount; ++p) {
    if (result.Planets[p].Test == PlanetTest::kTested) order[tested++] = p;
  }
  std::stable_sort(order.begin(), order.begin() + tested,
                   [&](int a, int b) { return result.Planets[a].P < result.Planets[b].P; });
  double running = 0;
  for (int rank = 0; rank < tested; ++rank) {
    PlanetResult& planet = result.Planets[order[rank]];
    running = std::max(running, std::min(1.0, planet.P * (tested - rank)));
    planet.PHolm = running;
    planet.Significant = planet.PHolm < kAlpha;
  }
  return result;
}

}  // namespace skyl::count
