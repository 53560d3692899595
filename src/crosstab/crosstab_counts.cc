/*
 * Adds the record counts and all cells of one table to another, without comparing their axes.
 */
#include "crosstab/crosstab_counts.h"

namespace skyl::crosstab {

void Merge(CrosstabCounts& into, const CrosstabCounts& part) {
  into.Records += part.Records;
  into.N += part.N;
  for (int r = 0; r < kMostLevels; ++r) {
    for (int c = 0; c < kMostLevels; ++c) into.Cells[r][c] += part.Cells[r][c];
  }
}

}  // namespace skyl::crosstab
