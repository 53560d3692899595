// Datafile loading for write: every record of a datafile, in file order, into
// a list of person records, with the reader's warnings on the console.
#ifndef SKYL_DATAFILE_DATAFILE_READER_H_
#define SKYL_DATAFILE_DATAFILE_READER_H_

#include <cstdint>
#include <cstdio>

#include "lls/lls.h"
#include "text/line_reader.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::datafile {

enum class LoadStatus {
  kLoaded,       // every record of the input is in the list
  kOutOfMemory,  // the list could not take a record; loading stopped
  kReadError,    // reading failed part-way
};

// Reads the lines of one datafile and adds each record after the current item
// of people (starting after its first item), counting it in count. Warnings go
// to console.
LoadStatus LoadDatafileLines(text::LineCursor& lines, lls::List people, std::int32_t& count,
                             std::FILE* console);
LoadStatus LoadDatafileLines(text::FileLineReader& lines, lls::List people, std::int32_t& count,
                             std::FILE* console);

// Loads the datafile at path into people, its lines examined on the workers
// of queue when it has any. Returns false, after printing the reason to
// console, when the file cannot be opened or read or the records do not fit
// in memory; the run must then stop.
bool LoadDatafile(const char* path, lls::List people, std::int32_t& count, std::FILE* console,
                  work::WorkQueue& queue, const work::Tuning& tune = {});

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_DATAFILE_READER_H_
