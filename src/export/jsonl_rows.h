// The export's JSON Lines: one JSON object per person and line, its known
// points by name (the 19 planets, then the node, the Ascendant and the
// Midheaven), then its birth data and its houses. Every key is there for
// every record, null where unknown. Plain functions; any thread.
#ifndef SKYL_EXPORT_JSONL_ROWS_H_
#define SKYL_EXPORT_JSONL_ROWS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chart/chart_details.h"
#include "chart/person.h"

namespace skyl::exporting {

// Room that the JSON line of one record needs at most, for a file name of
// file_size bytes.
std::size_t JsonLineMax(std::size_t file_size);

// Writes the JSON line of person, the record numbered record that starts at
// line of file, into out; returns the end of what it wrote. details, or
// nullptr for none, gives what the record knows beyond its 19 positions.
char* WriteJsonLine(char* out, const chart::PersonRecord& person,
                    const chart::ChartDetails* details, long long record, std::string_view file,
                    long long line);

// The same, appended to out.
void AppendJsonLine(std::string& out, const chart::PersonRecord& person,
                    const chart::ChartDetails* details, long long record, std::string_view file,
                    long long line);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_JSONL_ROWS_H_
