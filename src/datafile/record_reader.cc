/*
 * Walks one input from start to end on the calling thread. Each line becomes a LineFacts value,
 * the assembler folds those values into records and warnings in one reused batch, and the batch
 * goes to run whenever it is full and once more at the end. A refusal by run ends the read at
 * once.
 */
#include "datafile/record_reader.h"

#include "chart/person.h"
#include "datafile/detail_lines.h"
#include "datafile/record_assembler.h"
#include "text/columns.h"

namespace skyl::datafile {

// With '=' at column 3, the degree is read from columns 4 and 5, the minute from 9 and 10, and the
// retrograde mark from 12. The sign's table index goes up by one, so index 0 is stored as 1.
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
      // Skipped silently, unlike a name line without '=', which has a kind of its own so that it
      // can be warned about.
      if (equals == std::string_view::npos) break;
      return {LineFacts::kPlanet,
              static_cast<std::int8_t>(line_class.Planet),
              {line_class.Sign + 1, text::TwoColumnNumber(line, equals + 1),
               text::TwoColumnNumber(line, equals + 6),
               text::ColumnChar(line, equals + 9) == 'R' ? 1 : 0},
              {}};
    case LineKind::kOther:
      // Only a line that no earlier reader takes for anything can be a
      // detail line.
      if (!line.empty() && line[0] == kDetailMark) return {LineFacts::kDetail, 0, {}, line};
      break;
  }
  return {LineFacts::kSkip, 0, {}, {}};
}

namespace {

// Text in memory cannot fail part-way; this overload lets the template below ask either source.
int ReadError(const text::LineCursor&) {
  return 0;
}
int ReadError(const text::FileLineReader& lines) {
  return lines.Error;
}

template <class Lines>
ReadStatus ReadInOnePass(Lines& lines, std::string_view file, BatchRun& run,
                         const work::Tuning& tune) {
  // Zero would hand over a batch, even an empty one, at every line that is not a planet's.
  const std::size_t most = tune.CountBatch == 0 ? 1 : tune.CountBatch;
  run.Open(1);
  RecordBatch batch;
  batch.File = file;
  RecordAssembler assembler(batch);
  std::string_view line;
  while (text::ReadLinePiece(lines, kDatafileLineLimit, line)) {
    const LineFacts facts = ExamineLine(line, assembler.NextPlanet());
    assembler.Take(facts);
    // Only a line that is not a planet's adds a record or a warning.
    if (facts.What != LineFacts::kPlanet && batch.Records.size() + batch.Warnings.size() >= most)
        [[unlikely]] {
      if (!run.StepAndJoin(0, batch)) return ReadStatus::kStopped;
      // The assembler was built on this batch, so it is emptied and filled again, not replaced.
      batch.Clear();
    }
  }
  // The input broke off instead of ending, so Finish is not called. What was gathered so far still
  // goes out, and a refusal of it outweighs the read error.
  if (ReadError(lines) != 0) {
    return run.StepAndJoin(0, batch) ? ReadStatus::kReadError : ReadStatus::kStopped;
  }
  assembler.Finish();
  return run.StepAndJoin(0, batch) ? ReadStatus::kDone : ReadStatus::kStopped;
}

}  // namespace

ReadStatus ReadBatches(text::LineCursor& lines, std::string_view file, BatchRun& run,
                       const work::Tuning& tune) {
  return ReadInOnePass(lines, file, run, tune);
}

ReadStatus ReadBatches(text::FileLineReader& lines, std::string_view file, BatchRun& run,
                       const work::Tuning& tune) {
  return ReadInOnePass(lines, file, run, tune);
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
    case Warning::kPositionOutOfRange:
      return "position out of range";
    case Warning::kDamagedDetail:  // told with the line's word (WarnDetail)
      return "";
  }
  // Reached only by a value that has no case above.
  return "";
}

}  // namespace skyl::datafile
