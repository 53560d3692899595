// Datafile loading for write: every record of a datafile, in file order, into
// a list of person records, with the reader's warnings handed to a sink.
#ifndef SKYL_DATAFILE_DATAFILE_READER_H_
#define SKYL_DATAFILE_DATAFILE_READER_H_

#include <cstdint>

#include "datafile/record_batch.h"
#include "lls/lls.h"
#include "text/line_reader.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::datafile {

enum class LoadStatus {
  kLoaded,       // every record of the input is in the list
  kOpenError,    // the file could not be opened
  kOutOfMemory,  // the list could not take a record; loading stopped
  kReadError,    // reading failed part-way
};

// Reads the lines of one datafile and adds each record after the current item
// of people (starting after its first item), counting it in count. Warnings go
// to warnings (nullptr: dropped).
LoadStatus LoadDatafileLines(text::LineCursor& lines, lls::List people, std::int32_t& count,
                             WarningSink* warnings);
LoadStatus LoadDatafileLines(text::FileLineReader& lines, lls::List people, std::int32_t& count,
                             WarningSink* warnings);

// Loads the datafile at path into people, its lines examined on the workers
// of queue when it has any. Prints nothing: anything but kLoaded means the run
// must stop, and the caller says why.
LoadStatus LoadDatafile(const char* path, lls::List people, std::int32_t& count,
                        WarningSink* warnings, work::WorkQueue& queue,
                        const work::Tuning& tune = {});

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_DATAFILE_READER_H_
