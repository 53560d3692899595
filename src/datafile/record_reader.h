// Datafile record reader: walks the lines of one datafile with the record
// state machine and hands each finished record, with the line of its name, to
// a consumer. It forgives damage: a missing or misplaced end line is a
// warning, and lines that fit no form of the format are skipped. The list
// loader of write, the counts and the export are its consumers.
#ifndef SKYL_DATAFILE_RECORD_READER_H_
#define SKYL_DATAFILE_RECORD_READER_H_

#include <cstdio>
#include <memory>
#include <string_view>

#include "chart/person.h"
#include "text/line_reader.h"

namespace skyl::datafile {

// Size of the line buffer: pieces of at most 199 characters, newline included.
inline constexpr std::size_t kDatafileLineLimit = 200;

// What the reader forgave, in the order in which it meets them.
enum class Warning {
  kNameWithoutEquals,   // a name line that holds no '=' is skipped
  kChartAlreadyActive,  // a name line while a record is open ends that record
  kLongNameCut,         // a name longer than the record holds is cut
  kMisplacedEnd,        // an end line outside a record
  kMissingEndAtEof,     // the input ends inside a record, which is kept
};

// Where a record or a warning comes from: the datafile as its caller named it
// and the 1-based number of the line read (for a record, its name line; for
// kMissingEndAtEof, the number of lines read).
struct RecordPlace {
  std::string_view File;
  long long Line;
};

// What a reader hands its records and warnings to.
class RecordConsumer {
 public:
  virtual ~RecordConsumer() = default;
  // Takes one finished record. Returns false to stop reading (the consumer
  // could not keep it).
  virtual bool Record(const chart::PersonRecord& person, const RecordPlace& place) = 0;
  virtual void Warn(Warning warning, const RecordPlace& place) = 0;

  // A consumer that need not take its records one at a time may hand out
  // parts: a reader on worker threads gives each part the records of one
  // piece of the file on a worker, while other parts and the consumer itself
  // take theirs, and then joins the part back on the consumer's own thread,
  // in file order: the records that the consumer took before the join come
  // before the part's in the file, those after it after them. A part must
  // take every record (it throws on failure) and is never asked for parts or
  // warnings; the lines of its places count from the start of its piece,
  // which follows line lines_before of the file. A part is dropped unjoined
  // when reading stops or fails before its piece: what it did meanwhile to
  // what parts share must not matter then. nullptr: records come in order,
  // to the consumer alone.
  virtual std::unique_ptr<RecordConsumer> NewPart() { return nullptr; }
  // Called on a part's worker once the part has taken its piece's records,
  // for work best done on a batch of them; it may throw as Record may.
  virtual void FinishPart() {}
  virtual void JoinPart(RecordConsumer& /*part*/, long long /*lines_before*/) {}
};

enum class ReadStatus {
  kDone,       // every record of the input went to the consumer
  kStopped,    // the consumer refused a record; reading stopped there
  kReadError,  // reading failed part-way; reader.Error tells why
};

// Reads every line of reader and hands the records of file to consumer.
ReadStatus ReadRecords(text::LineReader& reader, std::string_view file, RecordConsumer& consumer);

// The text of a warning, without the "warning: " before it or the line after.
std::string_view WarningText(Warning warning);

// Prints "<prefix>warning: <text> (line N)\n" to out, or for kMissingEndAtEof
// "<prefix>warning: <text>\n".
void PrintWarning(std::FILE* out, std::string_view prefix, Warning warning, long long line);

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_READER_H_
