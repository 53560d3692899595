#include "datafile/datafile_reader.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "driver/columns.h"
#include "driver/keyword_scan.h"

namespace skyl::datafile {

namespace {

using chart::PersonRecord;
using chart::PlanetCount;
using chart::SignCount;

// Bits of the line scanner: the record keywords, then the planet names, then
// the sign abbreviations, each group in its table's order.
constexpr int kRecordBits = 0;
constexpr int kPlanetBits = kRecordBits + static_cast<int>(RecordKeywordTable.size());
constexpr int kSignBits = kPlanetBits + PlanetCount;

const driver::KeywordScanner& LineScanner() {
  static const driver::KeywordScanner scanner = [] {
    std::string_view keywords[kSignBits + SignCount];
    std::size_t n = 0;
    for (std::string_view k : RecordKeywordTable) keywords[n++] = k;
    for (std::string_view k : chart::PlanetNameTable) keywords[n++] = k;
    for (std::string_view k : chart::SignAbbrevTable) keywords[n++] = k;
    return driver::BuildKeywordScanner(keywords);
  }();
  return scanner;
}

}  // namespace

LoadStatus LoadDatafileLines(driver::LineReader& reader, lls::List people, std::int32_t& count,
                             std::FILE* console) {
  lls::GoFirst(people);
  const driver::KeywordScanner& scanner = LineScanner();
  PersonRecord working;
  std::memset(&working, 0, sizeof working);
  bool active = false;
  int line_number = 0;

  const auto hand_over = [&] {
    if (lls::InsertAfterCurrent(people, &working) != 0) return false;
    ++count;
    return true;
  };

  std::string_view line;
  while (driver::ReadLinePiece(reader, DatafileLineLimit, line)) {
    ++line_number;
    const std::uint64_t found = driver::ScanKeywords(scanner, line);
    const std::size_t equals = line.find('=');
    switch (driver::FirstKeyword(found, kRecordBits, kPlanetBits - kRecordBits)) {
      case 0: {  // a name line opens a record
        if (equals == std::string_view::npos) {
          std::fprintf(console, "warning: name line without '=' skipped (line %i)\n", line_number);
          break;
        }
        if (active) {
          std::fprintf(console, "warning: missing end marker; chart already active (line %i)\n",
                       line_number);
          if (!hand_over()) return LoadStatus::kOutOfMemory;
        }
        active = true;
        std::memset(&working, 0, sizeof working);
        if (chart::SetPersonName(working, line.substr(equals + 1))) {
          std::fprintf(console, "warning: long name cut (line %i)\n", line_number);
        }
        break;
      }
      case 1:  // an end line closes it
        if (active) {
          if (!hand_over()) return LoadStatus::kOutOfMemory;
          active = false;
        } else {
          std::fprintf(console, "warning: misplaced END marker detected (line %i)\n", line_number);
        }
        break;
      default: {  // a planet line, if it names a planet and a sign
        const int planet = driver::FirstKeyword(found, kPlanetBits, PlanetCount);
        const int sign = driver::FirstKeyword(found, kSignBits, SignCount);
        if (planet < 0 || sign < 0 || equals == std::string_view::npos) break;
        chart::PlanetEntry& entry = working.Planets[planet];
        entry.SignCode = sign + 1;
        entry.Degree = driver::TwoColumnNumber(line, equals + 1);
        entry.Minute = driver::TwoColumnNumber(line, equals + 6);
        entry.Retrograde = driver::ColumnChar(line, equals + 9) == 'R' ? 1 : 0;
        break;
      }
    }
  }
  if (reader.Error != 0) return LoadStatus::kReadError;
  if (active) {
    std::fprintf(console, "warning: missing END marker detected at EOF\n");
    if (!hand_over()) return LoadStatus::kOutOfMemory;
  }
  return LoadStatus::kLoaded;
}

bool LoadDatafile(const char* path, lls::List people, std::int32_t& count, std::FILE* console) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(console, "unable to open %s for reading\n", path);
    return false;
  }
  driver::LineReader reader;
  driver::OpenFileLines(reader, fd);
  const LoadStatus status = LoadDatafileLines(reader, people, count, console);
  ::close(fd);
  switch (status) {
    case LoadStatus::kLoaded:
      return true;
    case LoadStatus::kOutOfMemory:
      std::fprintf(console, "out of memory reading %s\n", path);
      return false;
    case LoadStatus::kReadError:
      std::fprintf(console, "unable to read %s\n", path);
      return false;
  }
  return false;
}

}  // namespace skyl::datafile
