// The inputs of the data commands (count, export): datafile patterns expanded
// in the order given, and each file's records handed to a consumer in
// batches, through the steps of the read, with the reader's warnings and
// every failure on the error stream as "skyl: FILE: ...".
#ifndef SKYL_DRIVER_DATAFILE_INPUT_H_
#define SKYL_DRIVER_DATAFILE_INPUT_H_

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/record_batch.h"
#include "files/pattern_search.h"
#include "files/same_file.h"
#include "text/escapes.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::driver {

// Appends to inputs the regular files that each pattern matches, pattern by
// pattern, each pattern's matches sorted bytewise, with their identity and
// size as listed. A file that cannot be examined (EACCES, ELOOP,
// ENAMETOOLONG, EIO) is kept, so that opening it tells why. A pattern that
// matches nothing is an error: returns false after printing why (for a plain
// name, the reason that it cannot be used; for a wildcard pattern, that
// nothing matches); so is a directory that exists but cannot be listed
// ("skyl: unable to read directory DIR: REASON").
bool ExpandPatterns(std::span<const std::string_view> patterns,
                    std::vector<files::InputFile>& inputs, std::FILE* err);

// The identity of a data command's output as it stands now: the file at
// output, or standard output when output is empty.
files::FileId OutputFileId(std::string_view output);

// When input is the output (files::IsTheOutput), prints "skyl: INPUT:
// warning: input file is output file; skipped" to err and returns true: the
// caller goes on to the next input, its status unchanged.
bool SkipIfOutputFile(const files::InputFile& input, const files::FileId& output, std::FILE* err);

// ExpandPatterns, then each file that is the output itself left out as
// SkipIfOutputFile says. A group left with no file at all is an error too:
// returns false after printing "skyl: no datafile to read: each one that
// matched is the output file".
bool ExpandInputs(std::span<const std::string_view> patterns, std::string_view output,
                  std::vector<files::InputFile>& inputs, std::FILE* err);

// Prints the reader's warnings to out, each with prefix before it: write's
// "warning: ..." on its console, or the data commands' "skyl: FILE: warning:
// ..." (FileWarnings) on standard error.
class PrintedWarnings : public datafile::WarningSink {
 public:
  PrintedWarnings(std::string prefix, std::FILE* out) : prefix_(std::move(prefix)), out_(out) {}
  void Warn(datafile::Warning warning, long long line) override;

 protected:
  std::string prefix_;
  std::FILE* out_;
};

// The warnings of one file of a data command, on err, and those of positions
// out of range, which write does not print:
// "skyl: FILE: warning: Mars position out of range (line N)".
class FileWarnings final : public PrintedWarnings {
 public:
  FileWarnings(const std::string& path, std::FILE* err)
      : PrintedWarnings("skyl: " + text::ShownInMessage(path) + ": ", err) {}
  void WarnPosition(int planet, long long line) override;
  void WarnDetail(std::string_view word, long long line) override;
};

// Hands the records of the datafile at path to run, in file order, and
// prints the reader's warnings to err. Returns false after printing the
// reason when the file cannot be opened or read to its end, or when the
// consumer refused a record (the consumer then tells why). With a queue that
// has workers, the file's lines are examined and the consumer's steps run on
// them; its joins still run on this thread.
bool ReadDatafileBatches(const std::string& path, datafile::BatchRun& run, std::FILE* err,
                         work::WorkQueue* queue, const work::Tuning& tune);

// The same for a consumer, each record going through steps first.
template <datafile::BatchConsumer C>
bool ReadDatafileRecords(const std::string& path, C& consumer,
                         std::span<datafile::RecordStep* const> steps, std::FILE* err,
                         work::WorkQueue* queue = nullptr, const work::Tuning& tune = {}) {
  FileWarnings warnings(path, err);
  datafile::ConsumerRun<C> run(consumer, {steps, &warnings});
  return ReadDatafileBatches(path, run, err, queue, tune);
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_DATAFILE_INPUT_H_
