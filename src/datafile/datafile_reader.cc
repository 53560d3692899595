#include "datafile/datafile_reader.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "chart/person.h"
#include "datafile/line_kind.h"
#include "text/columns.h"

namespace skyl::datafile {

LoadStatus LoadDatafileLines(text::LineReader& reader, lls::List people, std::int32_t& count,
                             std::FILE* console) {
  lls::GoFirst(people);
  chart::PersonRecord working{};
  bool active = false;
  // Wide enough that no datafile can make it overflow.
  long long line_number = 0;

  const auto hand_over = [&] {
    if (lls::InsertAfterCurrent(people, &working) != 0) return false;
    ++count;
    return true;
  };

  std::string_view line;
  while (text::ReadLinePiece(reader, kDatafileLineLimit, line)) {
    ++line_number;
    const LineClass line_class = ClassifyLine(line);
    const std::size_t equals = line_class.Equals;
    switch (line_class.Kind) {
      case LineKind::kName:  // opens a record
        if (equals == std::string_view::npos) {
          std::fprintf(console, "warning: name line without '=' skipped (line %lld)\n",
                       line_number);
          break;
        }
        if (active) {
          std::fprintf(console, "warning: missing end marker; chart already active (line %lld)\n",
                       line_number);
          if (!hand_over()) return LoadStatus::kOutOfMemory;
        }
        active = true;
        working = chart::PersonRecord{};
        if (chart::SetPersonName(working, line.substr(equals + 1))) {
          std::fprintf(console, "warning: long name cut (line %lld)\n", line_number);
        }
        break;
      case LineKind::kEnd:  // closes it
        if (active) {
          if (!hand_over()) return LoadStatus::kOutOfMemory;
          active = false;
        } else {
          std::fprintf(console, "warning: misplaced END marker detected (line %lld)\n",
                       line_number);
        }
        break;
      case LineKind::kPlanet: {
        if (equals == std::string_view::npos) break;
        chart::PlanetEntry& entry = working.Planets[line_class.Planet];
        entry.SignCode = line_class.Sign + 1;
        entry.Degree = text::TwoColumnNumber(line, equals + 1);
        entry.Minute = text::TwoColumnNumber(line, equals + 6);
        entry.Retrograde = text::ColumnChar(line, equals + 9) == 'R' ? 1 : 0;
        break;
      }
      case LineKind::kOther:
        break;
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
  text::LineReader reader;
  text::OpenFileLines(reader, fd);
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
