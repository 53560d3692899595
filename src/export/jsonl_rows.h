// The export's JSON Lines: one JSON object per person and line, its known
// planets by name. Plain functions; any thread.
#ifndef SKYL_EXPORT_JSONL_ROWS_H_
#define SKYL_EXPORT_JSONL_ROWS_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "chart/person.h"

namespace skyl::exporting {

// Room that the JSON line of one record needs at most, for a file name of
// file_size bytes.
std::size_t JsonLineMax(std::size_t file_size);

// Writes the JSON line of person, the record numbered record that starts at
// line of file, into out; returns the end of what it wrote.
char* WriteJsonLine(char* out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line);

// The same, appended to out.
void AppendJsonLine(std::string& out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_JSONL_ROWS_H_
