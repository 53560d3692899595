// The output formats of the counts: text for a terminal (at most 100
// columns), CSV (RFC 4180, one row per planet and sign) and JSON, each
// appended to a string from the analysed result and the groups' description.
#ifndef SKYL_COUNT_FORMATS_H_
#define SKYL_COUNT_FORMATS_H_

#include <string>
#include <string_view>
#include <vector>

#include "count/counts.h"
#include "count/statistics.h"

namespace skyl::count {

// A group as the user gave it and as it was read.
struct GroupDescription {
  std::vector<std::string> Patterns;
  std::vector<std::string> Files;  // the matches, in load order
  GroupTally Tally;
};

struct CountReport {
  GroupDescription Group;
  bool HasControl = false;
  GroupDescription Control;  // empty without a control
  bool Unique = false;       // duplicates were left out of the counts
  CountResult Result;
};

void FormatText(const CountReport& report, std::string& out);
void FormatCsv(const CountReport& report, std::string& out);
void FormatJson(const CountReport& report, std::string& out);

// The shortest text that reads back as exactly value (so at least as precise
// as 17 significant digits need), as JSON and CSV take it.
void AppendReal(std::string& out, double value);

}  // namespace skyl::count

#endif  // SKYL_COUNT_FORMATS_H_
