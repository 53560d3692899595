/*
 * Tells whether chart details differ from an all-zero value anywhere.
 */
#include "chart/chart_details.h"

namespace skyl::chart {

bool HasAnyDetail(const ChartDetails& details) {
  return !(details == ChartDetails{});
}

}  // namespace skyl::chart
