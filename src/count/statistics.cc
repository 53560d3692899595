#include "count/statistics.h"

#include <algorithm>
#include <array>
#include <exception>
#include <future>
#include <numeric>
#include <span>
#include <stdexcept>
#include <vector>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

#include "count/exact_tests.h"
#include "count/simulation.h"
#include "work/work_queue.h"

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

// The most positions (of the group, and the control's with it) for which
// the exact tests are summed: their sums take about the square root of the
// count in steps, a fraction of a second here, and no datafile that can be
// read comes near it. Beyond it the exact p stays none.
constexpr std::uint64_t kMostExact = std::uint64_t{1} << 32;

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
    cell.Observed = group.Observed[p][l];
    cell.ControlObserved = control != nullptr ? control->Observed[p][l] : 0;
    cell.Percent = cell.PercentLow = cell.PercentHigh = kNone;
    cell.Expected = cell.Ratio = cell.RatioLow = cell.RatioHigh = kNone;
    cell.Z = cell.P = cell.PBonferroni = kNone;
    cell.PExact = cell.PExactBonferroni = cell.PBh = kNone;
  }
  return planet;
}

// The percent, its Wilson interval, and for a level whose expected share of
// N is share > 0 the ratio's interval: the same bounds over the share.
void Percents(PlanetResult& planet, int levels, double z) {
  const double n = static_cast<double>(planet.N);
  for (CellResult& cell : CellsOf(planet, levels)) {
    cell.Percent = 100.0 * static_cast<double>(cell.Observed) / n;
    const Interval wilson = WilsonInterval(cell.Observed, planet.N, z);
    cell.PercentLow = 100 * wilson.Low;
    cell.PercentHigh = 100 * wilson.High;
  }
}

void RatioOverShare(CellResult& cell, std::uint64_t n, double share, double z) {
  const Interval wilson = WilsonInterval(cell.Observed, n, z);
  cell.RatioLow = wilson.Low / share;
  cell.RatioHigh = wilson.High / share;
}

// A level of expected share 0 < share of N, the other levels' shares
// together rest > 0 (kept apart: beside tiny shares, share may round to 1):
// its binomial z and exact test.
void BinomialTests(CellResult& cell, std::uint64_t n_count, double share, double rest) {
  const double n = static_cast<double>(n_count);
  const double observed = static_cast<double>(cell.Observed);
  cell.Z = (observed - n * share) / std::sqrt(n * share * rest);
  if (n_count <= kMostExact) cell.PExact = BinomialTwoSided(cell.Observed, n_count, share, rest);
}

// Each level of a grouping covers the same share of the zodiac (3 of the 12
// signs for an element, a third of a sign for a decan): 1/k.
void AgainstUniform(PlanetResult& planet, int levels, double z) {
  const double share = 1.0 / levels;
  const double n = static_cast<double>(planet.N);
  const double expected = n / levels;
  const double spread = std::sqrt(n * share * (1 - share));
  double chi2 = 0;
  for (CellResult& cell : CellsOf(planet, levels)) {
    const double observed = static_cast<double>(cell.Observed);
    cell.Expected = expected;
    cell.Ratio = observed / expected;
    RatioOverShare(cell, planet.N, share, z);
    cell.Z = (observed - expected) / spread;
    if (planet.N <= kMostExact) cell.PExact = BinomialTwoSided(cell.Observed, planet.N, share);
    chi2 += (observed - expected) * (observed - expected) / expected;
  }
  planet.Chi2 = chi2;
  planet.Df = levels - 1;
  planet.Low = expected < 5 ? LowExpected::kYes : LowExpected::kNo;
  planet.CohenW = std::sqrt(chi2 / n);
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
      cell.Ratio = static_cast<double>(cell.Observed) / cell.Expected;
      RatioOverShare(cell, planet.N, share, z);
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
    BinomialTests(cell, planet.N, share, given.Rest[static_cast<std::size_t>(l)]);
    const double observed = static_cast<double>(cell.Observed);
    chi2 += (observed - cell.Expected) * (observed - cell.Expected) / cell.Expected;
    low = low || cell.Expected < 5;
  }
  planet.Chi2 = chi2;
  planet.Df = positive - 1;
  planet.Low = low ? LowExpected::kYes : LowExpected::kNo;
  planet.CohenW = std::sqrt(chi2 / n);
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
    if (control > 0) {
      const double control_share = control / control_n;
      const double apart = observed / n - control_share;
      w2 += apart * apart / control_share;
    }
    cell.Expected = n * control / control_n;
    if (cell.Expected > 0) cell.Ratio = observed / cell.Expected;
    // Where the ratio is none, its interval still has a low bound.
    const Interval katz =
        KatzRatioInterval(cell.Observed, planet.N, cell.ControlObserved, planet.ControlN, z_level);
    cell.RatioLow = katz.Low;
    cell.RatioHigh = katz.High;
    // Two proportions, with the pooled one in the standard error.
    const double pooled = (observed + control) / total;
    if (pooled > 0 && pooled < 1) {
      const double spread = std::sqrt(pooled * (1 - pooled) * (1 / n + 1 / control_n));
      cell.Z = (observed / n - control / control_n) / spread;
      if (planet.N <= kMostExact - std::min(planet.ControlN, kMostExact)) {
        cell.PExact = FisherTwoSided(cell.Observed, planet.N - cell.Observed, cell.ControlObserved,
                                     planet.ControlN - cell.ControlObserved);
      }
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
  planet.CohenW = std::sqrt(w2);
  planet.CramerV = std::sqrt(chi2 / total);
}

