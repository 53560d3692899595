// The counts as CSV (RFC 4180): a header row, then one row per planet and
// sign, with the planet's values repeated on each of its rows.
#ifndef SKYL_COUNT_CSV_FORMAT_H_
#define SKYL_COUNT_CSV_FORMAT_H_

#include <string>

#include "count/count_report.h"

namespace skyl::count {

// Appends the CSV of report to out.
void FormatCsv(const CountReport& report, std::string& out);

}  // namespace skyl::count

#endif  // SKYL_COUNT_CSV_FORMAT_H_
