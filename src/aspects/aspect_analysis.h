// The statistics of an aspect count, per pair and aspect: the percent of the
// group's records within the orb with its Wilson interval and, against a
// control group, the expected count, the ratio with its Katz interval, the
// two-proportion z test, Fisher's exact test, Bonferroni's correction of
// both over the cells with a z and Benjamini-Hochberg's of the exact test.
// Without a control there is no baseline: aspects come and go with the
// planets' motions, so the counts and intervals are all there is. Pure
// functions, safe on any thread.
#ifndef SKYL_ASPECTS_ASPECT_ANALYSIS_H_
#define SKYL_ASPECTS_ASPECT_ANALYSIS_H_

#include <cstdint>
#include <vector>

#include "aspects/aspect_counts.h"
#include "aspects/aspect_plan.h"
#include "stats/cell_tests.h"

namespace skyl::aspects {

inline constexpr double kDefaultConfidence = stats::kDefaultConfidence;

// A pair and aspect: its counts and its cell's tests (stats/cell_tests.h)
// against the control's, every value none where it does not apply: the
// percent with N = 0; E = N C_a / C_n and the rest with C_n = 0 (or without
// a control); Z where the pooled share is 0 or 1; Significant where
// PExactBonferroni < kAlpha.
struct AspectCell : stats::CellStatistics {
  std::uint64_t Observed;         // O: the group's records within the orb
  std::uint64_t N;                // the group's records with both positions known
  std::uint64_t ControlObserved;  // C_a; 0 without a control
  std::uint64_t ControlN;         // C_n; 0 without a control
};

struct AspectResult {
  bool HasControl = false;
  double Confidence = kDefaultConfidence;
  int TestedCells = 0;  // m: the cells with a z
  // [pair * aspects + aspect], pairs and aspects in the plan's order.
  std::vector<AspectCell> Cells;
};

// Computes every value from the group's tally and, when control is not
// null, the control's, with intervals at confidence (0 < confidence < 1).
AspectResult AnalyzeAspects(const AspectPlan& plan, const AspectTally& group,
                            const AspectTally* control, double confidence = kDefaultConfidence);

}  // namespace skyl::aspects

#endif  // SKYL_ASPECTS_ASPECT_ANALYSIS_H_
