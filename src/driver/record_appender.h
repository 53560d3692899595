// The records that read appends to its datafile, gathered and written a
// batch at a time: each write holds whole records only, so that the datafile
// holds whole records even when several runs append to it at once. A batch
// that cannot be written whole is taken back and written record by record,
// so that the datafile ends exactly before the first record that could not be
// written. A datafile that is standard output gets each record at once,
// after the console text before it. The calling thread's.
#ifndef SKYL_DRIVER_RECORD_APPENDER_H_
#define SKYL_DRIVER_RECORD_APPENDER_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::driver {

class RecordAppender {
 public:
  // Bytes gathered before a batch is written.
  static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

  RecordAppender(const char* datafile, bool to_console, std::FILE* console)
      : datafile_(datafile), to_console_(to_console), console_(console) {}

  // Takes one record's text. Returns false, having said why on the console,
  // when a batch could not be written: the run must stop.
  bool Add(std::string_view record);
  // Writes what is gathered, opening the datafile for it; false as above.
  bool Flush();

 private:
  const char* datafile_;
  bool to_console_;
  std::FILE* console_;
  std::string pending_;
  std::vector<std::size_t> ends_;  // where each gathered record ends
};

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_RECORD_APPENDER_H_
