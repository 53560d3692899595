#include "count/text_format.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

#include "count/columns.h"

namespace skyl::count {

namespace {

using chart::PlanetCount;
using chart::PlanetNameTable;
using chart::SignAbbrevTable;
using chart::SignCount;

constexpr std::size_t kTextWidth = 100;

std::string Printed(const char* format, double value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, value);
  return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 63)));
}

std::string Unsigned(std::uint64_t value) {
  std::string text;
  AppendUnsigned(text, value);
  return text;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (right) out.append(pad, ' ');
  out.append(text);
  if (!right) out.append(pad, ' ');
}

// Words after a label, wrapped at kTextWidth; a word too long for a line
// stays whole on a line of its own.
void AppendWrapped(std::string& out, std::string_view label,
                   const std::vector<std::string>& words) {
  constexpr std::size_t kIndent = 10;
  AppendPadded(out, label, kIndent, false);
  std::size_t column = kIndent;
  bool first = true;
  for (const std::string& word : words) {
    if (!first && column + 1 + word.size() > kTextWidth) {
      out.append("\n").append(kIndent, ' ');
      column = kIndent;
      first = true;
    }
    if (!first) {
      out.push_back(' ');
      ++column;
    }
    out.append(word);
    column += word.size();
    first = false;
  }
  out.push_back('\n');
}

void AppendGroupText(std::string& out, std::string_view label, const GroupDescription& group,
                     bool unique, bool with_overlap) {
  AppendWrapped(out, label, group.Patterns);
  const GroupTally& tally = group.Tally;
  out.append(10, ' ');
  AppendUnsigned(out, tally.Records);
  out.append(tally.Records == 1 ? " record in " : " records in ");
  AppendUnsigned(out, group.Files.size());
  out.append(group.Files.size() == 1 ? " file; " : " files; ");
  AppendUnsigned(out, tally.Duplicates);
  out.append(tally.Duplicates == 1 ? " duplicate" : " duplicates");
  if (tally.Duplicates != 0) out.append(unique ? ", left out" : ", counted");
  if (with_overlap) {
    out.append("; ");
    AppendUnsigned(out, tally.Overlap);
    out.append(" also in the control");
  }
  out.push_back('\n');
}

// A 19 x 12 table of right-aligned texts under the sign abbreviations, with
// an optional column before the signs and an optional mark after each cell.
// It is cut into blocks of signs where the whole would be too wide.
struct Grid {
  std::string Title;
  std::string FirstHeading;  // of the column before the signs; empty for none
  std::string First[PlanetCount];
  std::string Cells[PlanetCount][SignCount];
  bool Marks[PlanetCount][SignCount] = {};
  bool HasMarks = false;
};

void AppendGrid(std::string& out, const Grid& grid) {
  constexpr std::size_t kLabel = 10;
  std::size_t first_width = grid.FirstHeading.size();
  std::size_t cell_width = 3;
  for (int p = 0; p < PlanetCount; ++p) {
    first_width = std::max(first_width, grid.First[p].size());
    for (int s = 0; s < SignCount; ++s) cell_width = std::max(cell_width, grid.Cells[p][s].size());
  }
  const bool has_first = !grid.FirstHeading.empty();
  const std::size_t mark = grid.HasMarks ? 1 : 0;
  const std::size_t fixed = kLabel + (has_first ? first_width + 1 : 0);
  int per_block = SignCount;
  for (const int signs : {12, 6, 4, 3, 2, 1}) {
    per_block = signs;
    if (fixed + static_cast<std::size_t>(signs) * (cell_width + 1 + mark) <= kTextWidth) break;
  }
  out.append("\n").append(grid.Title).append("\n");
  for (int from = 0; from < SignCount; from += per_block) {
    if (from != 0) out.push_back('\n');
    out.append(kLabel, ' ');
    if (has_first) {
      out.push_back(' ');
      AppendPadded(out, grid.FirstHeading, first_width, true);
    }
    for (int s = from; s < from + per_block; ++s) {
      out.push_back(' ');
      AppendPadded(out, SignAbbrevTable[s], cell_width, true);
      out.append(mark, ' ');
    }
    while (out.back() == ' ') out.pop_back();
    out.push_back('\n');
    for (int p = 0; p < PlanetCount; ++p) {
      AppendPadded(out, PlanetNameTable[p], kLabel, false);
      if (has_first) {
        out.push_back(' ');
        AppendPadded(out, grid.First[p], first_width, true);
      }
      for (int s = from; s < from + per_block; ++s) {
        out.push_back(' ');
        AppendPadded(out, grid.Cells[p][s], cell_width, true);
        if (grid.HasMarks) out.push_back(grid.Marks[p][s] ? '*' : ' ');
      }
      // No blanks at a line's end.
      while (out.back() == ' ') out.pop_back();
      out.push_back('\n');
    }
  }
}

