// For tests: small cross-tabulations that the format tests share, their
// values those of crosstab_analysis_reference.R and worked by hand in
// crosstab_formats_test.cc.
#ifndef SKYL_CROSSTAB_CROSSTAB_TEST_UTIL_H_
#define SKYL_CROSSTAB_CROSSTAB_TEST_UTIL_H_

#include <cstdint>
#include <initializer_list>

#include "chart/sign_groups.h"
#include "crosstab/crosstab_analysis.h"
#include "crosstab/crosstab_counts.h"
#include "crosstab/crosstab_formats.h"

namespace skyl::crosstab {

// A table of axes with the given counts, row by row, of as many records
// more as are without both positions.
inline CrosstabCounts Table(const CrosstabAxes& axes, std::initializer_list<std::uint64_t> cells,
                            std::uint64_t without_both = 3) {
  CrosstabCounts counts = EmptyCounts(axes);
  const int cols = chart::LevelCount(axes.Cols.By);
  int i = 0;
  for (const std::uint64_t count : cells) {
    counts.Cells[i / cols][i % cols] = count;
    counts.N += count;
    ++i;
  }
  counts.Records = counts.N + without_both;
  return counts;
}

// Sun by element x Moon by polarity, against a control; the values of
// crosstab_analysis_reference.R.
inline CrosstabReport ControlReport() {
  const CrosstabAxes axes{{0, chart::Grouping::kElement}, {1, chart::Grouping::kPolarity}};
  CrosstabReport report;
  report.Group = {{"g*.dat"}, {"g1.dat", "g2.dat"}, {31, 0, 1, 31}};
  report.Control = {{"c.dat"}, {"c.dat"}, {152, 0, 0, 152}};
  const CrosstabCounts group = Table(axes, {10, 4, 2, 0, 6, 7, 0, 0}, 2);
  const CrosstabCounts control = Table(axes, {30, 28, 25, 0, 20, 22, 27, 0}, 0);
  report.Result = Analyze(group, &control);
  return report;
}

// Sun by polarity x Moon by polarity, without a control.
inline CrosstabReport IndependenceReport() {
  const CrosstabAxes axes{{0, chart::Grouping::kPolarity}, {1, chart::Grouping::kPolarity}};
  CrosstabReport report;
  report.Group = {{"g.dat"}, {"g.dat"}, {24, 0, 0, 24}};
  report.Result = Analyze(Table(axes, {9, 3, 2, 8}, 2), nullptr);
  return report;
}

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_TEST_UTIL_H_
