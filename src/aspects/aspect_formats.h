// The output formats of an aspect count (text, CSV, JSON, the SVG heatmap)
// and their registry: the names that --format takes, the extensions of an
// output file that pick them, and their writers. CSV has one row per pair
// and aspect, pairs in the plan's order and each pair's aspects in the order
// asked; JSON's cells and the text's tables carry the same values. Pure
// functions of the report.
#ifndef SKYL_ASPECTS_ASPECT_FORMATS_H_
#define SKYL_ASPECTS_ASPECT_FORMATS_H_

#include <array>
#include <string>
#include <string_view>

#include "aspects/aspect_analysis.h"
#include "aspects/aspect_plan.h"
#include "count/count_report.h"
#include "text/format_registry.h"

namespace skyl::aspects {

// What the formats are written from: the groups as the user gave them and
// as they were read, what was counted, and the analysed result.
struct AspectReport {
  count::GroupDescription Group;
  bool HasControl = false;
  count::GroupDescription Control;  // empty without a control
  bool Unique = false;              // duplicates were left out of the counts
  // The heatmap's colour scale: log2 O/E at full red (--color-range).
  double ColorRange = 1.0;
  // The control's records that are also in the group were counted in it
  // (else left out of it).
  bool KeepOverlap = false;
  AspectPlan Plan;
  AspectResult Result;
};

inline constexpr std::string_view kNoBaselineNote =
    "none: aspect frequencies follow the planets' motions, so a control group is needed to "
    "test them";
inline constexpr std::string_view kControlNote = "control, E = n x C_a / C_n";

// The CSV header, without its line end.
inline constexpr std::string_view kCsvHeader =
    "pair,point_a,point_b,aspect,angle,orb,observed,n,percent,percent_low,percent_high,expected,"
    "ratio,ratio_low,ratio_high,z,p,p_exact,p_bonferroni,p_exact_bonferroni,p_bh,"
    "control_observed,control_n";

// Each appends report, in its format, to out.
void FormatAspectsText(const AspectReport& report, std::string& out);
void FormatAspectsCsv(const AspectReport& report, std::string& out);
void FormatAspectsJson(const AspectReport& report, std::string& out);
// The heatmap, a whole SVG document (aspect_svg_format.cc).
void FormatAspectsSvg(const AspectReport& report, std::string& out);

using AspectWriter = void (*)(const AspectReport& report, std::string& out);
using AspectFormat = text::OutputFormat<AspectWriter>;

// The formats of an aspect count, the default first.
inline constexpr std::array<AspectFormat, 4> kAspectFormats = {{
    {"text", ".txt", "", &FormatAspectsText},
    {"csv", ".csv", "", &FormatAspectsCsv},
    {"json", ".json", "", &FormatAspectsJson},
    {"svg", ".svg", "a heatmap", &FormatAspectsSvg},
}};

}  // namespace skyl::aspects

#endif  // SKYL_ASPECTS_ASPECT_FORMATS_H_
