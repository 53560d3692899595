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
class ListLoader final : public RecordConsumer {
 public:
  ListLoader(lls::List people, std::int32_t& count, std::FILE* console)
      : people_(people), count_(count), console_(console) {}

  bool Record(const chart::PersonRecord& person, const RecordPlace&) override {
    if (lls::InsertAfterCurrent(people_, &person) != 0) return false;
    ++count_;
    return true;
  }
  void Warn(Warning warning, const RecordPlace& place) override {
    PrintWarning(console_, "", warning, place.Line);
  }

 private:
  lls::List people_;
  std::int32_t& count_;
  std::FILE* console_;
};

}  // namespace

LoadStatus LoadDatafileLines(text::LineReader& reader, lls::List people, std::int32_t& count,
                             std::FILE* console) {
  lls::GoFirst(people);
  ListLoader loader(people, count, console);
  switch (ReadRecords(reader, "", loader)) {
    case ReadStatus::kDone:
      return LoadStatus::kLoaded;
    case ReadStatus::kStopped:
      return LoadStatus::kOutOfMemory;
    case ReadStatus::kReadError:
      return LoadStatus::kReadError;
  }
  return LoadStatus::kReadError;
}

bool LoadDatafile(const char* path, lls::List people, std::int32_t& count, std::FILE* console,
                  work::WorkQueue& queue) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(console, "unable to open %s for reading\n", path);
    return false;
  }
  lls::GoFirst(people);
  ListLoader loader(people, count, console);
  ReadStatus status = ReadStatus::kStopped;
  int error = 0;
  try {
    status = ReadRecordsInParallel(fd, "", loader, queue, error);
  } catch (const std::bad_alloc&) {
    // A chunk's buffers, like the list's nodes, may not fit.
    status = ReadStatus::kStopped;
  }
  ::close(fd);
  switch (status) {
    case ReadStatus::kDone:
      return true;
    case ReadStatus::kStopped:
      std::fprintf(console, "out of memory reading %s\n", path);
      return false;
    case ReadStatus::kReadError:
      std::fprintf(console, "unable to read %s\n", path);
      return false;
  }
  return false;
}

}  // namespace skyl::datafile
