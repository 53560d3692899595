/*
 * Loads person records into a list, from lines on the calling thread or from a file through the
 * parallel reader. Both ways use ListLoader as the consumer of record batches and first move the
 * list to its first item, so a later load goes in between the first record and the rest. A
 * consumer that stopped reading means that the list could not take a record, hence kStopped
 * becomes kOutOfMemory.
 */
#include "datafile/datafile_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>

#include "datafile/parallel_reader.h"
#include "datafile/record_reader.h"

namespace skyl::datafile {

namespace {

// Inserts each record after the list's current item, so that a file's records
// keep their order after the item the load started from.
class ListLoader {
 public:
  struct Result {};

  ListLoader(lls::List people, std::int32_t& count) : people_(people), count_(count) {}

  // Empty because a step may run on a worker, while the list has a single current item and must be
  // filled in file order; Join does all the work.
  void Step(const RecordBatch&, Result&) const {}
  std::size_t Join(RecordBatch& batch, Result&) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // The index returned on failure is the number of records of this batch that went in; those
      // stay in the list and are counted.
      if (lls::InsertAfterCurrent(people_, &batch.Records[i]) != 0) return i;
      ++count_;
    }
    return batch.size();
  }

 private:
  lls::List people_;
  // The caller's counter, added to and not reset, so it runs on over several loads.
  std::int32_t& count_;
};

template <class Lines>
LoadStatus LoadLines(Lines& lines, lls::List people, std::int32_t& count, WarningSink* warnings) {
  lls::GoFirst(people);
  ListLoader loader(people, count);
  switch (ReadRecords(lines, "", loader, {{}, warnings})) {
    case ReadStatus::kDone:
      return LoadStatus::kLoaded;
    case ReadStatus::kStopped:
      return LoadStatus::kOutOfMemory;
    case ReadStatus::kReadError:
      return LoadStatus::kReadError;
  }
  return LoadStatus::kReadError;
}

}  // namespace

LoadStatus LoadDatafileLines(text::LineCursor& lines, lls::List people, std::int32_t& count,
                             WarningSink* warnings) {
  return LoadLines(lines, people, count, warnings);
}

LoadStatus LoadDatafileLines(text::FileLineReader& lines, lls::List people, std::int32_t& count,
                             WarningSink* warnings) {
  return LoadLines(lines, people, count, warnings);
}

LoadStatus LoadDatafile(const char* path, lls::List people, std::int32_t& count,
                        WarningSink* warnings, work::WorkQueue& queue, const work::Tuning& tune) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  // Returns before the list is touched, so its current item stays where it was.
  if (fd < 0) return LoadStatus::kOpenError;
  lls::GoFirst(people);
  ListLoader loader(people, count);
  ReadStatus status = ReadStatus::kStopped;
  int error = 0;
  try {
    status = ReadRecordsInParallel(fd, "", loader, {{}, warnings}, queue, tune, error);
  } catch (const std::bad_alloc&) {
    // A chunk's buffers, like the list's nodes, may not fit.
    status = ReadStatus::kStopped;
  }
  ::close(fd);
  switch (status) {
    case ReadStatus::kDone:
      return LoadStatus::kLoaded;
    case ReadStatus::kStopped:
      return LoadStatus::kOutOfMemory;
    case ReadStatus::kReadError:
      return LoadStatus::kReadError;
  }
  return LoadStatus::kReadError;
}

}  // namespace skyl::datafile
