// Any bytes as a datafile, exported as export exports them: as CSV, long and
// wide, and as JSON Lines, with duplicates and without, in one pass and on worker threads
// with chunks small enough to cut lines everywhere. Every output must be the
// one that the records of a plain reading of the format give, with their
// name lines, written field by field by the reference models: numbered in
// file order, quoted and escaped as RFC 4180 and JSON need, every byte that is
// not UTF-8 a U+FFFD in JSON, and the longitudes to four decimals, none for a
// position outside its sign; and the warnings must be the reference's.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "chart/person.h"
#include "datafile/parallel_reader.h"
#include "datafile/record_reader.h"
#include "export/exporter.h"
#include "fuzz/fuzz_reference.h"
#include "query/record_steps.h"
#include "testing/record_models.h"
#include "text/line_reader.h"
#include "work/work_queue.h"

namespace skyl::fuzz {
namespace {

// A file name that CSV must quote and JSON escape.
constexpr std::string_view kFile = "in \"a,b\"\\.dat";

class StringSink final : public exporting::ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// The warnings as the data commands tell them, without their prefix.
class Warnings final : public datafile::WarningSink {
 public:
  void Warn(datafile::Warning warning, long long line) override {
    text += "warning: " + std::string(datafile::WarningText(warning));
    if (warning != datafile::Warning::kMissingEndAtEof) {
      text += " (line " + std::to_string(line) + ")";
    }
    text += "\n";
  }
  void WarnPosition(int planet, long long line) override {
    text += "warning: " + std::string(chart::PlanetNameTable[static_cast<std::size_t>(planet)]) +
            " position out of range (line " + std::to_string(line) + ")\n";
  }
  void WarnDetail(std::string_view word, long long line) override {
    text += "warning: damaged +" + std::string(word) + " line skipped (line " +
            std::to_string(line) + ")\n";
  }
  std::string text;
};

// The export of input, on the workers of queue if it has any, and its
// warnings.
std::string Export(std::string_view input, exporting::Format format, bool unique,
                   work::WorkQueue* queue, std::size_t chunk, std::string& warned) {
  StringSink sink;
  Warnings warnings;
  exporting::RecordExporter exporter(format, sink, queue);
  // --unique: the first of equal records is the one kept.
  query::OrderedRepeats repeats(/*leave_out=*/true);
  datafile::RecordStep* const unique_steps[] = {&repeats};
  const datafile::ReadSteps steps{unique ? std::span<datafile::RecordStep* const>(unique_steps)
                                         : std::span<datafile::RecordStep* const>(),
                                  &warnings};
  datafile::ReadStatus status;
  if (queue == nullptr) {
    text::LineCursor lines;
    text::OpenTextLines(lines, input);
    status = datafile::ReadRecords(lines, kFile, exporter, steps);
  } else {
    const int fd = memfd_create("datafile", MFD_CLOEXEC);
    SKYL_FUZZ_CHECK(
        fd >= 0 && write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()) &&
            lseek(fd, 0, SEEK_SET) == 0,
        "no file for the input");
    int error = 0;
    work::Tuning tune;
    tune.ChunkBytes = chunk;
    status = datafile::ReadRecordsInParallel(fd, kFile, exporter, steps, *queue, tune, error);
    close(fd);
  }
  SKYL_FUZZ_CHECK(status == datafile::ReadStatus::kDone, "read status %d",
                  static_cast<int>(status));
  exporter.Flush();
  warned = warnings.text;
  return sink.text;
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl;
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Reference ref = ReferenceLoad(input);
  std::vector<testing::ExportedRecord> records;
  for (std::size_t i = 0; i < ref.records.size(); ++i) {
    CheckRecordShape(ref.records[i]);
    records.push_back({ref.records[i], ref.lines[i], ref.details[i]});
  }
  static work::WorkQueue queue(2);
  // The workers' road costs a hand-over per chunk: one format and one
  // setting of unique an input, picked by its size.
  const std::size_t chunk = size == 0 ? 1 : 1 + data[size - 1] % 97;
  const std::size_t on_workers = size % 6;
  std::size_t pick = 0;
  for (const bool unique : {false, true}) {
    const struct {
      exporting::Format format;
      const char* name;
      std::string expected;
    } formats[] = {
        {exporting::Format::kCsv, "CSV", testing::ReferenceCsv(records, kFile, unique)},
        {exporting::Format::kWideCsv, "wide CSV",
         testing::ReferenceWideCsv(records, kFile, unique)},
        {exporting::Format::kJsonLines, "JSON Lines",
         testing::ReferenceJsonLines(records, kFile, unique)},
    };
    for (const auto& f : formats) {
      const char* const with = unique ? " with --unique" : "";
      std::string warned;
      const std::string one_pass = Export(input, f.format, unique, nullptr, 0, warned);
      SKYL_FUZZ_CHECK(one_pass == f.expected, "%s%s:\n%s\n--- expected:\n%s", f.name, with,
                      testing::Shown(one_pass).c_str(), testing::Shown(f.expected).c_str());
      SKYL_FUZZ_CHECK(warned == ref.warnings, "%s%s warned:\n%s\n--- expected:\n%s", f.name, with,
                      testing::Shown(warned).c_str(), testing::Shown(ref.warnings).c_str());
      if (pick++ != on_workers) continue;
      const std::string parallel = Export(input, f.format, unique, &queue, chunk, warned);
      SKYL_FUZZ_CHECK(parallel == f.expected,
                      "%s%s on workers, chunks of %zu:\n%s\n--- expected:\n%s", f.name, with, chunk,
                      testing::Shown(parallel).c_str(), testing::Shown(f.expected).c_str());
      SKYL_FUZZ_CHECK(warned == ref.warnings, "%s%s on workers, chunks of %zu, warned:\n%s", f.name,
                      with, chunk, testing::Shown(warned).c_str());
    }
  }
  return 0;
}
