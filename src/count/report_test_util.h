// For tests: a small count report that the format tests share, its values
// worked by hand in formats_test.cc.
#ifndef SKYL_COUNT_REPORT_TEST_UTIL_H_
#define SKYL_COUNT_REPORT_TEST_UTIL_H_

#include "chart/sign_groups.h"
#include "count/count_report.h"
#include "count/statistics.h"

namespace skyl::count {

// Sun: 3 in Aries, 1 in Taurus; Moon: 2 in Leo; nothing else known. The
// control: Sun 1 in Aries, 1 in Taurus, 2 in Gemini.
inline CountReport SmallReport(bool with_control, chart::Grouping by = chart::Grouping::kSign) {
  Counts group{};
  group.Observed[0][0] = 3;
  group.Observed[0][1] = 1;
  group.Known[0] = 4;
  group.Observed[1][4] = 2;
  group.Known[1] = 2;
  Counts control{};
  control.Observed[0][0] = 1;
  control.Observed[0][1] = 1;
  control.Observed[0][2] = 2;
  control.Known[0] = 4;
  CountReport report;
  report.Group = {{"a.dat", "b*.dat"}, {"a.dat", "b1.dat", "b2.dat"}, {5, 1, 1, 5}};
  if (with_control) {
    report.HasControl = true;
    report.Control = {{"c.dat"}, {"c.dat"}, {4, 0, 0, 4}};
  }
  report.Result = Analyze(group, with_control ? &control : nullptr, by);
  return report;
}

}  // namespace skyl::count

#endif  // SKYL_COUNT_REPORT_TEST_UTIL_H_
