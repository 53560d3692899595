// The export formats: a record consumer that writes each record it is handed
// as CSV rows (long form, one row per person and known planet) or as one JSON
// line, numbering the records in file order. It keeps nothing per record
// but, with duplicates left out, a digest of each, and the records of the
// pieces of a file that worker threads are formatting, a bounded number: its
// memory does not grow with the number of records otherwise. Not
// thread-safe.
#ifndef SKYL_EXPORT_EXPORTER_H_
#define SKYL_EXPORT_EXPORTER_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/person.h"
#include "datafile/record_digest.h"
#include "datafile/record_reader.h"
#include "work/work_queue.h"

namespace skyl::exporting {

enum class Format { kCsv, kJsonLines };

// The CSV header row, line end included.
inline constexpr std::string_view kCsvHeader =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude\n";

// Where the formatted bytes go, one record's rows or line at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Room that the CSV rows or the JSON line of one record need at most, for a
// file name of file_size bytes.
std::size_t CsvRowsMax(std::size_t file_size);
std::size_t JsonLineMax(std::size_t file_size);

// Writes the CSV rows of person, the record numbered record that starts at
// line of file, into out; returns the end of what it wrote.
char* WriteCsvRows(char* out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line);
// Writes the JSON line of that record.
char* WriteJsonLine(char* out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line);

// The same, appended to out.
void AppendCsvRows(std::string& out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line);
void AppendJsonLine(std::string& out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line);

class RecordExporter final : public datafile::RecordConsumer {
 public:
  // With unique set, a record equal to an earlier one (name and 19 entries)
  // is counted but not written. The CSV header comes first. With a queue
  // that has workers, the records of a reader's parts are formatted on them
  // and written in file order; the exporter itself, its sink and Flush stay
  // on the caller's thread.
  RecordExporter(Format format, bool unique, ByteSink& sink, work::WorkQueue* queue = nullptr);
  // Waits for the formatting under way; what it made is not written.
  ~RecordExporter() override;
  RecordExporter(const RecordExporter&) = delete;
  RecordExporter& operator=(const RecordExporter&) = delete;

  // Formats the record into the exporter's buffer, which goes to the sink in
  // pieces of about 1 MiB. Throws std::bad_alloc when memory runs out.
  bool Record(const chart::PersonRecord& person, const datafile::RecordPlace& place) override;
  // Hands what is formatted to the sink, in order; due after the last
  // record. Rethrows a failure of the formatting on a worker.
  void Flush();
  // Warnings are the caller's to print: the export writes none.
  void Warn(datafile::Warning, const datafile::RecordPlace&) override {}

  // A part keeps its records (and with unique, their digests) for the
  // formatting, which waits for their numbers until the part is joined.
  std::unique_ptr<datafile::RecordConsumer> NewPart() override;
  void JoinPart(datafile::RecordConsumer& part, long long lines_before) override;

  long long records() const { return records_; }        // handed over
  long long duplicates() const { return duplicates_; }  // of those, left out

 private:
  struct Piece;
  // A piece written before and kept for its buffers, or a new one.
  std::unique_ptr<Piece> SparePiece();
  // Writes the pieces at the front that are formatted, and waits for the
  // front one while more than under_way are left.
  void WriteReady(std::size_t under_way);

  Format format_;
  bool unique_;
  ByteSink& sink_;
  work::WorkQueue* queue_;
  datafile::DigestSet digests_;
  std::string buffer_;  // bytes [0, used_) are formatted, not yet written
  std::size_t used_ = 0;
  // Parts being formatted and records formatted here after them, in file
  // order; buffer_ is empty while there are any.
  std::deque<std::unique_ptr<Piece>> pieces_;
  std::vector<std::unique_ptr<Piece>> spare_;
  long long records_ = 0;
  long long duplicates_ = 0;
};

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_EXPORTER_H_
