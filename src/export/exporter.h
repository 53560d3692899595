// The export of records: a batch consumer that numbers the records it is
// handed in load order and writes the kept ones as CSV rows (the long form,
// one row per person and known point, or the wide form, one row per person)
// or as one JSON line each. The records of
// a batch are formatted on the workers as a piece, once their numbers are
// known, and the pieces written in order; a bounded number of them is under
// way, so that memory does not grow with the number of records. Records
// that a step of the read left out (the duplicates that --unique leaves
// out) keep their numbers. The exporter, its sink and Flush are the calling
// thread's.
#ifndef SKYL_EXPORT_EXPORTER_H_
#define SKYL_EXPORT_EXPORTER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "datafile/record_batch.h"
#include "export/csv_rows.h"
#include "export/jsonl_rows.h"
#include "work/ordered_pipeline.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::exporting {

enum class Format { kCsv, kWideCsv, kJsonLines };

// Where the formatted bytes go, a piece at a time.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Formats, at the end of out's bytes [0, used), grown as it needs, the rows
// of each record not left out, the first numbered first and each starting at
// its line after lines_before of file, with its details (none when details
// is empty).
void FormatRecords(Format format, std::span<const chart::PersonRecord> records,
                   std::span<const chart::ChartDetails> details, std::span<const long long> lines,
                   std::span<const std::uint8_t> left_out, long long first, long long lines_before,
                   std::string_view file, std::string& out, std::size_t& used);

class RecordExporter {
 public:
  struct Result {};

  // A CSV header comes first. With no queue, or one without workers, the
  // pieces are formatted on the caller's thread as they are made; at most
  // tune.ExportPieces of them are under way.
  RecordExporter(Format format, ByteSink& sink, work::WorkQueue* queue = nullptr,
                 const work::Tuning& tune = {});
  // Waits for the formatting under way; what it made is not written.
  ~RecordExporter();
  RecordExporter(const RecordExporter&) = delete;
  RecordExporter& operator=(const RecordExporter&) = delete;

  void Step(const datafile::RecordBatch&, Result&) const {}
  // Numbers the batch's records and gives the kept ones to a piece; writes
  // the pieces that are formatted. Throws std::bad_alloc when memory runs
  // out, and rethrows a failure of the formatting on a worker.
  std::size_t Join(datafile::RecordBatch& batch, Result&);
  // Hands everything formatted to the sink, in order; due after the last
  // batch.
  void Flush();

  long long records() const { return records_; }        // handed over
  long long duplicates() const { return duplicates_; }  // of those, left out as repeats

 private:
  // Formatted bytes in file order: Text[0, Used) formatted here before the
  // piece was submitted, then the kept records of a batch, formatted by the
  // step once their numbers are known.
  struct Piece {
    std::vector<chart::PersonRecord> Records;
    std::vector<chart::ChartDetails> Details;
    std::vector<long long> Lines;
    std::vector<std::uint8_t> LeftOut;
    long long First = 0;  // the number of Records[0]
    long long LinesBefore = 0;
    std::string File;
    std::string Text;
    std::size_t Used = 0;
    std::atomic<bool> Formatted{false};
  };

  void SubmitPiece();
  // Writes the pieces at the front that are formatted, and with wait set,
  // every one.
  void WriteReady(bool wait);
  // Writes the oldest piece once it is formatted.
  void WriteFront();

  Format format_;
  ByteSink& sink_;
  std::unique_ptr<work::WorkQueue> own_queue_;  // with no workers, when none is given
  // The pieces submitted, in order, to tell the formatted ones without
  // waiting.
  std::deque<Piece*> submitted_;
  work::OrderedPipeline<Piece> pieces_;
  Piece* lead_ = nullptr;  // the piece prepared, with text formatted here
  long long records_ = 0;
  long long duplicates_ = 0;
};

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_EXPORTER_H_
