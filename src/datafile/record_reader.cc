#include "datafile/record_reader.h"

#include "datafile/record_assembler.h"
#include "text/columns.h"

namespace skyl::datafile {

LineFacts ExamineOtherLine(std::string_view line) {
  const LineClass line_class = ClassifyLine(line);
  const std::size_t equals = line_class.Equals;
  switch (line_class.Kind) {
    case LineKind::kName:
      if (equals == std::string_view::npos) return {LineFacts::kNameWithoutEquals, 0, {}, {}};
      return {LineFacts::kName, 0, {}, line.substr(equals + 1)};
    case LineKind::kEnd:
      return {LineFacts::kEnd, 0, {}, {}};
    case LineKind::kPlanet:
      if (equals == std::string_view::npos) break;
      return {LineFacts::kPlanet,
              static_cast<std::int8_t>(line_class.Planet),
              {line_class.Sign + 1, text::TwoColumnNumber(line, equals + 1),
               text::TwoColumnNumber(line, equals + 6),
               text::ColumnChar(line, equals + 9) == 'R' ? 1 : 0},
              {}};
    case LineKind::kOther:
      break;
  }
  return {LineFacts::kSkip, 0, {}, {}};
}

ReadStatus ReadRecords(text::LineReader& reader, std::string_view file, RecordConsumer& consumer) {
  RecordAssembler assembler(file, consumer);
  std::string_view line;
  while (text::ReadLinePiece(reader, kDatafileLineLimit, line)) {
    if (!assembler.Take(ExamineLine(line))) return ReadStatus::kStopped;
  }
  if (reader.Error != 0) return ReadStatus::kReadError;
  return assembler.Finish() ? ReadStatus::kDone : ReadStatus::kStopped;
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