std::string TextReal(const char* format, double value) {
  return IsNone(value) ? "-" : Printed(format, value);
}

}  // namespace

void FormatText(const CountReport& report, std::string& out) {
  const CountResult& result = report.Result;
  AppendGroupText(out, "group:", report.Group, report.Unique, report.HasControl);
  if (report.HasControl) {
    AppendGroupText(out, "control:", report.Control, report.Unique, false);
  } else {
    out.append("control:  none\n");
  }
  out.append("baseline: ").append(report.HasControl ? kControlNote : kUniformNote).append("\n");

  Grid observed;
  observed.Title = "observed count per sign (N: records with a known position)";
  observed.FirstHeading = "N";
  for (int p = 0; p < PlanetCount; ++p) {
    const PlanetResult& planet = result.Planets[p];
    observed.First[p] = Unsigned(planet.N);
    for (int s = 0; s < SignCount; ++s) observed.Cells[p][s] = Unsigned(planet.Cells[s].Observed);
  }
  AppendGrid(out, observed);

  if (report.HasControl) {
    Grid control;
    control.Title = "control count per sign";
    control.FirstHeading = "N";
    for (int p = 0; p < PlanetCount; ++p) {
      const PlanetResult& planet = result.Planets[p];
      control.First[p] = Unsigned(planet.ControlN);
      for (int s = 0; s < SignCount; ++s) {
        control.Cells[p][s] = Unsigned(planet.Cells[s].ControlObserved);
      }
    }
    AppendGrid(out, control);
  }

  Grid ratios;
  ratios.Title = "observed / expected (* significant after Bonferroni; - no expected count)";
  ratios.HasMarks = true;
  for (int p = 0; p < PlanetCount; ++p) {
    for (int s = 0; s < SignCount; ++s) {
      const CellResult& cell = result.Planets[p].Cells[s];
      ratios.Cells[p][s] = TextReal("%.2f", cell.Ratio);
      ratios.Marks[p][s] = cell.Significant;
    }
  }
  AppendGrid(out, ratios);

  out.append("\nchi-square test per planet (* significant after Holm)\n");
  out.append("                 chi2  df           p      p_holm   low expected\n");
  for (int p = 0; p < PlanetCount; ++p) {
    const PlanetResult& planet = result.Planets[p];
    AppendPadded(out, PlanetNameTable[p], 10, false);
    if (planet.Test != PlanetTest::kTested) {
      out.append(" not tested: ").append(NotTestedReason(planet.Test)).append("\n");
      continue;
    }
    out.push_back(' ');  // a wide value never runs into the name
    AppendPadded(out, Printed("%.6g", planet.Chi2), 10, true);
    AppendPadded(out, Unsigned(static_cast<std::uint64_t>(planet.Df)), 4, true);
    AppendPadded(out, Printed("%.4g", planet.P), 12, true);
    AppendPadded(out, Printed("%.4g", planet.PHolm), 12, true);
    out.push_back(planet.Significant ? '*' : ' ');
    out.append("  ").append(planet.Low == LowExpected::kYes ? "yes" : "no").append("\n");
  }

  out.append("\n* a sign whose z test, or a planet whose chi-square test, stays significant at\n");
  out.append("  alpha = 0.05 after Bonferroni's correction over ");
  AppendUnsigned(out, static_cast<std::uint64_t>(result.TestedCells));
  out.append(result.TestedCells == 1 ? " z test" : " z tests");
  out.append(" or Holm's over ");
  AppendUnsigned(out, static_cast<std::uint64_t>(result.TestedPlanets));
  out.append(result.TestedPlanets == 1 ? " chi-square test\n" : " chi-square tests\n");
  out.append("low expected: an expected count below 5, where the chi-square test is unreliable\n");
}

}  // namespace skyl::count
