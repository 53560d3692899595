#include "export/exporter.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <future>

#include "export/fields.h"
#include "text/escapes.h"

namespace skyl::exporting {

namespace {

// Bytes handed to the sink at a time: at least this, so that a sink that
// buffers can pass them on without copying.
constexpr std::size_t kChunk = 1024 * 1024;

bool IsKnown(const chart::PlanetEntry& entry) {
  return entry.SignCode >= 1 && entry.SignCode <= chart::SignCount;
}

char* Copy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

char* WriteNumber(char* out, long long value) {
  // Degrees and minutes: mostly one or two digits.
  if (value >= 0 && value < 100) {
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
  }
  return std::to_chars(out, out + 20, value).ptr;
}

std::string_view NameOf(const chart::PersonRecord& person) {
  // PersonName is always terminated; the bound only guards a damaged record.
  const char* name = person.PersonName;
  std::size_t length = 0;
  while (length < chart::kPersonNameMax && name[length] != '\0') ++length;
  return {name, length};
}

// The longest record, line and degree numbers, the longest planet and sign
// names and the punctuation of a row or a planet, rounded up.
constexpr std::size_t kNumberMax = 20;
constexpr std::size_t kCsvRowRest = 10 + 11 + 2 * 11 + kLongitudeMax + 16;
constexpr std::size_t kJsonPlanetMax = 10 + 11 + 2 * 11 + kLongitudeMax + 80;

}  // namespace

std::size_t CsvRowsMax(std::size_t file_size) {
  const std::size_t start =
      2 * kNumberMax + text::CsvFieldMax(chart::kPersonNameMax) + text::CsvFieldMax(file_size) + 4;
  return (start + kCsvRowRest) * chart::PlanetCount;
}

std::size_t JsonLineMax(std::size_t file_size) {
  return 2 * kNumberMax + text::JsonStringMax(chart::kPersonNameMax) +
         text::JsonStringMax(file_size) + 64 + kJsonPlanetMax * chart::PlanetCount;
}

char* WriteCsvRows(char* out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  // The first four fields are the same in every row of the person: written
  // once, then copied.
  char* const start = out;
  out = WriteNumber(out, record);
  *out++ = ',';
  out = text::WriteCsvField(out, NameOf(person));
  *out++ = ',';
  out = text::WriteCsvField(out, file);
  *out++ = ',';
  out = WriteNumber(out, line);
  *out++ = ',';
  const std::size_t prefix = static_cast<std::size_t>(out - start);
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!IsKnown(entry)) continue;
    if (!first) {
      std::memcpy(out, start, prefix);
      out += prefix;
    }
    first = false;
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    *out++ = ',';
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    *out++ = ',';
    out = WriteNumber(out, entry.Degree);
    *out++ = ',';
    out = WriteNumber(out, entry.Minute);
    *out++ = ',';
    out = Copy(out, CsvRetrograde(entry));
    *out++ = ',';
    out = WriteLongitude(out, entry);
    *out++ = '\n';
  }
  // Nobody disappears: a person without a known planet is one row too.
  if (first) out = Copy(out, ",,,,,\n");
  return out;
}

char* WriteJsonLine(char* out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  out = Copy(out, "{\"record\":");
  out = WriteNumber(out, record);
  out = Copy(out, ",\"name\":");
  out = text::WriteJsonString(out, NameOf(person));
  out = Copy(out, ",\"file\":");
  out = text::WriteJsonString(out, file);
  out = Copy(out, ",\"line\":");
  out = WriteNumber(out, line);
  out = Copy(out, ",\"planets\":{");
  bool first = true;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    if (!IsKnown(entry)) continue;
    if (!first) *out++ = ',';
    first = false;
    *out++ = '"';
    out = Copy(out, chart::PlanetNameTable[static_cast<std::size_t>(p)]);
    out = Copy(out, "\":{\"sign\":\"");
    out = Copy(out, chart::SignNameTable[static_cast<std::size_t>(entry.SignCode - 1)]);
    out = Copy(out, "\",\"degree\":");
    out = WriteNumber(out, entry.Degree);
    out = Copy(out, ",\"minute\":");
    out = WriteNumber(out, entry.Minute);
    out = entry.Retrograde != 0 ? Copy(out, ",\"retrograde\":true,\"longitude\":")
                                : Copy(out, ",\"retrograde\":false,\"longitude\":");
    out = WriteLongitude(out, entry);
    *out++ = '}';
  }
  return Copy(out, "}}\n");
}

