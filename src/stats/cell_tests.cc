/*
 * Builds a cell's statistics in stages on one record. A cell starts from NoStatistics, the setters
 * then fill only the fields they can compute, and whatever they skip stays none. CorrectFamily
 * comes last, once every cell of the family has its Z and PExact, because its corrections depend
 * on how many cells have a Z.
 */
#include "stats/cell_tests.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "stats/corrections.h"
#include "stats/distributions.h"
#include "stats/exact_tests.h"

namespace skyl::stats {

CellStatistics NoStatistics() {
  CellStatistics cell{};
  // The braces above give zeros, which would read as real results, so every double is overwritten
  // with NaN.
  cell.Percent = cell.PercentLow = cell.PercentHigh = kNone;
  cell.Expected = cell.Ratio = cell.RatioLow = cell.RatioHigh = kNone;
  cell.Z = cell.P = cell.PExact = kNone;
  cell.PBonferroni = cell.PExactBonferroni = cell.PBh = kNone;
  cell.Significant = false;
  return cell;
}

void SetPercent(CellStatistics& cell, std::uint64_t successes, std::uint64_t trials, double z) {
  cell.Percent = 100.0 * static_cast<double>(successes) / static_cast<double>(trials);
  const Interval wilson = WilsonInterval(successes, trials, z);
  cell.PercentLow = 100 * wilson.Low;
  cell.PercentHigh = 100 * wilson.High;
}

void SetRatioOverShare(CellStatistics& cell, std::uint64_t o, std::uint64_t n, double expected,
                       double share, double z) {
  cell.Expected = expected;
  cell.Ratio = static_cast<double>(o) / expected;
  const Interval wilson = WilsonInterval(o, n, z);
  // O / E equals (O / N) / share, so dividing a proportion's bounds by the share gives the
  // ratio's: 6 of 24 against 1/6 is 0.25 / (1/6) = 1.5, the same as 6 / 4.
  cell.RatioLow = wilson.Low / share;
  cell.RatioHigh = wilson.High / share;
}

void SetShareTest(CellStatistics& cell, std::uint64_t o, std::uint64_t n, double expected,
                  double share, double rest) {
  const double trials = static_cast<double>(n);
  cell.Z = (static_cast<double>(o) - expected) / std::sqrt(trials * share * rest);
  if (n <= kMostExact) cell.PExact = BinomialTwoSided(o, n, share, rest);
}

void SetControlTest(CellStatistics& cell, std::uint64_t o, std::uint64_t n, std::uint64_t c,
                    std::uint64_t cn, double z) {
  const double observed = static_cast<double>(o);
  const double trials = static_cast<double>(n);
  const double control = static_cast<double>(c);
  const double control_trials = static_cast<double>(cn);
  cell.Expected = trials * control / control_trials;
  if (cell.Expected > 0) cell.Ratio = observed / cell.Expected;
  // Where the ratio is none, its interval still has a low bound.
  const Interval katz = KatzRatioInterval(o, n, c, cn, z);
  cell.RatioLow = katz.Low;
  cell.RatioHigh = katz.High;
  // Two proportions, with the pooled one in the standard error.
  const double pooled = (observed + control) / (trials + control_trials);
  // A pooled share of 0 or 1 makes the spread 0 and the z a division by zero. Expected and the
  // ratio fields are already set by then and stay.
  if (!(pooled > 0 && pooled < 1)) return;
  const double spread = std::sqrt(pooled * (1 - pooled) * (1 / trials + 1 / control_trials));
  cell.Z = (observed / trials - control / control_trials) / spread;
  // Tests n + cn <= kMostExact without forming the sum, which could wrap; the min keeps the
  // subtraction from going below 0.
  if (n <= kMostExact - std::min(cn, kMostExact)) {
    cell.PExact = FisherTwoSided(o, n - o, c, cn - c);
  }
}

int CorrectFamily(std::span<CellStatistics* const> cells) {
  int m = 0;
  for (CellStatistics* cell : cells) {
    if (IsNone(cell->Z)) continue;
    cell->P = NormalTwoSided(cell->Z);
    ++m;
  }
  std::vector<double> exact(cells.size(), kNone);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    CellStatistics& cell = *cells[i];
    if (IsNone(cell.Z)) continue;
    // A cell with a Z but no PExact still counts in m, while BenjaminiHochberg leaves its NaN out
    // of its own count.
    exact[i] = cell.PExact;
    cell.PBonferroni = Bonferroni(cell.P, m);
    cell.PExactBonferroni = Bonferroni(cell.PExact, m);
  }
  std::vector<double> adjusted(exact.size());
  BenjaminiHochberg(exact, adjusted);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!IsNone(cells[i]->Z)) cells[i]->PBh = adjusted[i];
  }
  return m;
}

double CohenW(double chi2, double n) {
  return std::sqrt(chi2 / n);
}

double CohenWTerm(double observed_share, double expected_share) {
  const double apart = observed_share - expected_share;
  return apart * apart / expected_share;
}

double CramerV(double chi2, double n, int k) {
  // n is a double, so n * k is not an integer product that could overflow. With k = 1 this equals
  // CohenW.
  return std::sqrt(chi2 / (n * k));
}

}  // namespace skyl::stats
