// The heatmap format of an aspect count: the pairs as the rows, in the plan's
// order, and the aspects as the columns, in the order asked, drawn from the
// pieces of count's heatmaps (count/heatmap_drawing.h): each cell shows O
// and is coloured by log2(O/E) against the control on the same scale, with a
// thick outline where its exact test stays significant after Bonferroni; n,
// the records with both positions known, beside each pair. Without a control
// there is no expected count and every cell is grey. As wide as count's
// page and as high as its rows need: up to 31 pairs fit A4 in landscape,
// more make the page longer. Pure functions, safe on any thread.
#ifndef SKYL_ASPECTS_ASPECT_SVG_FORMAT_H_
#define SKYL_ASPECTS_ASPECT_SVG_FORMAT_H_

#include <string>

#include "aspects/aspect_formats.h"
#include "count/heatmap_drawing.h"

namespace skyl::aspects {

// The height of a pair's row: 30 units, as count's planets, for up to 19
// pairs; less, down to 18, to keep up to 31 pairs on A4; 18 beyond.
int AspectHeatmapRowHeight(int pairs);

// The page's height: the title, the rows and the legend, rounded up to a
// whole number of 5 mm; 858 units (195 mm, within A4 in landscape) for 19
// to 31 pairs.
int AspectHeatmapHeight(int pairs);

// Where the cell of a pair and an aspect lies on the page.
count::Box AspectHeatmapCellBox(int pair, int aspect, int pairs, int aspects);

}  // namespace skyl::aspects

#endif  // SKYL_ASPECTS_ASPECT_SVG_FORMAT_H_
