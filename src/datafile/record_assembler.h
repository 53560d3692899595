// The record state machine of the datafile reader, fed one line piece at a
// time: what a line says (ExamineLine) is found apart from what it does to
// the record being built (RecordAssembler), so that lines can be examined on
// worker threads and assembled in file order on one. The records and
// warnings go into a batch. Internal to the datafile readers.
#ifndef SKYL_DATAFILE_RECORD_ASSEMBLER_H_
#define SKYL_DATAFILE_RECORD_ASSEMBLER_H_

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "chart/person.h"
#include "datafile/detail_lines.h"
#include "datafile/line_kind.h"
#include "datafile/record_batch.h"
#include "datafile/writer_lines.h"

namespace skyl::datafile {

// What one line piece means to the state machine.
struct LineFacts {
  enum Kind : std::uint8_t {
    kSkip,               // nothing: no keyword, or a planet line without '='
    kNameWithoutEquals,  // a name line that holds no '='
    kName,               // Name holds the text after the '='
    kEnd,
    kPlanet,  // Planet and Entry hold the position
    kDetail,  // Name holds the whole detail line (datafile/detail_lines.h)
  };
  Kind What;
  std::int8_t Planet;
  chart::PlanetEntry Entry;
  std::string_view Name;
};

// ExamineLine for the lines that are not the writer's planet lines.
LineFacts ExamineOtherLine(std::string_view line);

// Kept inline in the readers' loops, with the test for the writer's own
// planet lines, nineteen of every record's twenty-two lines: called out of
// line, it made write's whole run take half as long again. expected, the
// planet that a planet line most likely names (RecordAssembler::NextPlanet),
// changes no answer, only how soon a writer's line is told.
[[gnu::always_inline]] inline LineFacts ExamineLine(std::string_view line, int expected = -1) {
  WriterPlanetLine planet_line;
  if (MatchWriterPlanetLine(line, planet_line, expected)) {
    return {LineFacts::kPlanet,
            static_cast<std::int8_t>(planet_line.Planet),
            {planet_line.Sign + 1, planet_line.Degree, planet_line.Minute, planet_line.Retrograde},
            {}};
  }
  // The other lines of a record as the writer makes it: its name, its end
  // and the empty line after it.
  if (line.empty()) return {LineFacts::kSkip, 0, {}, {}};
  if (line.size() == 3 && line[0] == 'E' && line[1] == 'n' && line[2] == 'd') {
    return {LineFacts::kEnd, 0, {}, {}};
  }
  if (line.size() >= 5 && std::memcmp(line.data(), "Name=", 5) == 0) {
    return {LineFacts::kName, 0, {}, {line.data() + 5, line.size() - 5}};
  }
  return ExamineOtherLine(line);
}

// Builds records from the facts of consecutive line pieces of one datafile,
// into the batch that it is given; its lines count from its start.
class RecordAssembler {
 public:
  explicit RecordAssembler(RecordBatch& out) : out_(&out) {}

  // Where the records and warnings go from now on.
  void SendTo(RecordBatch& out) { out_ = &out; }

  // Lines that are known to say nothing, counted only.
  void SkipLines(long long count) { line_number_ += count; }

  // Takes the next line piece.
  [[gnu::always_inline]] void Take(const LineFacts& facts) {
    ++line_number_;
    // Most lines are planet lines: tested first, with a branch that guesses
    // right, rather than through the switch's table of jumps.
    if (facts.What == LineFacts::kPlanet) [[likely]] {
      TakePlanet(facts);
      return;
    }
    switch (facts.What) {
      case LineFacts::kSkip:
        return;
      case LineFacts::kNameWithoutEquals:
        Warn(Warning::kNameWithoutEquals, line_number_);
        return;
      case LineFacts::kName:  // opens a record
        CloseForNameAt(line_number_);
        active_ = true;
        name_line_ = line_number_;
        working_ = chart::PersonRecord{};
        next_planet_ = 0;
        has_details_ = false;
        detail_text_.clear();
        if (chart::SetPersonName(working_, facts.Name)) Warn(Warning::kLongNameCut, line_number_);
        return;
      case LineFacts::kEnd:  // closes it
        if (active_) {
          active_ = false;
          Keep();
          return;
        }
        Warn(Warning::kMisplacedEnd, line_number_);
        return;
      case LineFacts::kPlanet:
        TakePlanet(facts);
        return;
      case LineFacts::kDetail:
        TakeDetail(facts.Name);
        return;
    }
  }

  // What a name line at line does to a record still open: it is handed over,
  // with a warning.
  void CloseForNameAt(long long line) {
    if (!active_) return;
    active_ = false;
    Warn(Warning::kChartAlreadyActive, line);
    Keep();
  }

  // Takes over the state that other reached after its own lines, which
  // follow line base of this input.
  void Continue(const RecordAssembler& other, long long base) {
    active_ = other.active_;
    working_ = other.working_;
    next_planet_ = other.next_planet_;
    has_details_ = other.has_details_;
    if (has_details_) {
      details_ = other.details_;
      detail_text_ = other.detail_text_;
    }
    name_line_ = base + other.name_line_;
    line_number_ = base + other.line_number_;
    out_of_range_ = other.out_of_range_;
    for (int p = 0; p < chart::PlanetCount; ++p) {
      out_of_range_line_[p] = base + other.out_of_range_line_[p];
    }
  }

