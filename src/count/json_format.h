// The counts as one JSON document: the groups, the baseline, and per planet
// its test and its signs, with null for what does not apply.
#ifndef SKYL_COUNT_JSON_FORMAT_H_
#define SKYL_COUNT_JSON_FORMAT_H_

#include <string>

#include "count/count_report.h"

namespace skyl::count {

// Appends the JSON of report to out.
void FormatJson(const CountReport& report, std::string& out);

}  // namespace skyl::count

#endif  // SKYL_COUNT_JSON_FORMAT_H_
