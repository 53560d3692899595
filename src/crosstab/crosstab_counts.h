// The joint table of a cross-tabulation: how many of a group's records have
// the row point at each level of its grouping and the column point at each
// level of its, among the records where both positions are known. A table is
// filled on one thread; tables filled on worker threads, one each, are merged
// into one afterwards, in any order, to the same counts.
#ifndef SKYL_CROSSTAB_CROSSTAB_COUNTS_H_
#define SKYL_CROSSTAB_CROSSTAB_COUNTS_H_

#include <cstdint>

#include "chart/person.h"
#include "chart/points.h"
#include "chart/sign_groups.h"
#include "crosstab/crosstab_axes.h"

namespace skyl::crosstab {

struct CrosstabCounts {
  CrosstabAxes Axes;
  std::uint64_t Records = 0;  // records added
  std::uint64_t N = 0;        // those with both positions known: the sum of Cells
  // [row level][column level]; entries beyond the groupings' level counts
  // stay 0.
  std::uint64_t Cells[kMostLevels][kMostLevels] = {};
};

// An empty table of axes.
inline CrosstabCounts EmptyCounts(const CrosstabAxes& axes) {
  CrosstabCounts counts;
  counts.Axes = axes;
  return counts;
}

// Counts person and its details (null for none) when both positions are
// known. A position is not known where chart::PointLevelOf says -1: no sign
// (a sign code other than 1 to 12), for decans a degree outside 0 to 29, no
// house or no sector.
inline void AddRecord(CrosstabCounts& counts, const chart::PersonRecord& person,
                      const chart::ChartDetails* details = nullptr) {
  const Axis& rows = counts.Axes.Rows;
  const Axis& cols = counts.Axes.Cols;
  ++counts.Records;
  const int row = chart::PointLevelOf(rows.By, rows.KeySectors, person, details, rows.Point);
  const int col = chart::PointLevelOf(cols.By, cols.KeySectors, person, details, cols.Point);
  if ((row | col) < 0) return;
  ++counts.Cells[row][col];
  ++counts.N;
}

// Adds part, a table of the same axes, to into.
void Merge(CrosstabCounts& into, const CrosstabCounts& part);

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_COUNTS_H_
