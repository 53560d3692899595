#include "driver/count_heatmap.h"

#include <string>

namespace skyl::driver {

namespace {

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// "PATTERN...: R records in F files", and the duplicates where there are any.
std::string GroupLine(const char* label, const count::GroupDescription& group, bool unique) {
  std::string line = label;
  for (const std::string& pattern : group.Patterns) line += " " + pattern;
  line += ": " + Plural(group.Tally.Records, " record", " records") + " in " +
          Plural(group.Files.size(), " file", " files");
  if (group.Tally.Duplicates != 0) {
    line += ", " + Plural(group.Tally.Duplicates, " duplicate", " duplicates") +
            (unique ? " left out" : " counted");
  }
  return line;
}

}  // namespace

exporting::HeatmapInput HeatmapOf(const count::CountReport& report) {
  exporting::HeatmapInput input;
  input.Group = GroupLine("Group:", report.Group, report.Unique);
  if (report.HasControl) {
    input.Group += "; " + std::to_string(report.Group.Tally.Overlap) + " also in the control";
    input.Baseline = GroupLine("Baseline: the control", report.Control, report.Unique) +
                     "; E = N \xC3\x97 C_ps / C_p";
  } else {
    input.Baseline =
        "Baseline: uniform, E = N/12 per sign (a weak one: planets do not cross the signs "
        "evenly)";
  }
  input.Alpha = count::kAlpha;
  input.TestedCells = report.Result.TestedCells;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const count::PlanetResult& planet = report.Result.Planets[p];
    exporting::HeatmapPlanet& row = input.Planets[p];
    row.N = planet.N;
    row.Tested = planet.Test == count::PlanetTest::kTested;
    row.Significant = planet.Significant;
    row.LowExpected = planet.Low == count::LowExpected::kYes;
    for (int s = 0; s < chart::SignCount; ++s) {
      const count::CellResult& cell = planet.Cells[s];
      row.Cells[s] = {cell.Observed, cell.Ratio, cell.Significant};
    }
  }
  return input;
}

}  // namespace skyl::driver
