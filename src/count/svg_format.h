// The heatmap format of the counts: what count computed, put into the
// picture's terms (heatmap.h) and drawn. Pure functions, safe on any thread.
#ifndef SKYL_COUNT_SVG_FORMAT_H_
#define SKYL_COUNT_SVG_FORMAT_H_

#include <string>
#include <string_view>

#include "count/count_report.h"
#include "count/heatmap.h"

namespace skyl::count {

// A group's title line in a heatmap: "LABEL PATTERN...: R records in F
// files", how many were selected and by which conditions where conditions
// chose them ("12 selected where Sun in fire"), and the duplicates where
// there are any (left out when unique, else counted). The patterns and the
// conditions are the parts that may be cut to fit.
TitleLine HeatmapGroupLine(std::string_view label, const GroupDescription& group, bool unique);

// Tells, against a control, the records that the group and the control
// share: on the group's line with --keep-overlap (keep_overlap), else on
// the baseline's as left out of the control where there are any.
void AddOverlapLines(const GroupDescription& group, const GroupDescription& control,
                     bool keep_overlap, TitleLine& group_line, TitleLine& baseline);

// The cells, marks and title lines of the heatmap of report.
HeatmapInput HeatmapOf(const CountReport& report);

// Appends the heatmap of report, a whole SVG document, to out. Throws
// std::bad_alloc.
void FormatSvg(const CountReport& report, std::string& out);

}  // namespace skyl::count

#endif  // SKYL_COUNT_SVG_FORMAT_H_
