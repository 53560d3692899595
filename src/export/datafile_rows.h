// The datafile records that select writes: each record byte for byte as the
// datafile writer makes it (datafile::FormatPersonRecord), so that the output
// is an ordinary datafile, written into a caller's buffer as the export's
// row writers are. Plain functions; any thread.
#ifndef SKYL_EXPORT_DATAFILE_ROWS_H_
#define SKYL_EXPORT_DATAFILE_ROWS_H_

#include <cstddef>

#include "chart/person.h"

namespace skyl::exporting {

// Room that one record needs at most.
std::size_t DatafileRecordMax();

// Writes person's record into out; returns the end of what it wrote.
char* WriteDatafileRecord(char* out, const chart::PersonRecord& person);

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_DATAFILE_ROWS_H_
