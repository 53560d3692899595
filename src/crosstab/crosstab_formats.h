// The output formats of a cross-tabulation (text, CSV, JSON, the SVG heatmap)
// and their registry: the names that --format takes, the extensions of an
// output file that pick them, and their writers. CSV has one row per cell,
// the table's test repeated on each; JSON the same keys, the table's once.
// Pure functions, safe on any thread.
#ifndef SKYL_CROSSTAB_CROSSTAB_FORMATS_H_
#define SKYL_CROSSTAB_CROSSTAB_FORMATS_H_

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "count/count_report.h"
#include "crosstab/crosstab_analysis.h"
#include "text/format_registry.h"

namespace skyl::crosstab {

// What the formats are written from: the groups as the user gave them and as
// they were read, and the analysed result.
struct CrosstabReport {
  count::GroupDescription Group;
  count::GroupDescription Control;  // empty without a control
  bool Unique = false;              // duplicates were left out of the counts
  // The heatmap's colour scale: log2 O/E at full red (--color-range).
  double ColorRange = 1.0;
  // The control's records that are also in the group were counted in it
  // (else left out of it).
  bool KeepOverlap = false;
  CrosstabResult Result;
};

inline constexpr std::string_view kIndependenceNote =
    "independence, E = R_i x C_j / n from the group's own margins";
inline constexpr std::string_view kControlNote =
    "control, E = n x K_ij / K from the control's own table";

// Each appends report, in one format, to out. CSV's columns are a cell's JSON
// keys, then the table's, on every row. Throw std::bad_alloc.
void FormatText(const CrosstabReport& report, std::string& out);
void FormatCsv(const CrosstabReport& report, std::string& out);
void FormatJson(const CrosstabReport& report, std::string& out);
// The heatmap, a whole SVG document (crosstab_svg_format.cc).
void FormatSvg(const CrosstabReport& report, std::string& out);

using CrosstabWriter = void (*)(const CrosstabReport& report, std::string& out);
using CrosstabFormat = text::OutputFormat<CrosstabWriter>;

// The formats, the default first.
inline constexpr std::array<CrosstabFormat, 4> kCrosstabFormats = {{
    {"text", ".txt", "", &FormatText},
    {"csv", ".csv", "", &FormatCsv},
    {"json", ".json", "", &FormatJson},
    {"svg", ".svg", "a heatmap", &FormatSvg},
}};

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_FORMATS_H_
