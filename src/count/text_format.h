// The counts as text for a terminal, at most 100 columns wide: the groups,
// the baseline, grids of counts and ratios, and the tests per planet.
#ifndef SKYL_COUNT_TEXT_FORMAT_H_
#define SKYL_COUNT_TEXT_FORMAT_H_

#include <string>

#include "count/count_report.h"

namespace skyl::count {

// Appends the text of report to out.
void FormatText(const CountReport& report, std::string& out);

}  // namespace skyl::count

#endif  // SKYL_COUNT_TEXT_FORMAT_H_
