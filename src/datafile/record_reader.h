// Datafile record reader: walks the lines of one datafile with the record
// state machine and hands its finished records, with the lines of their
// names and the warnings among them, to a consumer in batches, in one pass
// on the calling thread. It forgives damage: a missing or misplaced end line
// is a warning, and lines that fit no form of the format are skipped. The
// list loader of write, the counts and the export are its consumers.
#ifndef SKYL_DATAFILE_RECORD_READER_H_
#define SKYL_DATAFILE_RECORD_READER_H_

#include <cstdio>
#include <string_view>

#include "datafile/record_batch.h"
#include "text/line_reader.h"
#include "work/run_policy.h"

namespace skyl::datafile {

enum class ReadStatus {
  kDone,       // every record of the input went to the consumer
  kStopped,    // the consumer refused a record; reading stopped there
  kReadError,  // reading failed part-way; the reader's Error tells why
};

// Reads every line of lines and hands the records of file to run, in batches
// of at most tune.CountBatch records and warnings, each stepped and joined on
// the calling thread. The batches' lines count from the input's start.
ReadStatus ReadBatches(text::LineCursor& lines, std::string_view file, BatchRun& run,
                       const work::Tuning& tune = {});
ReadStatus ReadBatches(text::FileLineReader& lines, std::string_view file, BatchRun& run,
                       const work::Tuning& tune = {});

// The same for a consumer and the steps of its read.
template <BatchConsumer C, class Lines>
ReadStatus ReadRecords(Lines& lines, std::string_view file, C& consumer,
                       const ReadSteps& steps = {}, const work::Tuning& tune = {}) {
  ConsumerRun<C> run(consumer, steps);
  return ReadBatches(lines, file, run, tune);
}

// The text of a warning, without the "warning: " before it or the line after.
std::string_view WarningText(Warning warning);

// Prints "<prefix>warning: <text> (line N)\n" to out, for kMissingEndAtEof
// "<prefix>warning: <text>\n", and for kPositionOutOfRange
// "<prefix>warning: <Planet> <text> (line N)\n" with the name of planet.
void PrintWarning(std::FILE* out, std::string_view prefix, Warning warning, long long line,
                  int planet = -1);

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_READER_H_
