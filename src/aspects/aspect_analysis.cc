#include "aspects/aspect_analysis.h"

#include <algorithm>
#include <cmath>

#include "count/exact_tests.h"
#include "count/statistics.h"

namespace skyl::aspects {

namespace {

using count::kNone;

// A cell's counts, with every other value none.
AspectCell CountsOnly(std::uint64_t observed, std::uint64_t n, std::uint64_t control_observed,
                      std::uint64_t control_n) {
  AspectCell cell{};
  cell.Observed = observed;
  cell.N = n;
  cell.ControlObserved = control_observed;
  cell.ControlN = control_n;
  cell.Percent = cell.PercentLow = cell.PercentHigh = kNone;
  cell.Expected = cell.Ratio = cell.RatioLow = cell.RatioHigh = kNone;
  cell.Z = cell.P = cell.PExact = cell.PBonferroni = cell.PExactBonferroni = cell.PBh = kNone;
  return cell;
}

// The tests against the control, for a cell with N > 0 and C_n > 0.
void AgainstControl(AspectCell& cell, double z_level) {
  const double observed = static_cast<double>(cell.Observed);
  const double n = static_cast<double>(cell.N);
  const double control = static_cast<double>(cell.ControlObserved);
  const double control_n = static_cast<double>(cell.ControlN);
  cell.Expected = n * control / control_n;
  if (cell.Expected > 0) cell.Ratio = observed / cell.Expected;
  // Where the ratio is none, its interval still has a low bound.
  const count::Interval ratio =
      count::KatzRatioInterval(cell.Observed, cell.N, cell.ControlObserved, cell.ControlN, z_level);
  cell.RatioLow = ratio.Low;
  cell.RatioHigh = ratio.High;
  // Two proportions, with the pooled one in the standard error.
  const double pooled = (observed + control) / (n + control_n);
  if (!(pooled > 0 && pooled < 1)) return;
  const double spread = std::sqrt(pooled * (1 - pooled) * (1 / n + 1 / control_n));
  cell.Z = (observed / n - control / control_n) / spread;
  cell.P = count::NormalTwoSided(cell.Z);
  cell.PExact = count::FisherTwoSided(cell.Observed, cell.N - cell.Observed, cell.ControlObserved,
                                      cell.ControlN - cell.ControlObserved);
}

}  // namespace

AspectResult AnalyzeAspects(const AspectPlan& plan, const AspectTally& group,
                            const AspectTally* control, double confidence) {
  AspectResult result;
  result.HasControl = control != nullptr;
  result.Confidence = confidence;
  const double z_level = count::TwoSidedNormalQuantile(confidence);
  const std::size_t aspects = plan.Aspects.size();
  result.Cells.reserve(plan.Pairs.size() * aspects);
  for (std::size_t pair = 0; pair < plan.Pairs.size(); ++pair) {
    const std::uint64_t n = PairN(group, pair);
    const std::uint64_t control_n = control != nullptr ? PairN(*control, pair) : 0;
    for (std::size_t a = 0; a < aspects; ++a) {
      const std::uint64_t control_observed =
          control != nullptr ? PairObserved(*control, plan, pair, a) : 0;
      AspectCell cell =
          CountsOnly(PairObserved(group, plan, pair, a), n, control_observed, control_n);
      if (n != 0) {
        cell.Percent = 100.0 * static_cast<double>(cell.Observed) / static_cast<double>(n);
        const count::Interval share = count::WilsonInterval(cell.Observed, n, z_level);
        cell.PercentLow = 100.0 * share.Low;
        cell.PercentHigh = 100.0 * share.High;
        if (control != nullptr && control_n != 0) AgainstControl(cell, z_level);
      }
      if (!count::IsNone(cell.Z)) ++result.TestedCells;
      result.Cells.push_back(cell);
    }
  }

  // Both corrections over every cell with a z, across all pairs.
  const double m = result.TestedCells;
  std::vector<double> exact(result.Cells.size());
  for (std::size_t i = 0; i < result.Cells.size(); ++i) {
    AspectCell& cell = result.Cells[i];
    exact[i] = cell.PExact;
    if (count::IsNone(cell.Z)) continue;
    cell.PBonferroni = std::min(1.0, cell.P * m);
    cell.PExactBonferroni = std::min(1.0, cell.PExact * m);
    cell.Significant = cell.PExactBonferroni < count::kAlpha;
  }
  std::vector<double> adjusted(exact.size());
  count::BenjaminiHochberg(exact, adjusted);
  for (std::size_t i = 0; i < result.Cells.size(); ++i) result.Cells[i].PBh = adjusted[i];
  return result;
}

}  // namespace skyl::aspects
