/*
 * Turns a finished count report into the title lines, cells and marks that the heatmap is drawn
 * from. HeatmapOf builds both title lines and copies the numbers; FormatSvg hands its result
 * straight to the drawing. A title line is a list of pieces whose order is the order of reading,
 * so each step appends its words after those already there.
 */
#include "count/svg_format.h"

#include <cstdint>
#include <string>

#include "count/format_pieces.h"
#include "count/statistics.h"

namespace skyl::count {

TitleLine HeatmapGroupLine(std::string_view label, const GroupDescription& group, bool unique) {
  TitleLine line;
  line.push_back({std::string(label)});
  std::string patterns;
  // Each pattern brings its own leading blank, so the label needs none after it.
  for (const std::string& pattern : group.Patterns) patterns += " " + pattern;
  line.push_back({patterns, true});
  std::string counts = ": " + CountedText(group.Tally.Records, "record", "records") + " in " +
                       CountedText(group.Files.size(), "file", "files");
  // With conditions, the counts so far become a piece of their own, since the conditions after
  // them must be a separate piece that may be cut. Clearing the string then lets the duplicates
  // follow the conditions: "9 records in 2 files, 6 selected where ..., 2 duplicates left out".
  if (!group.Where.empty()) {
    line.push_back({counts + ", " + std::to_string(group.Tally.Selected) + " selected"});
    line.push_back({WhereWords(group.Where), true});
    counts.clear();
  }
  if (group.Tally.Duplicates != 0) {
    counts += ", " + CountedText(group.Tally.Duplicates, "duplicate", "duplicates") +
              (unique ? " left out" : " counted");
  }
  if (!group.WithoutWhat.empty()) {
    counts += ", " + std::to_string(group.Without) + " without " + std::string(group.WithoutWhat);
  }
  // May be an empty piece, when conditions were given and nothing follows them.
  line.push_back({counts});
  return line;
}

void AddOverlapLines(const GroupDescription& group, const GroupDescription& control,
                     bool keep_overlap, TitleLine& group_line, TitleLine& baseline) {
  // The two branches read different tallies: the group's own overlap, told even when it is 0, or
  // the control's, told only when it is not.
  if (keep_overlap) {
    group_line.push_back({"; " + std::to_string(group.Tally.Overlap) + " also in the control"});
  } else if (control.Tally.Overlap != 0) {
    baseline.push_back(
        {", " + std::to_string(control.Tally.Overlap) + " also in the group left out"});
  }
}

HeatmapInput HeatmapOf(const CountReport& report) {
  HeatmapInput input;
  const chart::Grouping by = report.Result.By;
  input.By = by;
  input.Group = HeatmapGroupLine("Group:", report.Group, report.Unique);
  if (report.HasControl) {
    input.Baseline = HeatmapGroupLine("Baseline: the control", report.Control, report.Unique);
    // Must come before the formula is appended, so that the overlap stands right after the
    // control's counts.
    AddOverlapLines(report.Group, report.Control, report.KeepOverlap, input.Group, input.Baseline);
    input.Baseline.push_back({by == chart::Grouping::kSign ? "; E = N \xC3\x97 C_ps / C_p"
                                                           : "; E = N \xC3\x97 C_pl / C_p"});
  } else if (report.Result.Base == Baseline::kGiven) {
    input.Baseline = {
        {"Baseline: given proportions from "},
        {report.ExpectedFile, true},
        {by == chart::Grouping::kSign ? "; E = N \xC3\x97 P_ps" : "; E = N \xC3\x97 P_pl"}};
  } else {
    // "E = N/12 per sign", "E = 6/36 of N in the key sectors ...".
    input.Baseline = {
        {"Baseline: uniform, E = " + UniformShares(by, report.Result.KeySectors) +
         (report.Result.Marked
              ? "; --uniform marks (valid only where " + std::string(WhereValid(by)) + ")"
              : "; no cell is marked: compare with --control or --expected")}};
  }
  input.ColorRange = report.ColorRange;
  input.Alpha = kAlpha;
  input.TestedCells = report.Result.TestedCells;
  for (int p = 0; p < kResultPoints; ++p) {
    input.Listed[static_cast<std::size_t>(p)] = report.Result.Listed[p];
    const PlanetResult& planet = report.Result.Planets[p];
    HeatmapPlanet& row = input.Planets[p];
    row.N = planet.N;
    row.Tested = planet.Test == PlanetTest::kTested;
    row.Significant = planet.Significant;
    row.LowExpected = planet.Low == LowExpected::kYes;
    // Only the levels of this grouping are filled, 12 for signs; the rest of the row keeps its
    // initial values.
    for (int l = 0; l < report.Result.Levels; ++l) {
      const CellResult& cell = planet.Cells[l];
      row.Cells[l] = {cell.Observed, cell.Ratio, cell.Significant};
    }
  }
  return input;
}

void FormatSvg(const CountReport& report, std::string& out) {
  AppendHeatmapSvg(out, HeatmapOf(report));
}

}  // namespace skyl::count