// Runs analyse(p) for every planet: on queue's workers and the caller, or
// on the caller alone without a queue. Returns once every call has ended,
// and then rethrows the first one's exception (std::bad_alloc).
template <class Analyse>
void ForEachPlanet(work::WorkQueue* queue, const Analyse& analyse) {
  if (queue == nullptr || queue->workers() == 0) {
    for (int p = 0; p < PlanetCount; ++p) analyse(p);
    return;
  }
  std::vector<std::future<void>> done;
  done.reserve(PlanetCount);
  std::exception_ptr failure;
  try {
    for (int p = 0; p < PlanetCount; ++p) {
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
  for (int p = 0; p < PlanetCount; ++p) {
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
      const double share =
          given != nullptr ? given->Planets[p].Share[static_cast<std::size_t>(l)] : 1.0 / levels;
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

// Holm's step-down correction of the planets' p values that are not none,
// smallest first, into adjusted; the others' stay none.
void Holm(CountResult& result, double PlanetResult::*p_value, double PlanetResult::*adjusted) {
  std::array<int, PlanetCount> order{};
  int tested = 0;
  for (int p = 0; p < PlanetCount; ++p) {
    if (!IsNone(result.Planets[p].*p_value)) order[tested++] = p;
  }
  std::stable_sort(order.begin(), order.begin() + tested, [&](int a, int b) {
    return result.Planets[a].*p_value < result.Planets[b].*p_value;
  });
  double running = 0;
  for (int rank = 0; rank < tested; ++rank) {
    PlanetResult& planet = result.Planets[order[rank]];
    running = std::max(running, std::min(1.0, planet.*p_value * (tested - rank)));
    planet.*adjusted = running;
  }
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
  const double z = TwoSidedNormalQuantile(options.Confidence);
  const LevelCounts group = CountsBy(group_counts, by);
  LevelCounts control_levels{};
  if (control_counts != nullptr) control_levels = CountsBy(*control_counts, by);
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
        AgainstUniform(planet, levels, z);
        break;
      case Baseline::kGiven:
        AgainstGiven(planet, levels, given->Planets[p], z);
        break;
      case Baseline::kControl:
        AgainstControl(planet, levels, z);
        break;
    }
    for (CellResult& cell : CellsOf(planet, levels)) {
      if (!IsNone(cell.Z)) cell.P = NormalTwoSided(cell.Z);
    }
    if (planet.Test == PlanetTest::kTested) planet.P = ChiSquareUpperTail(planet.Chi2, planet.Df);
  };
  ForEachPlanet(options.Queue, analyse);
  // A cell is tested by both tests or by neither: its z and its exact p are
  // corrected over the same cells.
  for (PlanetResult& planet : result.Planets) {
    for (CellResult& cell : CellsOf(planet, levels)) {
      if (!std::isfinite(cell.Z)) cell.Z = cell.P = cell.PExact = kNone;
      if (!IsNone(cell.Z)) ++result.TestedCells;
    }
    if (planet.Test == PlanetTest::kTested) ++result.TestedPlanets;
  }

  // Bonferroni over every cell whose z is defined, across all planets, and
  // Benjamini-Hochberg over the same cells' exact p.
  const double cells = result.TestedCells;
  std::vector<double> exact;
  exact.reserve(static_cast<std::size_t>(PlanetCount * levels));
  for (PlanetResult& planet : result.Planets) {
    for (CellResult& cell : CellsOf(planet, levels)) {
      exact.push_back(cell.PExact);
      if (IsNone(cell.P)) continue;
      cell.PBonferroni = std::min(1.0, cell.P * cells);
      if (IsNone(cell.PExact)) continue;
      cell.PExactBonferroni = std::min(1.0, cell.PExact * cells);
      cell.Significant = result.Marked && cell.PExactBonferroni < kAlpha;
    }
  }
  std::vector<double> adjusted(exact.size());
  BenjaminiHochberg(exact, adjusted);
  for (std::size_t i = 0; i < adjusted.size(); ++i) {
    result.Planets[i / static_cast<std::size_t>(levels)]
        .Cells[i % static_cast<std::size_t>(levels)]
        .PBh = adjusted[i];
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
