// Datafile reading on several threads: the file is cut into chunks that
// worker threads read and examine, each assembling its chunk's records from
// the chunk's first name line on; the calling thread joins the line that
// each pair of chunks shares and runs the record state machine over the
// rest, in file order. Records, warnings and their line numbers are exactly
// those of ReadRecords, since every rule of a line piece (its length limit,
// a carriage return before the line feed, a NUL) is local to its line; so is
// their order, except that a consumer handing out parts gets a chunk's
// warnings before its part is joined.
#ifndef SKYL_DATAFILE_PARALLEL_READER_H_
#define SKYL_DATAFILE_PARALLEL_READER_H_

#include <cstddef>
#include <string_view>

#include "datafile/record_reader.h"
#include "work/work_queue.h"

namespace skyl::datafile {

struct ChunkSizes {
  // Bytes read for one chunk (0 is taken as 1). Of a line that runs on over
  // chunks, at most a chunk and a few hundred bytes are held, however long
  // it is.
  std::size_t Target = std::size_t{128} << 10;
};

// Reads the datafile open on fd, from its current offset, and hands its
// records to consumer as ReadRecords does. With no workers in queue, or fd not
// a regular file, it is ReadRecords itself. On kReadError, error holds errno.
// The consumer is called on the calling thread only.
ReadStatus ReadRecordsInParallel(int fd, std::string_view file, RecordConsumer& consumer,
                                 work::WorkQueue& queue, int& error,
                                 const ChunkSizes& sizes = ChunkSizes{});

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_PARALLEL_READER_H_
