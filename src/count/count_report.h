// What a count's output formats are written from: the groups as the user gave
// them and as they were read, and the analysed result; with the texts that
// more than one format says.
#ifndef SKYL_COUNT_COUNT_REPORT_H_
#define SKYL_COUNT_COUNT_REPORT_H_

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

inline constexpr std::string_view kUniformNote =
    "uniform, N/12 per sign; a weak one: planets do not cross the signs evenly";
inline constexpr std::string_view kControlNote = "control, E = N x C_ps / C_p";

// Why a planet was not tested; empty for one that was.
constexpr std::string_view NotTestedReason(PlanetTest test) {
  switch (test) {
    case PlanetTest::kTested:
      break;
    case PlanetTest::kNoPositions:
      return "no known position";
    case PlanetTest::kNoControlPositions:
      return "no known position in the control";
    case PlanetTest::kTooFewSigns:
      return "fewer than two signs hold a position";
  }
  return "";
}

}  // namespace skyl::count

#endif  // SKYL_COUNT_COUNT_REPORT_H_
