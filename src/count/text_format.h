// The counts as text for a terminal, at most 100 columns wide: the groups,
// the baseline, grids of counts and ratios, and the tests per planet.
#ifndef SKYL_COUNT_TEXT_FORMAT_H_
#define SKYL_COUNT_TEXT_FORMAT_H_

#include <string>
#include <string_view>

#include "count/count_report.h"

namespace skyl::count {

// Appends the text of report to out.
void FormatText(const CountReport& report, std::string& out);

// Appends the lines of a group as the text gives them: label ("group:",
// "control:") and its patterns, each condition, and the tally, with the
// overlap with the control when with_overlap. The other outputs' texts
// describe their groups by it too.
void AppendTextGroup(std::string& out, std::string_view label, const GroupDescription& group,
                     bool unique, bool with_overlap);

}  // namespace skyl::count

#endif  // SKYL_COUNT_TEXT_FORMAT_H_