void AppendCsvRows(std::string& out, const chart::PersonRecord& person, long long record,
                   std::string_view file, long long line) {
  const std::size_t start = out.size();
  out.resize(start + CsvRowsMax(file.size()));
  char* const end = WriteCsvRows(out.data() + start, person, record, file, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendJsonLine(std::string& out, const chart::PersonRecord& person, long long record,
                    std::string_view file, long long line) {
  const std::size_t start = out.size();
  out.resize(start + JsonLineMax(file.size()));
  char* const end = WriteJsonLine(out.data() + start, person, record, file, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

namespace {

// Pieces formatted or being formatted, at most, beside the workers' reading:
// enough that the workers need not wait for the writing.
constexpr std::size_t kPiecesUnderWay = 32;

// Room that a record's rows or line need at most, for a file name of
// file_size bytes.
std::size_t RecordRoom(Format format, std::size_t file_size) {
  return format == Format::kCsv ? CsvRowsMax(file_size) : JsonLineMax(file_size);
}

// Formats a record at the end of out, grown as it needs.
void Append(Format format, const chart::PersonRecord& person, long long record,
            std::string_view file, long long line, std::string& out, std::size_t& used) {
  const std::size_t room = RecordRoom(format, file.size());
  if (out.size() - used < room) out.resize(std::max(out.size() * 2, used + room));
  char* const start = out.data() + used;
  char* const end = format == Format::kCsv ? WriteCsvRows(start, person, record, file, line)
                                           : WriteJsonLine(start, person, record, file, line);
  used += static_cast<std::size_t>(end - start);
}

// The records of one piece of a file, kept for the formatting; with
// duplicates left out, their digests, taken on the worker.
class ExportPart final : public datafile::RecordConsumer {
 public:
  explicit ExportPart(bool unique) : unique_(unique) {}
  bool Record(const chart::PersonRecord& person, const datafile::RecordPlace& place) override {
    records.push_back(person);
    lines.push_back(place.Line);
    file = place.File;
    return true;
  }
  void Warn(datafile::Warning, const datafile::RecordPlace&) override {}
  void FinishPart() override {
    if (!unique_) return;
    digests.reserve(records.size());
    for (const chart::PersonRecord& person : records) {
      digests.push_back(datafile::DigestRecord(person));
    }
  }

  std::vector<chart::PersonRecord> records;
  std::vector<long long> lines;  // from the start of the piece
  std::vector<datafile::RecordDigest> digests;
  std::string_view file;

 private:
  bool unique_;
};

}  // namespace

// Formatted bytes in file order: a joined part's records, formatted on a
// worker once their numbers are known, or records taken on the exporter's
// own thread after such a part (Done then not valid).
struct RecordExporter::Piece {
  std::vector<chart::PersonRecord> Records;
  std::vector<long long> Lines;
  std::vector<std::uint8_t> Written;  // with duplicates left out: which are
  long long First = 0;                // the number of Records[0]
  long long LinesBefore = 0;
  std::string File;
  std::string Text;  // bytes [0, Used) are formatted
  std::size_t Used = 0;
  std::future<void> Done;

  void Format(exporting::Format format) {
    for (std::size_t i = 0; i < Records.size(); ++i) {
      if (!Written.empty() && Written[i] == 0) continue;
      Append(format, Records[i], First + static_cast<long long>(i), File, LinesBefore + Lines[i],
             Text, Used);
    }
  }
};

RecordExporter::RecordExporter(Format format, bool unique, ByteSink& sink, work::WorkQueue* queue)
    : format_(format), unique_(unique), sink_(sink), queue_(queue) {
  if (format_ == Format::kCsv) sink_.Write(kCsvHeader);
}

RecordExporter::~RecordExporter() {
  for (const std::unique_ptr<Piece>& piece : pieces_) {
    if (piece->Done.valid()) piece->Done.wait();
  }
}

std::unique_ptr<datafile::RecordConsumer> RecordExporter::NewPart() {
  if (queue_ == nullptr || queue_->workers() == 0) return nullptr;
  return std::make_unique<ExportPart>(unique_);
}

std::unique_ptr<RecordExporter::Piece> RecordExporter::SparePiece() {
  if (spare_.empty()) return std::make_unique<Piece>();
  std::unique_ptr<Piece> piece = std::move(spare_.back());
  spare_.pop_back();
  return piece;
}

void RecordExporter::JoinPart(datafile::RecordConsumer& part, long long lines_before) {
  ExportPart& taken = static_cast<ExportPart&>(part);
  if (taken.records.empty()) return;
  std::unique_ptr<Piece> piece = SparePiece();
  piece->First = records_ + 1;
  records_ += static_cast<long long>(taken.records.size());
  piece->Records.swap(taken.records);
  piece->Lines.swap(taken.lines);
  piece->LinesBefore = lines_before;
  piece->File.assign(taken.file);
  piece->Written.clear();
  if (unique_) {
    // In file order here, so that the first of equal records is the one
    // written, as in one pass.
    piece->Written.resize(piece->Records.size());
    for (std::size_t i = 0; i < piece->Records.size(); ++i) {
      const bool fresh = digests_.Insert(taken.digests[i]);
      piece->Written[i] = fresh ? 1 : 0;
      if (!fresh) ++duplicates_;
    }
  }
  // What was formatted here before the part goes first.
  if (used_ != 0) sink_.Write({buffer_.data(), used_});
  used_ = 0;
  Piece* job = piece.get();
  pieces_.push_back(std::move(piece));
  try {
    job->Done = queue_->Submit([job, format = format_] { job->Format(format); });
  } catch (...) {
    pieces_.pop_back();
    throw;
  }
  WriteReady(kPiecesUnderWay);
}

void RecordExporter::WriteReady(std::size_t under_way) {
  while (!pieces_.empty()) {
    Piece& front = *pieces_.front();
    if (front.Done.valid()) {
      if (pieces_.size() <= under_way &&
          front.Done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
      }
      queue_->Wait(front.Done);
      front.Done.get();  // a worker's std::bad_alloc comes out here
    }
    sink_.Write({front.Text.data(), front.Used});
    front.Used = 0;
    front.Records.clear();
    front.Lines.clear();
    spare_.push_back(std::move(pieces_.front()));
    pieces_.pop_front();
  }
}

bool RecordExporter::Record(const chart::PersonRecord& person, const datafile::RecordPlace& place) {
  // Numbered in load order whether written or not, so that a record keeps
  // its number with and without duplicates left out.
  ++records_;
  if (unique_ && !digests_.Insert(datafile::DigestRecord(person))) {
    ++duplicates_;
    return true;
  }
  if (!pieces_.empty()) {
    // After parts still being formatted: in a piece of its own, in turn.
    if (pieces_.back()->Done.valid()) pieces_.push_back(SparePiece());
    Piece& piece = *pieces_.back();
    Append(format_, person, records_, place.File, place.Line, piece.Text, piece.Used);
    // Records that keep coming here (from a file read in one pass, after
    // files read in parts) wait in memory only until they fill a chunk.
    if (piece.Used >= kChunk) WriteReady(0);
    return true;
  }
  const std::size_t room = RecordRoom(format_, place.File.size());
  if (buffer_.size() - used_ < room) {
    Flush();
    // Grown once, for the first record or a longer file name; never filled
    // with more than a chunk and one record.
    if (buffer_.size() < kChunk + room) buffer_.resize(kChunk + room);
  }
  Append(format_, person, records_, place.File, place.Line, buffer_, used_);
  if (used_ >= kChunk) Flush();
  return true;
}

void RecordExporter::Flush() {
  WriteReady(0);
  if (used_ != 0) sink_.Write({buffer_.data(), used_});
  used_ = 0;
}

}  // namespace skyl::exporting
