/*
 * Turns the tally of a group, and of a control if there is one, into a result cell per pair and
 * aspect. A first pass fills each cell from its own counts; the corrections for multiple testing
 * follow in a second, since they depend on the whole family of cells.
 */
#include "aspects/aspect_analysis.h"

#include <vector>

#include "stats/cell_tests.h"
#include "stats/intervals.h"

namespace skyl::aspects {

AspectResult AnalyzeAspects(const AspectPlan& plan, const AspectTally& group,
                            const AspectTally* control, double confidence) {
  AspectResult result;
  result.HasControl = control != nullptr;
  result.Confidence = confidence;
  const double z_level = stats::TwoSidedNormalQuantile(confidence);
  const std::size_t aspects = plan.Aspects.size();
  result.Cells.reserve(plan.Pairs.size() * aspects);
  for (std::size_t pair = 0; pair < plan.Pairs.size(); ++pair) {
    const std::uint64_t n = PairN(group, pair);
    const std::uint64_t control_n = control != nullptr ? PairN(*control, pair) : 0;
    for (std::size_t a = 0; a < aspects; ++a) {
      AspectCell cell;
      // Starts the statistics at none, so that whatever the guards below skip stays none.
      static_cast<stats::CellStatistics&>(cell) = stats::NoStatistics();
      cell.Observed = PairObserved(group, plan, pair, a);
      cell.N = n;
      cell.ControlObserved = control != nullptr ? PairObserved(*control, plan, pair, a) : 0;
      cell.ControlN = control_n;
      if (n != 0) {
        stats::SetPercent(cell, cell.Observed, n, z_level);
        if (control != nullptr && control_n != 0) {
          stats::SetControlTest(cell, cell.Observed, n, cell.ControlObserved, control_n, z_level);
        }
      }
      result.Cells.push_back(cell);
    }
  }

  // Both corrections over every cell with a z, across all pairs.
  std::vector<stats::CellStatistics*> family;
  family.reserve(result.Cells.size());
  // These pointers into Cells stay valid because it no longer grows.
  for (AspectCell& cell : result.Cells) family.push_back(&cell);
  result.TestedCells = stats::CorrectFamily(family);
  // A none is NaN, which compares false, so an untested cell is not significant.
  for (AspectCell& cell : result.Cells) cell.Significant = cell.PExactBonferroni < stats::kAlpha;
  return result;
}

}  // namespace skyl::aspects
