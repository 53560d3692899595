// Datafile reading on several threads: a chunk source reads the file in
// chunks on worker threads, where each chunk's lines are examined and its
// records assembled from its first name line on, into a batch that the
// consumer's step takes there too; a joiner on the calling thread joins the
// line that each pair of chunks shares, runs the record state machine over
// the lines before each chunk's first name line, and hands the batches over
// in file order. Records, warnings, their line numbers and their order are
// exactly those of ReadBatches, since every rule of a line piece (its length
// limit, a carriage return before the line feed, a NUL) is local to its line,
// and a read that fails stops where one pass stops.
#ifndef SKYL_DATAFILE_PARALLEL_READER_H_
#define SKYL_DATAFILE_PARALLEL_READER_H_

#include <string_view>

#include "datafile/record_batch.h"
#include "datafile/record_reader.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::datafile {

// Reads the datafile open on fd, from its current offset, and hands its
// records to run as ReadBatches does, in chunks of tune.ChunkBytes. With no
// workers in queue, or fd not a regular file, it is ReadBatches itself. On
// kReadError, error holds errno. Joins run on the calling thread only.
ReadStatus ReadFileBatches(int fd, std::string_view file, BatchRun& run, work::WorkQueue& queue,
                           const work::Tuning& tune, int& error);

// The same for a consumer and the steps of its read.
template <BatchConsumer C>
ReadStatus ReadRecordsInParallel(int fd, std::string_view file, C& consumer, const ReadSteps& steps,
                                 work::WorkQueue& queue, const work::Tuning& tune, int& error) {
  ConsumerRun<C> run(consumer, steps);
  return ReadFileBatches(fd, file, run, queue, tune, error);
}

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_PARALLEL_READER_H_
