#include "count/statistics.h"

#include <algorithm>
#include <array>
#include <exception>
#include <future>
#include <numeric>
#include <span>
#include <stdexcept>
#include <vector>

#include "count/simulation.h"
#include "stats/cell_tests.h"
#include "stats/corrections.h"
#include "stats/distributions.h"
#include "stats/intervals.h"
#include "work/work_queue.h"

namespace skyl::count {

namespace {

using chart::kPointCount;
using chart::PlanetCount;
using chart::SignCount;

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
  planet.CohenW = planet.CramerV = planet.PMonteCarlo = planet.PMonteCarloHolm = kNone;
  planet.Low = LowExpected::kNotTested;
  for (int l = 0; l < chart::MostLevels; ++l) {
    CellResult& cell = planet.Cells[l];
    static_cast<stats::CellStatistics&>(cell) = stats::NoStatistics();
    cell.Observed = group.Observed[p][l];
    cell.ControlObserved = control != nullptr ? control->Observed[p][l] : 0;
  }
  return planet;
}

// The percent and its Wilson interval.
void Percents(PlanetResult& planet, int levels, double z) {
  for (CellResult& cell : CellsOf(planet, levels)) {
    stats::SetPercent(cell, cell.Observed, planet.N, z);
  }
}

// A level's share of the uniform baseline: each level of a grouping of the
// signs covers the same share of the zodiac (3 of the 12 signs for an
// element, a third of a sign for a decan), 1/k; each house 1/12 and each
// sector 1/36 of the day, so that a level of the sectors has its span of
// them (6/36 for Gauquelin's key sectors, 30/36 for the others).
double UniformShare(const CountResult& result, int level) {
  if (result.By != chart::Grouping::kKeySectors) return 1.0 / result.Levels;
  return chart::LevelSpan(result.By, level, result.KeySectors) / 36.0;
}

// N times that share, as N / k where the shares are equal.
double UniformExpected(double n, const CountResult& result, int level) {
  if (result.By != chart::Grouping::kKeySectors) return n / result.Levels;
  return n * chart::LevelSpan(result.By, level, result.KeySectors) / 36.0;
}

void AgainstUniform(PlanetResult& planet, const CountResult& result, double z) {
  const int levels = result.Levels;
  const double n = static_cast<double>(planet.N);
  double chi2 = 0;
  bool low = false;
  for (int level = 0; level < levels; ++level) {
    CellResult& cell = planet.Cells[level];
    const double share = UniformShare(result, level);
    const double expected = UniformExpected(n, result, level);
    stats::SetRatioOverShare(cell, cell.Observed, planet.N, expected, share, z);
    stats::SetShareTest(cell, cell.Observed, planet.N, expected, share, 1 - share);
    const double observed = static_cast<double>(cell.Observed);
    chi2 += (observed - expected) * (observed - expected) / expected;
    low = low || expected < 5;
  }
  planet.Chi2 = chi2;
  planet.Df = levels - 1;
  planet.Low = low ? LowExpected::kYes : LowExpected::kNo;
  planet.CohenW = stats::CohenW(chi2, n);
}

// The planet's given shares; a level of share 0 has expected count 0 and no
// test, and a position there leaves the planet untested.
void AgainstGiven(PlanetResult& planet, int levels, const PlanetProportions& given, double z) {
  if (!given.Listed) {
    planet.Test = PlanetTest::kNotGiven;
    return;
  }
  const double n = static_cast<double>(planet.N);
  int positive = 0;
  bool in_zero = false;
  for (int l = 0; l < levels; ++l) {
    CellResult& cell = planet.Cells[l];
    const double share = given.Share[static_cast<std::size_t>(l)];
    cell.Expected = n * share;
    if (share > 0) {
      ++positive;
      stats::SetRatioOverShare(cell, cell.Observed, planet.N, cell.Expected, share, z);
    } else if (cell.Observed > 0) {
      in_zero = true;
    }
  }
  if (in_zero) {
    planet.Test = PlanetTest::kInZeroLevel;
    return;
  }
  if (positive < 2) {
    planet.Test = PlanetTest::kOneGivenLevel;
    return;
  }
  double chi2 = 0;
  bool low = false;
  for (int l = 0; l < levels; ++l) {
    CellResult& cell = planet.Cells[l];
    const double share = given.Share[static_cast<std::size_t>(l)];
    if (!(share > 0)) continue;
    stats::SetShareTest(cell, cell.Observed, planet.N, cell.Expected, share,
                        given.Rest[static_cast<std::size_t>(l)]);
    const double observed = static_cast<double>(cell.Observed);
    chi2 += (observed - cell.Expected) * (observed - cell.Expected) / cell.Expected;
    low = low || cell.Expected < 5;
  }
  planet.Chi2 = chi2;
  planet.Df = positive - 1;
  planet.Low = low ? LowExpected::kYes : LowExpected::kNo;
  planet.CohenW = stats::CohenW(chi2, n);
}

void AgainstControl(PlanetResult& planet, int levels, double z_level) {
  if (planet.ControlN == 0) {
    planet.Test = PlanetTest::kNoControlPositions;
    return;
  }
  const double n = static_cast<double>(planet.N);
  const double control_n = static_cast<double>(planet.ControlN);
  const double total = n + control_n;
  double chi2 = 0;
  // Cohen's w squared of the group's shares against the control's.
  double w2 = 0;
  int signs = 0;
  bool low = false;
  for (CellResult& cell : CellsOf(planet, levels)) {
    const double observed = static_cast<double>(cell.Observed);
    const double control = static_cast<double>(cell.ControlObserved);
    if (control > 0) w2 += stats::CohenWTerm(observed / n, control / control_n);
    stats::SetControlTest(cell, cell.Observed, planet.N, cell.ControlObserved, planet.ControlN,
                          z_level);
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
  planet.CohenW = std::sqrt(w2);
  planet.CramerV = stats::CramerV(chi2, total);
}

// Runs analyse(p) for every planet: on queue's workers and the caller, or
// on the caller alone without a queue. Returns once every call has ended,
// and then rethrows the first one's exception (std::bad_alloc).
template <class Analyse>
void ForEachPlanet(work::WorkQueue* queue, const Analyse& analyse) {
  if (queue == nullptr || queue->workers() == 0) {
    for (int p = 0; p < kPointCount; ++p) analyse(p);
    return;
  }
  std::vector<std::future<void>> done;
  done.reserve(kPointCount);
  std::exception_ptr failure;
  try {
    for (int p = 0; p < kPointCount; ++p) {
      done.push_back(queue->Submit([&analyse, p] { analyse(p); }));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Every task is waited for, so none outlives what it writes to.
  for (std::future<void>& one : done) {
    queue->Wait(one);
    try {
      one.get();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// The Monte Carlo p of every tested planet's chi-square, each planet's
// simulations on the stream of its index, all of them sharing the workers.
void MonteCarlo(CountResult& result, const GivenProportions* given,
                const AnalysisOptions& options) {
  const int levels = result.Levels;
  struct Table {
    int Planet;
    std::vector<std::uint64_t> Observed;  // the group's counts over the tested levels
    std::vector<std::uint64_t> Control;   // with a control: its counts over the same
    std::vector<double> Probabilities;    // without: the levels' shares
  };
  std::vector<Table> tables;
  for (int p = 0; p < kPointCount; ++p) {
    const PlanetResult& planet = result.Planets[p];
    if (planet.Test != PlanetTest::kTested) continue;
    // Beyond what the samplers take; no run of count comes near it.
    if (planet.N >= kMaxSimulatedCount / 2 || planet.ControlN >= kMaxSimulatedCount / 2) continue;
    Table table;
    table.Planet = p;
    for (int l = 0; l < levels; ++l) {
      const CellResult& cell = planet.Cells[l];
      if (result.Base == Baseline::kControl) {
        table.Observed.push_back(cell.Observed);
        table.Control.push_back(cell.ControlObserved);
        continue;
      }
      const double share = given != nullptr ? given->Planets[p].Share[static_cast<std::size_t>(l)]
                                            : UniformShare(result, l);
      if (!(share > 0)) continue;
      table.Observed.push_back(cell.Observed);
      table.Probabilities.push_back(share);
    }
    tables.push_back(std::move(table));
  }
  std::vector<double> p(tables.size());
  if (result.Base == Baseline::kControl) {
    std::vector<HomogeneityTable> inputs;
    for (const Table& table : tables) {
      inputs.push_back({table.Observed, table.Control, static_cast<std::uint64_t>(table.Planet)});
    }
    MonteCarloHomogeneity(inputs, options.Simulations, options.Seed, options.Queue, p);
  } else {
    std::vector<GoodnessOfFitTable> inputs;
    for (const Table& table : tables) {
      inputs.push_back(
          {table.Observed, table.Probabilities, static_cast<std::uint64_t>(table.Planet)});
    }
    MonteCarloGoodnessOfFit(inputs, options.Simulations, options.Seed, options.Queue, p);
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    result.Planets[tables[i].Planet].PMonteCarlo = p[i];
  }
}

// Holm's correction of the planets' p values that are not none into
// adjusted; the others' stay none.
void Holm(CountResult& result, double PlanetResult::*p_value, double PlanetResult::*adjusted) {
  std::array<double, kPointCount> p{};
  std::array<double, kPointCount> holm{};
  for (int i = 0; i < kPointCount; ++i) p[i] = result.Planets[i].*p_value;
  stats::Holm(p, holm);
  for (int i = 0; i < kPointCount; ++i) result.Planets[i].*adjusted = holm[i];
}

}  // namespace

LevelCounts CountsBy(const Counts& counts, chart::Grouping by, chart::SectorSet key_sectors) {
  LevelCounts levels{};
  levels.Levels = chart::LevelCount(by);
  for (int p = 0; p < kPointCount; ++p) {
    if (chart::ScaleOf(by) == chart::GroupingScale::kHouses) {
      for (int h = 0; h < chart::kHouseCount; ++h) {
        levels.Observed[p][chart::HouseLevelOf(by, h + 1)] += counts.HouseObserved[p][h];
      }
      levels.Known[p] = counts.HouseKnown[p];
      continue;
    }
    if (chart::ScaleOf(by) == chart::GroupingScale::kSectors) {
      for (int s = 0; s < chart::kSectorCount; ++s) {
        levels.Observed[p][chart::SectorLevelOf(by, s + 1, key_sectors)] +=
            counts.SectorObserved[p][s];
      }
      levels.Known[p] = counts.SectorKnown[p];
      continue;
    }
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

CountResult Analyze(const Counts& group_counts, const Counts* control_counts,
                    const AnalysisOptions& options) {
  CountResult result{};
  Analyze(group_counts, control_counts, options, result);
  return result;
}

void Analyze(const Counts& group_counts, const Counts* control_counts,
             const AnalysisOptions& options, CountResult& result) {
  const chart::Grouping by = options.By;
  const GivenProportions* given = options.Given;
  if (!(options.Confidence > 0 && options.Confidence < 1)) {
    throw std::invalid_argument("analysis: the confidence level is not in (0, 1)");
  }
  if (given != nullptr && (given->By != by || control_counts != nullptr)) {
    throw std::invalid_argument("analysis: given proportions of another grouping or a control");
  }
  const double z = stats::TwoSidedNormalQuantile(options.Confidence);
  const LevelCounts group = CountsBy(group_counts, by, options.KeySectors);
  LevelCounts control_levels{};
  if (control_counts != nullptr) {
    control_levels = CountsBy(*control_counts, by, options.KeySectors);
  }
  const LevelCounts* control = control_counts != nullptr ? &control_levels : nullptr;
  const int levels = group.Levels;
  // Every field is set below; the planets by CountsOnly.
  result.TestedCells = 0;
  result.TestedPlanets = 0;
  result.By = by;
  result.Levels = levels;
  result.Base = control != nullptr ? Baseline::kControl
                : given != nullptr ? Baseline::kGiven
                                   : Baseline::kUniform;
  result.KeySectors = options.KeySectors;
  result.Marked = result.Base != Baseline::kUniform || options.MarkUniform;
  result.Confidence = options.Confidence;
  result.Simulations = options.Simulations;
  result.Seed = options.Seed;
  // Each planet's tests on a task of its own: their exact tests take a
  // few milliseconds at a million people, and no planet reads another's.
  const auto analyse = [&](int p) {
    PlanetResult& planet = result.Planets[p];
    planet = CountsOnly(group, control, p);
    if (planet.N == 0) {
      planet.Test = PlanetTest::kNoPositions;
      return;
    }
    Percents(planet, levels, z);
    switch (result.Base) {
      case Baseline::kUniform:
        AgainstUniform(planet, result, z);
        break;
      case Baseline::kGiven:
        AgainstGiven(planet, levels, given->Planets[p], z);
        break;
      case Baseline::kControl:
        AgainstControl(planet, levels, z);
        break;
    }
    if (planet.Test == PlanetTest::kTested) {
      planet.P = stats::ChiSquareUpperTail(planet.Chi2, planet.Df);
    }
  };
  ForEachPlanet(options.Queue, analyse);
  for (int p = 0; p < kPointCount; ++p) {
    result.Listed[p] =
        p < PlanetCount || group.Known[p] != 0 || (control != nullptr && control->Known[p] != 0);
  }
  // A cell is tested by both tests or by neither: its z and its exact p are
  // corrected over the same cells, every cell whose z is defined across all
  // planets.
  std::vector<stats::CellStatistics*> family;
  family.reserve(static_cast<std::size_t>(kPointCount * levels));
  for (PlanetResult& planet : result.Planets) {
    for (CellResult& cell : CellsOf(planet, levels)) {
      if (!std::isfinite(cell.Z)) cell.Z = cell.P = cell.PExact = kNone;
      family.push_back(&cell);
    }
    if (planet.Test == PlanetTest::kTested) ++result.TestedPlanets;
  }
  result.TestedCells = stats::CorrectFamily(family);
  for (stats::CellStatistics* cell : family) {
    cell->Significant = result.Marked && cell->PExactBonferroni < kAlpha;
  }

  Holm(result, &PlanetResult::P, &PlanetResult::PHolm);
  const bool simulated = options.Simulations > 0;
  if (simulated) {
    MonteCarlo(result, given, options);
    Holm(result, &PlanetResult::PMonteCarlo, &PlanetResult::PMonteCarloHolm);
  }
  for (PlanetResult& planet : result.Planets) {
    if (!result.Marked || planet.Test != PlanetTest::kTested) continue;
    planet.Significant = simulated ? planet.PMonteCarloHolm < kAlpha
                                   : planet.PHolm < kAlpha && planet.Low != LowExpected::kYes;
  }
}

CountResult Analyze(const Counts& group, const Counts* control, chart::Grouping by) {
  AnalysisOptions options;
  options.By = by;
  return Analyze(group, control, options);
}

}  // namespace skyl::count
