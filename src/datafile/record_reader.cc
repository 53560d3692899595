#include "datafile/record_reader.h"

#include "datafile/line_kind.h"
#include "text/columns.h"

namespace skyl::datafile {

ReadStatus ReadRecords(text::LineReader& reader, std::string_view file, RecordConsumer& consumer) {
  chart::PersonRecord working{};
  bool active = false;
  // Wide enough that no datafile can make it overflow.
  long long line_number = 0;
  long long name_line = 0;

  std::string_view line;
  while (text::ReadLinePiece(reader, kDatafileLineLimit, line)) {
    ++line_number;
    const LineClass line_class = ClassifyLine(line);
    const std::size_t equals = line_class.Equals;
    switch (line_class.Kind) {
      case LineKind::kName:  // opens a record
        if (equals == std::string_view::npos) {
          consumer.Warn(Warning::kNameWithoutEquals, {file, line_number});
          break;
        }
        if (active) {
          consumer.Warn(Warning::kChartAlreadyActive, {file, line_number});
          if (!consumer.Record(working, {file, name_line})) return ReadStatus::kStopped;
        }
        active = true;
        name_line = line_number;
        working = chart::PersonRecord{};
        if (chart::SetPersonName(working, line.substr(equals + 1))) {
          consumer.Warn(Warning::kLongNameCut, {file, line_number});
        }
        break;
      case LineKind::kEnd:  // closes it
        if (active) {
          if (!consumer.Record(working, {file, name_line})) return ReadStatus::kStopped;
          active = false;
        } else {
          consumer.Warn(Warning::kMisplacedEnd, {file, line_number});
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
  if (reader.Error != 0) return ReadStatus::kReadError;
  if (active) {
    consumer.Warn(Warning::kMissingEndAtEof, {file, line_number});
    if (!consumer.Record(working, {file, name_line})) return ReadStatus::kStopped;
  }
  return ReadStatus::kDone;
}

std::string_view WarningText(Warning warning) {
  switch (warning) {
    case Warning::kNameWithoutEquals:
      return "name line without '=' skipped";
    case Warning::kChartAlreadyActive:
      return "missing end marker; chart already active";
    case Warning::kLongNameCut:
      return "long name cut";
    case Warning::kMisplacedEnd:
      return "misplaced END marker detected";
    case Warning::kMissingEndAtEof:
      return "missing END marker detected at EOF";
  }
  return "";
}

void PrintWarning(std::FILE* out, std::string_view prefix, Warning warning, long long line) {
  const std::string_view text = WarningText(warning);
  if (warning == Warning::kMissingEndAtEof) {
    std::fprintf(out, "%.*swarning: %.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(text.size()), text.data());
  } else {
    std::fprintf(out, "%.*swarning: %.*s (line %lld)\n", static_cast<int>(prefix.size()),
                 prefix.data(), static_cast<int>(text.size()), text.data(), line);
  }
}

}  // namespace skyl::datafile
