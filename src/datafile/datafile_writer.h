// Datafile writer: appends one person record in the datafile's text format
// (doc/datafile-format.md). Each record reaches the file in one write, so a
// datafile holds whole records even when runs append to it at the same time,
// and a record that cannot be written whole is taken back.
#ifndef SKYL_DATAFILE_DATAFILE_WRITER_H_
#define SKYL_DATAFILE_DATAFILE_WRITER_H_

#include <array>
#include <string>
#include <string_view>

#include "chart/chart_details.h"
#include "chart/person.h"

namespace skyl::datafile {

// The record keywords, in the order in which the reader tries them.
inline constexpr std::array<std::string_view, 2> RecordKeywordTable = {"Name", "End"};

// Appends person's record, exactly as it goes into the file, to out; with
// details that hold anything, their lines (datafile/detail_lines.h) before
// the end line.
void FormatPersonRecord(const chart::PersonRecord& person, std::string& out,
                        const chart::ChartDetails* details = nullptr);

enum class AppendStatus {
  kAppended,
  kOpenError,   // the file could not be opened or created
  kWriteError,  // the record could not be written whole (and was taken back), or the
                // close failed
};

// Appends person's record to the datafile at path, creating the file if need
// be. Prints nothing: the caller tells the user what the status means.
AppendStatus AppendPersonRecord(const char* path, const chart::PersonRecord& person,
                                const chart::ChartDetails* details = nullptr);

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_DATAFILE_WRITER_H_
