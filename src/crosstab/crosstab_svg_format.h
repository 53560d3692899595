// The heatmap format of a cross-tabulation: the analysed table put into the
// terms of the grid heatmap (count/grid_heatmap.h) and drawn. Pure
// functions, safe on any thread.
#ifndef SKYL_CROSSTAB_CROSSTAB_SVG_FORMAT_H_
#define SKYL_CROSSTAB_CROSSTAB_SVG_FORMAT_H_

#include "count/grid_heatmap.h"
#include "crosstab/crosstab_formats.h"

namespace skyl::crosstab {

// The cells, totals and texts of the heatmap of report.
count::GridHeatmapInput HeatmapOf(const CrosstabReport& report);

}  // namespace skyl::crosstab

#endif  // SKYL_CROSSTAB_CROSSTAB_SVG_FORMAT_H_
