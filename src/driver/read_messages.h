// The read command's messages about one chart and one appended record: the
// chart reader and the datafile writer return statuses, and these turn them
// into the text the command prints to its console.
#ifndef SKYL_DRIVER_READ_MESSAGES_H_
#define SKYL_DRIVER_READ_MESSAGES_H_

#include <cstdio>

#include "chart/chart_reader.h"
#include "datafile/datafile_writer.h"

namespace skyl::driver {

// Prints what result says of the chart at path. Returns whether the chart can
// be used; when not, the run must stop.
bool ReportChart(const char* path, const chart::ChartResult& result, std::FILE* console);

// Prints what status says of appending to the datafile at path. Returns
// whether the record was appended.
bool ReportAppend(const char* path, datafile::AppendStatus status, std::FILE* console);

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_READ_MESSAGES_H_
