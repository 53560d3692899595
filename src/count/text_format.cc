/*
 * Writes a count report as aligned plain text: the groups and baseline, grids of counts and
 * ratios, a table of tests per planet with its legend, and last the list of marked cells.
 * FormatText fills each Grid with finished texts, and AppendGrid measures them, picks the block
 * size and lays them out. The table of tests has fixed widths instead, which its heading and its
 * rows each spell out and which must change together. A report without marks ends before the list
 * of cells.
 */
#include "count/text_format.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "count/columns.h"
#include "count/format_pieces.h"

namespace skyl::count {

namespace {

using chart::MostLevels;
using chart::PlanetCount;
using chart::PlanetNameTable;

// A 19 x k table of right-aligned texts under the short names of the k
// levels, with an optional column before the levels and an optional mark
// after each cell. It is cut into blocks of levels, as many in each, where
// the whole would be too wide: the 36 decans come in blocks of 12 (four
// signs) however few the digits.
struct Grid {
  // Decides how many of the MostLevels columns are used.
  chart::Grouping By = chart::Grouping::kSign;
  std::string Title;
  std::string FirstHeading;  // of the column before the levels; empty for none
  std::string First[PlanetCount];
  std::string Cells[PlanetCount][MostLevels];
  // Read only when HasMarks is set.
  bool Marks[PlanetCount][MostLevels] = {};
  // Keeps one column after each cell for the mark, in the headings too, even if no cell is marked.
  bool HasMarks = false;
};

// Measures all the texts before writing any, so that one cell width serves all the blocks and
// their columns line up.
void AppendGrid(std::string& out, const Grid& grid) {
  const int levels = chart::LevelCount(grid.By);
  std::size_t first_width = grid.FirstHeading.size();
  std::size_t cell_width = 3;
  for (int l = 0; l < levels; ++l) {
    cell_width = std::max(cell_width, chart::LevelShortName(grid.By, l).size());
  }
  for (int p = 0; p < PlanetCount; ++p) {
    first_width = std::max(first_width, grid.First[p].size());
    for (int l = 0; l < levels; ++l) cell_width = std::max(cell_width, grid.Cells[p][l].size());
  }
  const bool has_first = !grid.FirstHeading.empty();
  const std::size_t mark = grid.HasMarks ? 1 : 0;
  // The width that every block repeats: the planet's name and, if there is one, the first column
  // with the blank before it.
  const std::size_t fixed = kLabelWidth + (has_first ? first_width + 1 : 0);
  // The largest whole part of the levels that fits.
  int per_block = levels;
  // Tries ever smaller blocks but takes only divisors of the level count: for 36 levels 36, 18,
  // 12, 9 and so on. So all blocks are equally wide, and the loops below never run past the last
  // level. At 1 the search ends, whether or not that fits.
  for (; per_block > 1; --per_block) {
    if (levels % per_block != 0) continue;
    // A level takes a blank, its cell and the mark's column: 12 levels of width 5 with marks need
    // 12 x (5 + 1 + 1) = 84 columns beside the fixed part.
    if (fixed + static_cast<std::size_t>(per_block) * (cell_width + 1 + mark) <= kTextWidth) break;
  }
  out.append("\n").append(grid.Title).append("\n");
  for (int from = 0; from < levels; from += per_block) {
    if (from != 0) out.push_back('\n');
    out.append(kLabelWidth, ' ');
    if (has_first) {
      out.push_back(' ');
      AppendPadded(out, grid.FirstHeading, first_width, true);
    }
    for (int l = from; l < from + per_block; ++l) {
      out.push_back(' ');
      AppendPadded(out, chart::LevelShortName(grid.By, l), cell_width, true);
      // Fills the mark's column, so that the headings stay over their cells.
      out.append(mark, ' ');
    }
    EndLine(out);
    for (int p = 0; p < PlanetCount; ++p) {
      AppendPadded(out, PlanetNameTable[p], kLabelWidth, false);
      if (has_first) {
        out.push_back(' ');
        AppendPadded(out, grid.First[p], first_width, true);
      }
      for (int l = from; l < from + per_block; ++l) {
        out.push_back(' ');
        AppendPadded(out, grid.Cells[p][l], cell_width, true);
        if (grid.HasMarks) out.push_back(grid.Marks[p][l] ? '*' : ' ');
      }
      // No blanks at a line's end.
      EndLine(out);
    }
  }
}

// A level as the text speaks of one: "a sign", "an element".
std::string ALevel(chart::Grouping by) {
  const std::string_view name = chart::GroupingName(by);
  // Only a leading "e" brings "an"; a grouping whose name began with another vowel would need a
  // case here. The name must not be empty.
  return (name.front() == 'e' ? "an " : "a ") + std::string(name);
}

}  // namespace

void FormatText(const CountReport& report, std::string& out) {
  const CountResult& result = report.Result;
  const chart::Grouping by = result.By;
  const int levels = result.Levels;
  const std::string per_level = " per " + std::string(chart::GroupingName(by));
  // A null control tells that the report has none.
  AppendTextGroups(out, report.Group, report.HasControl ? &report.Control : nullptr, report.Unique,
                   report.KeepOverlap);
  out.append("baseline: ").append(BaselineNote(report)).push_back('\n');

  // Large (19 x 36 texts each): on the heap.
  const auto observed = std::make_unique<Grid>();
  observed->By = by;
  observed->Title = "observed count" + per_level + " (N: records with a known position)";
  observed->FirstHeading = "N";
  for (int p = 0; p < PlanetCount; ++p) {
    const PlanetResult& planet = result.Planets[p];
    observed->First[p] = UnsignedText(planet.N);
    // Fills result.Levels cells, while AppendGrid reads as many as chart::LevelCount gives for By.
    // The two must agree, or columns would be blank or missing.
    for (int l = 0; l < levels; ++l) observed->Cells[p][l] = UnsignedText(planet.Cells[l].Observed);
  }
  AppendGrid(out, *observed);

  // The control's grid has its own N and is freed at the end of this block, before the next large
  // grid is made.
  if (report.HasControl) {
    const auto control = std::make_unique<Grid>();
    control->By = by;
    control->Title = "control count" + per_level;
    control->FirstHeading = "N";
    for (int p = 0; p < PlanetCount; ++p) {
      const PlanetResult& planet = result.Planets[p];
      control->First[p] = UnsignedText(planet.ControlN);
      for (int l = 0; l < levels; ++l) {
        control->Cells[p][l] = UnsignedText(planet.Cells[l].ControlObserved);
      }
    }
    AppendGrid(out, *control);
  }

  const auto ratios = std::make_unique<Grid>();
  ratios->By = by;
  ratios->Title =
      "observed / expected (* exact test significant after Bonferroni; - no expected count)";
  ratios->HasMarks = true;
  for (int p = 0; p < PlanetCount; ++p) {
    for (int l = 0; l < levels; ++l) {
      const CellResult& cell = result.Planets[p].Cells[l];
      ratios->Cells[p][l] = TextReal("%.2f", cell.Ratio);
      // These marks come from the exact test of each cell, not from the planet's chi-square test.
      ratios->Marks[p][l] = cell.Significant;
    }
  }
  AppendGrid(out, *ratios);

  // The effect sizes: Cohen's w, and with a control Cramer's V too; and the
  // Monte Carlo p when simulated, with Holm's correction, which then marks.
  const bool simulated = result.Simulations != 0;
  const bool control = report.HasControl;
  out.append(simulated ? "\nchi-square test per planet (* Monte Carlo p significant after Holm)\n"
                       : "\nchi-square test per planet (* significant after Holm)\n");
  // The 10 columns of the planet's name and the blank that each row puts after it.
  out.append(11, ' ');
  AppendPadded(out, "chi2", 10, true);
  AppendPadded(out, "df", 4, true);
  AppendPadded(out, "p", 12, true);
  AppendPadded(out, "p_holm", 12, true);
  // Stands over the star of the chi-square test; with simulations, a second such blank follows
  // p_mc_holm.
  out.push_back(' ');
  AppendPadded(out, "w", 9, true);
  if (control) AppendPadded(out, "V", 9, true);
  if (simulated) {
    AppendPadded(out, "p_mc", 12, true);
    AppendPadded(out, "p_mc_holm", 12, true);
    out.push_back(' ');
  }
  out.append("   low expected\n");
  bool any_low = false;  // a tested planet with a low expected count
  for (int p = 0; p < PlanetCount; ++p) {
    const PlanetResult& planet = result.Planets[p];
    AppendPadded(out, PlanetNameTable[p], 10, false);
    // The reason takes the place of all the numbers, and the planet does not count towards
    // any_low.
    if (planet.Test != PlanetTest::kTested) {
      out.append(" not tested: ").append(NotTestedReason(planet.Test, by)).append("\n");
      continue;
    }
    const bool low = planet.Low == LowExpected::kYes;
    any_low = any_low || low;
    out.push_back(' ');  // a wide value never runs into the name
    AppendPadded(out, Printed("%.6g", planet.Chi2), 10, true);
    AppendPadded(out, UnsignedText(static_cast<std::uint64_t>(planet.Df)), 4, true);
    AppendPadded(out, Printed("%.4g", planet.P), 12, true);
    AppendPadded(out, Printed("%.4g", planet.PHolm), 12, true);
    // Significant is one flag, shown once in a row: here without simulations, after p_mc_holm with
    // them. The blank keeps the columns in line.
    out.push_back(!simulated && planet.Significant ? '*' : ' ');
    AppendPadded(out, TextReal("%.4g", planet.CohenW), 9, true);
    if (control) AppendPadded(out, TextReal("%.4g", planet.CramerV), 9, true);
    if (simulated) {
      AppendPadded(out, TextReal("%.4g", planet.PMonteCarlo), 12, true);
      AppendPadded(out, TextReal("%.4g", planet.PMonteCarloHolm), 12, true);
      out.push_back(planet.Significant ? '*' : ' ');
    }
    out.append("   ").append(low ? "yes" : "no").append("\n");
  }

  out.append("\n* ").append(ALevel(by));
  out.append(simulated ? " whose exact test, or a planet whose Monte Carlo p, stays significant at "
                         "alpha = "
                       : " whose exact test, or a planet whose chi-square test, stays significant "
                         "at alpha = ");
  // The level is written out as text, so it must be kept equal to the alpha that the tests use.
  out.append("0.05\n  after Bonferroni's correction over ");
  AppendCounted(out, static_cast<std::uint64_t>(result.TestedCells), "exact test", "exact tests");
  out.append(" or Holm's over ");
  AppendCounted(out, static_cast<std::uint64_t>(result.TestedPlanets), "chi-square test",
                "chi-square tests");
  out.push_back('\n');
  // The baseline decides how w is worked out. Without a control, chi2 = 8 over N = 200 gives
  // sqrt(0.04) = 0.2. With one, w compares the shares themselves, and V divides chi2 by the
  // records of both groups.
  if (control) {
    out.append(
        "w: Cohen's w of the group's shares p against the control's p_c, sqrt(sum (p - p_c)^2 / "
        "p_c)\n"
        "V: Cramer's V, sqrt(chi2 / (N + C_p)), which shrinks as the control grows\n");
  } else {
    out.append("w: Cohen's w, sqrt(chi2 / N)\n");
  }
  if (simulated) {
    out.append("p_mc: the Monte Carlo p of the chi-square test, ");
    AppendCounted(out, result.Simulations, "simulation", "simulations");
    out.append(", seed ");
    AppendUnsigned(out, result.Seed);
    out.append("\np_mc_holm: p_mc after Holm's correction over the planets simulated\n");
  }
  out.append(
      "low expected: an expected count below 5 in a tested cell, where the chi-square test is "
      "unreliable\n");
  // Needs marks, no simulation and a tested planet with a low expected count. With simulations the
  // Monte Carlo p carries the planet's mark, so the note would not apply.
  if (result.Marked && !simulated && any_low) out.append(kLowExpectedUnmarked).push_back('\n');

  // Without marks no cell can be listed, so the note ends the text.
  if (!result.Marked) {
    out.append("\n").append(kUnmarkedUniform).append("\n");
    return;
  }
  // Grows from 6 to the longest level name, measured over all levels and not only the marked ones.
  std::size_t level_width = 6;
  for (int l = 0; l < levels; ++l) {
    level_width = std::max(level_width, chart::LevelName(by, l).size());
  }
  std::vector<MarkedCell> marked;
  // Cells are listed in planet order, then level order, not by their p values.
  for (int p = 0; p < PlanetCount; ++p) {
    for (int l = 0; l < levels; ++l) {
      const CellResult& cell = result.Planets[p].Cells[l];
      if (!cell.Significant) continue;
      marked.push_back({std::string(PlanetNameTable[p]), std::string(chart::LevelName(by, l)),
                        cell.Observed, cell.Expected, cell.Ratio, cell.RatioLow, cell.RatioHigh,
                        cell.PExact, cell.PExactBonferroni});
    }
  }
  // With nothing collected, the words in None stand for the list.
  AppendMarkedCells(out,
                    {.FirstHeading = "planet",
                     .SecondHeading = chart::GroupingName(by),
                     .FirstWidth = kLabelWidth,
                     .SecondWidth = level_width,
                     .WithInterval = true,
                     .Confidence = result.Confidence,
                     .PHeading = "p_exact",
                     .None = "no cell is significant"},
                    marked);
}

}  // namespace skyl::count
