#include "export/exporter.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace skyl::exporting {

namespace {

// Bytes formatted here that are handed to the sink at once: at least this,
// so that a sink that buffers can pass them on without copying.
constexpr std::size_t kChunk = 1024 * 1024;

// A batch this small (the few records that the reader joins between two
// chunks) is formatted at once here: a piece of its own would cost more than
// it formats.
constexpr std::size_t kFormatHereBelow = 16;

// Room that a record's rows or line need at most, for a file name of
// file_size bytes.
std::size_t RecordRoom(Format format, std::size_t file_size) {
  switch (format) {
    case Format::kCsv:
      return CsvRowsMax(file_size);
    case Format::kWideCsv:
      return WideCsvRowMax(file_size);
    case Format::kJsonLines:
      break;
  }
  return JsonLineMax(file_size);
}

// Formats the records of one format at the end of out, grown as it needs.
template <auto Write>
void AppendAll(std::size_t room, std::span<const chart::PersonRecord> records,
               std::span<const chart::ChartDetails> details, std::span<const long long> lines,
               std::span<const std::uint8_t> left_out, long long first, long long lines_before,
               std::string_view file, std::string& out, std::size_t& used) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!left_out.empty() && left_out[i] != 0) continue;
    if (out.size() - used < room) out.resize(std::max(out.size() * 2, used + room));
    char* const start = out.data() + used;
    char* const end = Write(start, records[i], details.empty() ? nullptr : &details[i],
                            first + static_cast<long long>(i), file, lines_before + lines[i]);
    used += static_cast<std::size_t>(end - start);
  }
}

}  // namespace

void FormatRecords(Format format, std::span<const chart::PersonRecord> records,
                   std::span<const chart::ChartDetails> details, std::span<const long long> lines,
                   std::span<const std::uint8_t> left_out, long long first, long long lines_before,
                   std::string_view file, std::string& out, std::size_t& used) {
  const std::size_t room = RecordRoom(format, file.size());
  switch (format) {
    case Format::kCsv:
      AppendAll<WriteCsvRows>(room, records, details, lines, left_out, first, lines_before, file,
                              out, used);
      return;
    case Format::kWideCsv:
      AppendAll<WriteWideCsvRow>(room, records, details, lines, left_out, first, lines_before, file,
                                 out, used);
      return;
    case Format::kJsonLines:
      AppendAll<WriteJsonLine>(room, records, details, lines, left_out, first, lines_before, file,
                               out, used);
      return;
  }
}

RecordExporter::RecordExporter(Format format, ByteSink& sink, work::WorkQueue* queue,
                               const work::Tuning& tune)
    : format_(format),
      sink_(sink),
      own_queue_(queue == nullptr ? std::make_unique<work::WorkQueue>(0) : nullptr),
      pieces_(queue == nullptr ? *own_queue_ : *queue, tune.ExportPieces, [format](Piece& piece) {
        FormatRecords(format, piece.Records, piece.Details, piece.Lines, piece.LeftOut, piece.First,
                      piece.LinesBefore, piece.File, piece.Text, piece.Used);
        piece.Formatted.store(true, std::memory_order_release);
      }) {
  if (format_ == Format::kCsv) sink_.Write(kCsvHeader);
  if (format_ == Format::kWideCsv) sink_.Write(WideCsvHeader());
}

RecordExporter::~RecordExporter() = default;

std::size_t RecordExporter::Join(datafile::RecordBatch& batch, Result&) {
  const std::size_t size = batch.size();
  // Numbered in load order whether written or not, so that a record keeps
  // its number with and without duplicates left out.
  const long long first = records_ + 1;
  records_ += static_cast<long long>(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (batch.Repeated(i) && !batch.Kept(i)) ++duplicates_;
  }
  Piece& piece = pieces_.Prepare();
  if (size < kFormatHereBelow) {
    FormatRecords(format_, batch.Records, batch.Details, batch.Lines, batch.LeftOut, first,
                  batch.LinesBefore, batch.File, piece.Text, piece.Used);
    lead_ = &piece;
    // Records that keep coming here wait in memory only until they fill a
    // chunk.
    if (piece.Used >= kChunk) SubmitPiece();
  } else {
    // The reader fills the piece's old vectors with its next batch.
    piece.Records.swap(batch.Records);
    piece.Details.swap(batch.Details);
    piece.Lines.swap(batch.Lines);
    piece.LeftOut.swap(batch.LeftOut);
    piece.First = first;
    piece.LinesBefore = batch.LinesBefore;
    piece.File.assign(batch.File);
    SubmitPiece();
  }
  WriteReady(false);
  return size;
}

void RecordExporter::SubmitPiece() {
  // The oldest piece is written before another is made.
  while (pieces_.full()) WriteFront();
  Piece& piece = pieces_.Prepare();
  piece.Formatted.store(false, std::memory_order_relaxed);
  submitted_.push_back(&piece);
  lead_ = nullptr;
  pieces_.Submit();
}

void RecordExporter::WriteReady(bool wait) {
  while (!submitted_.empty() &&
         (wait || submitted_.front()->Formatted.load(std::memory_order_acquire))) {
    WriteFront();
  }
}

void RecordExporter::WriteFront() {
  Piece& piece = pieces_.Wait(0);
  assert(&piece == submitted_.front());
  sink_.Write({piece.Text.data(), piece.Used});
  piece.Used = 0;
  piece.Records.clear();
  piece.Details.clear();
  piece.Lines.clear();
  piece.LeftOut.clear();
  submitted_.pop_front();
  pieces_.Pop();
}

void RecordExporter::Flush() {
  WriteReady(true);
  // What was formatted here after the last piece submitted comes last.
  if (lead_ != nullptr && lead_->Used != 0) sink_.Write({lead_->Text.data(), lead_->Used});
  if (lead_ != nullptr) lead_->Used = 0;
}

}  // namespace skyl::exporting
