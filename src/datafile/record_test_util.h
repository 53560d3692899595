// For tests: a consumer of record batches that writes down, one line each and
// in file order, what a read hands over, and reads that run it over text, a
// file in one pass and a file on workers. Needs no test framework, so that
// the fuzz targets may use it too.
#ifndef SKYL_DATAFILE_RECORD_TEST_UTIL_H_
#define SKYL_DATAFILE_RECORD_TEST_UTIL_H_

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "chart/person.h"
#include "datafile/detail_lines.h"
#include "datafile/parallel_reader.h"
#include "datafile/record_batch.h"
#include "datafile/record_reader.h"
#include "text/line_reader.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::datafile {

// Keeps the reader's warnings as the write command prints them.
class WarningTranscript final : public WarningSink {
 public:
  void Warn(Warning warning, long long line) override {
    text += "warning: " + std::string(WarningText(warning));
    if (warning != Warning::kMissingEndAtEof) text += " (line " + std::to_string(line) + ")";
    text += "\n";
  }
  std::string text;
};

// Writes "record FILE:LINE NAME" for each record (with entries, each planet's
// " SIGN,DEGREE,MINUTE,RETROGRADE" after it) and "warn FILE:LINE TEXT" for
// each warning that comes before a record taken, in file order, into events;
// and what the read's warning sink got, "warn LINE TEXT", into warned. For a
// position out of range, TEXT is "PLANET position out of range".
// Refuses the record numbered refuse_at (from 1), if any. A batch whose step
// did not run is written down as such.
class Recorder final : public WarningSink {
 public:
  struct Result {
    std::size_t Stepped = 0;
  };

  explicit Recorder(int refuse_at = 0, bool entries = false)
      : refuse_at_(refuse_at), entries_(entries) {}

  void Step(const RecordBatch& batch, Result& result) const { result.Stepped = batch.size(); }

  std::size_t Join(RecordBatch& batch, Result& result) {
    if (result.Stepped != batch.size()) events += "a batch not stepped\n";
    std::size_t next_warning = 0;
    std::size_t taken = 0;
    for (; taken <= batch.size(); ++taken) {
      for (; next_warning < batch.Warnings.size() && batch.Warnings[next_warning].Before <= taken;
           ++next_warning) {
        const BatchWarning& warning = batch.Warnings[next_warning];
        events += "warn " + Place(batch.File, batch.LinesBefore + warning.Line) + " " +
                  (warning.What == Warning::kDamagedDetail
                       ? "damaged +" + std::string(warning.Word, strnlen(warning.Word, 8))
                       : Text(warning.What, warning.Planet)) +
                  "\n";
      }
      if (taken == batch.size() || ++records_ == refuse_at_) break;
      Write(batch, taken);
    }
    return taken;
  }

  void Warn(Warning warning, long long line) override {
    warned += "warn " + std::to_string(line) + " " + Text(warning, -1) + "\n";
  }
  void WarnPosition(int planet, long long line) override {
    warned +=
        "warn " + std::to_string(line) + " " + Text(Warning::kPositionOutOfRange, planet) + "\n";
  }
  void WarnDetail(std::string_view word, long long line) override {
    warned += "warn " + std::to_string(line) + " damaged +" + std::string(word) + "\n";
  }

  std::string events;
  std::string warned;

 private:
  static std::string Text(Warning warning, int planet) {
    std::string text(WarningText(warning));
    if (warning != Warning::kPositionOutOfRange) return text;
    const bool known = planet >= 0 && planet < chart::PlanetCount;
    return (known ? std::string(chart::PlanetNameTable[static_cast<std::size_t>(planet)])
                  : "planet " + std::to_string(planet)) +
           " " + text;
  }
  static std::string Place(std::string_view file, long long line) {
    return std::string(file) + ":" + std::to_string(line);
  }

  void Write(const RecordBatch& batch, std::size_t i) {
    const chart::PersonRecord& person = batch.Records[i];
    events += "record " + Place(batch.File, batch.LineOf(i)) + " " + person.PersonName;
    if (entries_) {
      for (const chart::PlanetEntry& e : person.Planets) {
        events += " " + std::to_string(e.SignCode) + "," + std::to_string(e.Degree) + "," +
                  std::to_string(e.Minute) + "," + std::to_string(e.Retrograde);
      }
      // The details as the writer puts them, one field a line.
      const chart::ChartDetails* details = batch.DetailsOf(i);
      if (details != nullptr && chart::HasAnyDetail(*details)) {
        std::string lines;
        AppendDetailLines(*details, lines);
        for (char& c : lines) c = c == '\n' ? '|' : c;
        events += " " + lines;
      }
      std::string raw(batch.DetailLinesOf(i));
      for (char& c : raw) c = c == '\n' ? '|' : c;
      if (!raw.empty()) events += " as read " + raw;
    }
    events += "\n";
  }

  int refuse_at_;
  bool entries_;
  int records_ = 0;
};

// What a read gave the recorder.
struct Recording {
  ReadStatus Status;
  int Error;  // errno of a failed read
  std::string Events;
  std::string Warned;
};

// Reads text in one pass.
inline Recording RecordText(std::string_view text, std::string_view file, int refuse_at = 0,
                            bool entries = false, const work::Tuning& tune = {}) {
  text::LineCursor lines;
  text::OpenTextLines(lines, text);
  Recorder recorder(refuse_at, entries);
  const ReadStatus status = ReadRecords(lines, file, recorder, {{}, &recorder}, tune);
  return {status, 0, recorder.events, recorder.warned};
}

// Reads the file at path in one pass, or with queue on its workers.
inline Recording RecordFile(const std::string& path, work::WorkQueue* queue, int refuse_at = 0,
                            bool entries = false, const work::Tuning& tune = {}) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Recorder recorder(refuse_at, entries);
  Recording recording{};
  if (queue == nullptr) {
    auto reader = std::make_unique<text::FileLineReader>();
    text::OpenFileLines(*reader, fd);
    recording.Status = ReadRecords(*reader, path, recorder, {{}, &recorder}, tune);
    recording.Error = reader->Error;
  } else {
    recording.Status =
        ReadRecordsInParallel(fd, path, recorder, {{}, &recorder}, *queue, tune, recording.Error);
  }
  if (fd >= 0) ::close(fd);
  recording.Events = recorder.events;
  recording.Warned = recorder.warned;
  return recording;
}

// Tuning with chunks of chunk_bytes.
inline work::Tuning ChunksOf(std::size_t chunk_bytes) {
  work::Tuning tune;
  tune.ChunkBytes = chunk_bytes;
  return tune;
}

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_TEST_UTIL_H_
