/*
 * Turns a finished count report into the input of the heatmap picture. Nothing is counted or
 * tested here: numbers and flags are copied over, and only the title lines are composed. HeatmapOf
 * writes the group and baseline lines through GroupLine, then copies the cells planet by planet.
 */
#include "driver/count_heatmap.h"

#include <string>

namespace skyl::driver {

namespace {

// Both words bring their own leading space: 1 gives "1 record", 0 gives "0 records".
std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// "PATTERN...: R records in F files", how many were selected where
// conditions chose them, and the duplicates where there are any.
std::string GroupLine(const char* label, const count::GroupDescription& group, bool unique) {
  std::string line = label;
  for (const std::string& pattern : group.Patterns) line += " " + pattern;
  line += ": " + Plural(group.Tally.Records, " record", " records") + " in " +
          Plural(group.Files.size(), " file", " files");
  if (!group.Where.empty()) line += ", " + std::to_string(group.Tally.Selected) + " selected";
  if (group.Tally.Duplicates != 0) {
    line += ", " + Plural(group.Tally.Duplicates, " duplicate", " duplicates") +
            (unique ? " left out" : " counted");
  }
  return line;
}

}  // namespace

exporting::HeatmapInput HeatmapOf(const count::CountReport& report) {
  exporting::HeatmapInput input;
  const chart::Grouping by = report.Result.By;
  const std::string level(chart::GroupingName(by));
  input.By = by;
  input.Group = GroupLine("Group:", report.Group, report.Unique);
  if (report.HasControl) {
    input.Group += "; " + std::to_string(report.Group.Tally.Overlap) + " also in the control";
    // The label has no closing colon because GroupLine adds one after the patterns. In the
    // literals below, the space after \x97 ends the hex escape; a C right behind it would be read
    // as another digit.
    input.Baseline = GroupLine("Baseline: the control", report.Control, report.Unique) +
                     (by == chart::Grouping::kSign ? "; E = N \xC3\x97 C_ps / C_p"
                                                   : "; E = N \xC3\x97 C_pl / C_p");
  } else {
    input.Baseline = "Baseline: uniform, E = N/" + std::to_string(report.Result.Levels) + " per " +
                     level + " (a weak one: planets do not cross the signs evenly)";
  }
  input.Alpha = count::kAlpha;
  input.TestedCells = report.Result.TestedCells;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const count::PlanetResult& planet = report.Result.Planets[p];
    exporting::HeatmapPlanet& row = input.Planets[p];
    row.N = planet.N;
    // Any outcome other than kTested becomes false.
    row.Tested = planet.Test == count::PlanetTest::kTested;
    row.Significant = planet.Significant;
    row.LowExpected = planet.Low == count::LowExpected::kYes;
    // Only the first Levels cells are set, such as 36 for decans; later ones keep their initial
    // value.
    for (int l = 0; l < report.Result.Levels; ++l) {
      const count::CellResult& cell = planet.Cells[l];
      row.Cells[l] = {cell.Observed, cell.Ratio, cell.Significant};
    }
  }
  return input;
}

}  // namespace skyl::driver
