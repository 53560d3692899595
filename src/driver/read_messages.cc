/*
 * Turns the status of a chart read or a record append into console text and a yes or no for the
 * caller. Success prints nothing, except for the warning about a cut name.
 */
#include "driver/read_messages.h"

namespace skyl::driver {

bool ReportChart(const char* path, const chart::ChartResult& result, std::FILE* console) {
  if (result.Status == chart::ChartStatus::kOpenError) {
    std::fprintf(console, "unable to open %s\n", path);
    return false;
  }
  // The warning is separate from the status: it comes before a read error's message and also with
  // a usable chart. A file that could not be opened has returned above, so it never gets one.
  if (result.NameCut) std::fprintf(console, "warning: long name cut (line 1)\n");
  switch (result.Status) {
    case chart::ChartStatus::kRead:
      return true;
    case chart::ChartStatus::kNoName:
      // doc/compatibility.md#no-name: v5.30, where the usage text says v5.80.
      std::fprintf(console,
                   "Unable to find person's name in chart %s.\n"
                   "Is it an Astrolog v5.30 compatible chart?\n",
                   path);
      return false;
    case chart::ChartStatus::kReadError:
      std::fprintf(console, "unable to read %s\n", path);
      return false;
    case chart::ChartStatus::kOpenError:
      // Already answered before the switch.
      break;
  }
  return false;
}

bool ReportAppend(const char* path, datafile::AppendStatus status, std::FILE* console) {
  switch (status) {
    case datafile::AppendStatus::kAppended:
      return true;
    case datafile::AppendStatus::kOpenError:
      std::fprintf(console, "unable to open %s for writing\n", path);
      return false;
    case datafile::AppendStatus::kWriteError:
      std::fprintf(console, "unable to write %s\n", path);
      return false;
  }
  return false;
}

}  // namespace skyl::driver
