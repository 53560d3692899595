// The heatmap of a count: what count computed, put into the picture's terms.
#ifndef SKYL_DRIVER_COUNT_HEATMAP_H_
#define SKYL_DRIVER_COUNT_HEATMAP_H_

#include "count/formats.h"
#include "export/heatmap.h"

namespace skyl::driver {

// The cells, marks and title lines of the heatmap of report.
exporting::HeatmapInput HeatmapOf(const count::CountReport& report);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_COUNT_HEATMAP_H_