  long long lines() const { return line_number_; }

  // The planet whose line the writer writes next in the open record: the
  // one after its last planet line, or the Sun.
  int NextPlanet() const { return next_planet_; }

  // Ends the input: a record still open is kept.
  void Finish() {
    if (!active_) return;
    active_ = false;
    Warn(Warning::kMissingEndAtEof, line_number_);
    Keep();
  }

 private:
  [[gnu::always_inline]] void TakePlanet(const LineFacts& facts) {
    working_.Planets[facts.Planet] = facts.Entry;
    next_planet_ = facts.Planet + 1;
    // A sign of 1 to 12 is all that the examined lines give: only the
    // numbers need a look, in one branch that guesses right.
    if (!chart::InSignRange(facts.Entry)) [[unlikely]] {
      NoteOutOfRange(facts.Planet);
    }
  }

  // Outside a record a detail line goes nowhere, as a planet line does.
  [[gnu::noinline]] void TakeDetail(std::string_view line) {
    if (!active_) return;
    if (!has_details_) {
      details_ = chart::ChartDetails{};
      detail_text_.clear();
      has_details_ = true;
    }
    // Kept as read, whatever it says, for select.
    detail_text_.append(line);
    detail_text_ += '\n';
    if (TakeDetailLine(line, details_) != DetailStatus::kDamaged) return;
    Warn(Warning::kDamagedDetail, line_number_);
    const std::string_view word = DetailLineWord(line);
    BatchWarning& warning = out_->Warnings.back();
    std::memcpy(warning.Word, word.data(), std::min(word.size(), sizeof warning.Word - 1));
  }

  // The open record's planet holds a position out of range from this line
  // on: told when the record is kept, unless a later line of the planet
  // mends it, or when another warning comes first, so that the warnings stay
  // in line order. Outside a record the position goes nowhere.
  [[gnu::noinline]] void NoteOutOfRange(int planet) {
    if (!active_) return;
    out_of_range_ |= std::uint32_t{1} << planet;
    out_of_range_line_[planet] = line_number_;
  }

  // The warnings of the positions noted, in line order.
  [[gnu::noinline]] void WarnOutOfRange() {
    struct Noted {
      long long Line;
      int Planet;
    } noted[chart::PlanetCount];
    int count = 0;
    for (int p = 0; p < chart::PlanetCount; ++p) {
      if ((out_of_range_ >> p & 1) == 0 || chart::InSignRange(working_.Planets[p])) continue;
      int at = count++;
      for (; at > 0 && noted[at - 1].Line > out_of_range_line_[p]; --at) noted[at] = noted[at - 1];
      noted[at] = {out_of_range_line_[p], p};
    }
    out_of_range_ = 0;
    for (int i = 0; i < count; ++i) {
      out_->Warnings.push_back({Warning::kPositionOutOfRange,
                                static_cast<std::uint32_t>(out_->Records.size()), noted[i].Line,
                                static_cast<std::int8_t>(noted[i].Planet)});
    }
  }

  void Warn(Warning warning, long long line) {
    if (out_of_range_ != 0) [[unlikely]] {
      WarnOutOfRange();
    }
    out_->Warnings.push_back({warning, static_cast<std::uint32_t>(out_->Records.size()), line});
  }
  [[gnu::always_inline]] void Keep() {
    if (out_of_range_ != 0) [[unlikely]] {
      WarnOutOfRange();
    }
    out_->Records.push_back(working_);
    out_->Lines.push_back(name_line_);
    if (has_details_ || !out_->Details.empty()) [[unlikely]] {
      KeepDetails();
    }
  }
  // The batch's details, made for every record once one has some.
  [[gnu::noinline]] void KeepDetails() {
    std::vector<chart::ChartDetails>& details = out_->Details;
    std::vector<std::uint32_t>& ends = out_->DetailEnds;
    details.resize(out_->Records.size() - 1);
    ends.resize(out_->Records.size() - 1, static_cast<std::uint32_t>(out_->DetailBytes.size()));
    details.push_back(has_details_ ? details_ : chart::ChartDetails{});
    if (has_details_) out_->DetailBytes += detail_text_;
    ends.push_back(static_cast<std::uint32_t>(out_->DetailBytes.size()));
  }

  RecordBatch* out_;
  chart::PersonRecord working_{};
  bool active_ = false;
  int next_planet_ = 0;  // NextPlanet
  // The open record's details, once a detail line gave some.
  bool has_details_ = false;
  chart::ChartDetails details_{};
  std::string detail_text_;  // its detail lines as read
  // Wide enough that no datafile can make it overflow.
  long long line_number_ = 0;
  long long name_line_ = 0;
  // The open record's planets noted out of range (a bit each, by index),
  // and the line where each was last noted.
  std::uint32_t out_of_range_ = 0;
  long long out_of_range_line_[chart::PlanetCount] = {};
};

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_ASSEMBLER_H_
