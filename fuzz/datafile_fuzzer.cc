// Any bytes as a datafile, loaded twice into one list (and once more from a
// file), then the report on the list. The reader must give the records and
// warnings that a plain reading of the format gives, in the documented list
// order, each record of sound shape and counted once. The report must be the
// plain walk of the list for every planet and sign: in particular nobody
// appears under a planet whose sign code is not 1 to 12, which a record made
// from raw input bytes tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "chart/person.h"
#include "datafile/datafile_reader.h"
#include "datafile/datafile_writer.h"
#include "datafile/parallel_reader.h"
#include "datafile/record_reader.h"
#include "datafile/record_test_util.h"
#include "fuzz/fuzz_reference.h"
#include "lls/lls.h"
#include "report/report_writer.h"
#include "text/line_reader.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::fuzz {
namespace {

using chart::PersonRecord;

// Loads text into list, from memory or from a file that holds it, returning
// what was printed.
std::string Load(std::string_view text, lls::List list, std::int32_t& count,
                 bool from_file = false) {
  datafile::WarningTranscript warnings;
  static text::FileLineReader reader;  // large; one is enough
  int fd = -1;
  datafile::LoadStatus status;
  if (from_file) {
    fd = memfd_create("datafile", MFD_CLOEXEC);
    SKYL_FUZZ_CHECK(fd >= 0 &&
                        write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                        lseek(fd, 0, SEEK_SET) == 0,
                    "no file for the input");
    text::OpenFileLines(reader, fd);
    status = datafile::LoadDatafileLines(reader, list, count, &warnings);
  } else {
    text::LineCursor lines;
    text::OpenTextLines(lines, text);
    status = datafile::LoadDatafileLines(lines, list, count, &warnings);
  }
  if (fd >= 0) close(fd);
  SKYL_FUZZ_CHECK(status == datafile::LoadStatus::kLoaded, "load status %d",
                  static_cast<int>(status));
  return warnings.text;
}

// Collects what a reader hands over: the records, the warnings as the write
// command prints them, and all of them, positions out of range included, as
// the data commands tell them.
class Collector final : public datafile::WarningSink {
 public:
  struct Result {};
  void Step(const datafile::RecordBatch&, Result&) const {}
  std::size_t Join(datafile::RecordBatch& batch, Result&) {
    records.insert(records.end(), batch.Records.begin(), batch.Records.end());
    return batch.size();
  }
  void Warn(datafile::Warning warning, long long line) override {
    const std::string_view text = datafile::WarningText(warning);
    std::string told = "warning: " + std::string(text);
    if (warning != datafile::Warning::kMissingEndAtEof) {
      told += " (line " + std::to_string(line) + ")";
    }
    told += "\n";
    printed += told;
    all += told;
  }
  void WarnPosition(int planet, long long line) override {
    SKYL_FUZZ_CHECK(planet >= 0 && planet < chart::PlanetCount, "position of planet %d", planet);
    all += "warning: " + std::string(chart::PlanetNameTable[static_cast<std::size_t>(planet)]) +
           " " + std::string(datafile::WarningText(datafile::Warning::kPositionOutOfRange)) +
           " (line " + std::to_string(line) + ")\n";
  }
  void WarnDetail(std::string_view word, long long line) override {
    all += "warning: damaged +" + std::string(word) + " line skipped (line " +
           std::to_string(line) + ")\n";
  }
  std::vector<PersonRecord> records;
  std::string printed;
  std::string all;
};

void CheckSameRecords(const std::vector<PersonRecord>& got,
                      const std::vector<PersonRecord>& expected) {
  SKYL_FUZZ_CHECK(got.size() == expected.size(), "%zu records, expected %zu", got.size(),
                  expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    CheckRecordShape(got[i]);
    SKYL_FUZZ_CHECK(std::memcmp(&got[i], &expected[i], sizeof got[i]) == 0,
                    "record %zu ('%s') differs from the expected one ('%s')", i,
                    testing::Shown(got[i].PersonName).c_str(),
                    testing::Shown(expected[i].PersonName).c_str());
  }
}

}  // namespace
}  // namespace skyl::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skyl;
  using namespace skyl::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Reference ref = ReferenceLoad(input);

  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  SKYL_FUZZ_CHECK(list >= 0, "no list");
  std::int32_t count = 0;
  const std::string first = Load(input, list, count);
  SKYL_FUZZ_CHECK(first == ref.console, "printed '%s', expected '%s'",
                  testing::Shown(first).c_str(), testing::Shown(ref.console).c_str());
  SKYL_FUZZ_CHECK(count == static_cast<std::int32_t>(ref.records.size()), "count %d for %zu", count,
                  ref.records.size());
  CheckSameRecords(testing::Items(list), ref.records);

  // Read from a file, the same.
  const lls::List file_list = lls::CreateList(sizeof(PersonRecord));
  SKYL_FUZZ_CHECK(file_list >= 0, "no list");
  std::int32_t file_count = 0;
  const std::string from_file = Load(input, file_list, file_count, /*from_file=*/true);
  SKYL_FUZZ_CHECK(from_file == ref.console, "from a file, printed '%s'",
                  testing::Shown(from_file).c_str());
  CheckSameRecords(testing::Items(file_list), ref.records);
  lls::DeleteList(file_list);

  // In one pass, the warnings of the data commands too.
  {
    text::LineCursor lines;
    text::OpenTextLines(lines, input);
    Collector collector;
    const datafile::ReadStatus status =
        datafile::ReadRecords(lines, "fuzz", collector, {{}, &collector});
    SKYL_FUZZ_CHECK(status == datafile::ReadStatus::kDone, "one-pass status %d",
                    static_cast<int>(status));
    SKYL_FUZZ_CHECK(collector.all == ref.warnings, "in one pass, told '%s', expected '%s'",
                    testing::Shown(collector.all).c_str(), testing::Shown(ref.warnings).c_str());
    CheckSameRecords(collector.records, ref.records);
  }

  // On worker threads, with chunks small enough to cut lines everywhere, the
  // same records and warnings.
  {
    static work::WorkQueue queue(2);
    const int fd = memfd_create("datafile", MFD_CLOEXEC);
    SKYL_FUZZ_CHECK(
        fd >= 0 && write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()) &&
            lseek(fd, 0, SEEK_SET) == 0,
        "no file for the input");
    const std::size_t target = size == 0 ? 1 : 1 + data[size - 1] % 97;
    Collector collector;
    int error = 0;
    work::Tuning tune;
    tune.ChunkBytes = target;
    const datafile::ReadStatus status = datafile::ReadRecordsInParallel(
        fd, "fuzz", collector, {{}, &collector}, queue, tune, error);
    close(fd);
    SKYL_FUZZ_CHECK(status == datafile::ReadStatus::kDone, "parallel status %d",
                    static_cast<int>(status));
    SKYL_FUZZ_CHECK(collector.printed == ref.console, "in parallel (chunks of %zu), printed '%s'",
                    target, testing::Shown(collector.printed).c_str());
    SKYL_FUZZ_CHECK(collector.all == ref.warnings, "in parallel (chunks of %zu), told '%s'", target,
                    testing::Shown(collector.all).c_str());
    CheckSameRecords(collector.records, ref.records);
  }

  // A second datafile's records go right after the first record ever loaded.
  const std::string second = Load(input, list, count);
  SKYL_FUZZ_CHECK(second == first, "the second load printed '%s'", testing::Shown(second).c_str());
  SKYL_FUZZ_CHECK(count == 2 * static_cast<std::int32_t>(ref.records.size()), "count %d", count);
  std::vector<PersonRecord> expected;
  if (!ref.records.empty()) {
    expected.push_back(ref.records[0]);
    expected.insert(expected.end(), ref.records.begin(), ref.records.end());
    expected.insert(expected.end(), ref.records.begin() + 1, ref.records.end());
  }
  CheckSameRecords(testing::Items(list), expected);

  // One record straight from the input bytes, with any sign codes, degrees
  // and flags; only its name is terminated, as every record's is.
  if (size >= sizeof(PersonRecord)) {
    PersonRecord raw;
    std::memcpy(&raw, data, sizeof raw);
    raw.PersonName[chart::kPersonNameMax] = '\0';
    lls::GoLast(list);
    SKYL_FUZZ_CHECK(lls::InsertAfterCurrent(list, &raw) == 0, "no memory");
    expected.push_back(raw);
  }

  // Pieces of one or a few people, so that their ends fall everywhere.
  static work::WorkQueue queue(2);
  work::Tuning pieces;
  pieces.ReportChunkPeople = 1 + size % 3;
  pieces.ReportPieceChunks = 1 + size / 3 % 2;
  pieces.ReportPlanetsInFlight = 1 + size / 6 % 3;
  std::string report;
  report::FormatReport(list, report, queue, pieces);
  const std::string model = testing::ReferenceReport(expected);
  SKYL_FUZZ_CHECK(report == model, "report differs from its definition:\n%s\n--- expected:\n%s",
                  testing::Shown(report).c_str(), testing::Shown(model).c_str());
  lls::DeleteList(list);
  return 0;
}
