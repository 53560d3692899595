// The small pieces that the text, CSV and JSON of count, aspects and crosstab
// are made of, each written once so that the three say the same thing the same
// way: a column value as a CSV field or a JSON value, numbers as the text
// prints them, padding, line ends, words wrapped after a label, and the lines
// and objects that describe the groups. Pure functions; safe on any thread.
#ifndef SKYL_COUNT_FORMAT_PIECES_H_
#define SKYL_COUNT_FORMAT_PIECES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "count/columns.h"
#include "count/count_report.h"

namespace skyl::count {

// ---- CSV and JSON ----

// value as a CSV field: nothing for kEmpty, a text quoted where RFC 4180
// needs it.
void AppendCsvValue(std::string& out, const ColumnValue& value);
// value as a JSON value: null for kEmpty, a text as a JSON string.
void AppendJsonValue(std::string& out, const ColumnValue& value);
// "name": value
void AppendJsonMember(std::string& out, std::string_view name, const ColumnValue& value);

// A member of a document's outer object after the one before, on a line of
// its own: the key alone (",\n  \"name\": "), or the key and value.
void AppendJsonKey(std::string& out, std::string_view name);
void AppendJsonLine(std::string& out, std::string_view name, const ColumnValue& value);

// Appends separator unless first, which it then clears: the commas of a row.
void AppendSeparator(std::string& out, std::string_view separator, bool& first);

// The names and the fields of a CSV row, and the members of a JSON object,
// of a table of columns at a place, each after a separator but the first: a
// column is any record with a Name and a Value(at) that gives a ColumnValue.
template <typename Columns>
void AppendCsvNames(std::string& out, const Columns& columns, bool& first) {
  for (const auto& column : columns) {
    AppendSeparator(out, ",", first);
    out.append(column.Name);
  }
}
template <typename Columns, typename Place>
void AppendCsvFields(std::string& out, const Columns& columns, const Place& at, bool& first) {
  for (const auto& column : columns) {
    AppendSeparator(out, ",", first);
    AppendCsvValue(out, column.Value(at));
  }
}
template <typename Columns, typename Place>
void AppendJsonMembers(std::string& out, const Columns& columns, const Place& at, bool& first) {
  for (const auto& column : columns) {
    AppendSeparator(out, ", ", first);
    AppendJsonMember(out, column.Name, column.Value(at));
  }
}

// ---- text ----

// The texts are at most this wide, but for a word too long for a line.
inline constexpr std::size_t kTextWidth = 100;
// The width of a line's label ("group:", "baseline:") and of the indent of
// the lines that continue it.
inline constexpr std::size_t kLabelWidth = 10;

// value printed by a printf format of one double, at most 63 bytes.
std::string Printed(const char* format, double value);
// The same, or "-" for a value that is not finite (none, or an infinity).
std::string TextReal(const char* format, double value);
std::string UnsignedText(std::uint64_t value);
// A confidence level as a percent: 0.95 is "95%".
std::string PercentText(double level);
// n and what it counts, one or many of it: "1 file", "3 files".
void AppendCounted(std::string& out, std::uint64_t n, std::string_view one, std::string_view many);
std::string CountedText(std::uint64_t n, std::string_view one, std::string_view many);

// text, padded with blanks to width on the left (right aligned) or the right;
// a longer text is not cut.
void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right);
// Ends a line, without the blanks at its end.
void EndLine(std::string& out);

// The words of text, between its blanks and tabs.
std::vector<std::string> Words(std::string_view text);
// A line of label, padded to kLabelWidth, and words after it, wrapped at
// kTextWidth onto lines indented as far; a word too long for a line stays
// whole on a line of its own. Without words, the label alone.
void AppendWrapped(std::string& out, std::string_view label, const std::vector<std::string>& words);

// The short list of the significant cells that ends a text: a cell by its
// two labels (a planet and a sign, a pair and an aspect, a row and a
// column), its counts, its ratio with the ratio's interval, and the p value
// that marked it with its correction.
struct MarkedCell {
  std::string First;
  std::string Second;
  std::uint64_t Observed;
  double Expected;
  double Ratio;
  double RatioLow;
  double RatioHigh;
  double P;
  double PCorrected;
};
struct MarkedCellsLayout {
  std::string_view FirstHeading;
  std::string_view SecondHeading;
  std::size_t FirstWidth;  // the least width of the labels' columns
  std::size_t SecondWidth;
  bool WithInterval;  // the ratio's interval, at Confidence
  double Confidence;
  std::string_view PHeading;  // "p_exact", or "p" for a z test
  std::string_view None;      // the line where no cell is marked
};
// After a blank line: "significant cells:" and a table of cells, or
// layout.None alone.
void AppendMarkedCells(std::string& out, const MarkedCellsLayout& layout,
                       const std::vector<MarkedCell>& cells);

// ---- the groups ----

// What a group's line tells of the records that the group and the control
// share: nothing, how many of the group's counted records are also in the
// control (which counts them too), or how many of the control's records,
// being also in the group, were left out of the control.
enum class OverlapNote { kUntold, kAlsoInControl, kLeftOutOfControl };

// Appends the lines of a group as the texts give them: label ("group:",
// "control:") and its patterns, each condition, and the tally, with its
// overlap as overlap says.
void AppendTextGroup(std::string& out, std::string_view label, const GroupDescription& group,
                     bool unique, OverlapNote overlap);
// The first lines of every text: the group, and the control or "none".
// control is null without one. The overlap is told on the group's line when
// keep_overlap, else on the control's.
void AppendTextGroups(std::string& out, const GroupDescription& group,
                      const GroupDescription* control, bool unique, bool keep_overlap);

// Appends a group's JSON object: patterns, files, the conditions and selected
// records when there are conditions, the tally, and the overlap (null unless
// with_overlap).
void AppendJsonGroup(std::string& out, const GroupDescription& group, bool with_overlap);
// The opening of every JSON document: its brace, then "group", "control"
// (null when control is), "unique" and "overlap_left_out" (null without a
// control), each on a line of its own, the last without its comma and line
// end. The overlap is the group's when keep_overlap, else the control's.
void AppendJsonGroups(std::string& out, const GroupDescription& group,
                      const GroupDescription* control, bool unique, bool keep_overlap);

}  // namespace skyl::count

#endif  // SKYL_COUNT_FORMAT_PIECES_H_
