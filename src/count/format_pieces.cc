/*
 * Turns column values, numbers, word lists, group descriptions and significant cells into pieces
 * of text, CSV and JSON. Nearly all functions append to a string that the caller owns and keep no
 * state of their own, so the order of calls is the order of the output. Small helpers for padding,
 * separators and line ends carry the larger ones. Those lay out the table of cells and the opening
 * of a document, whose JSON form leaves its outer brace open for further members.
 */
#include "count/format_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/escapes.h"

namespace skyl::count {

namespace {

// The bare texts of the values that both formats write alike.
void AppendBareValue(std::string& out, const ColumnValue& value) {
  // Text writes nothing here because its quoting differs by format, so both callers handle it
  // before they come here. An empty value also writes nothing, which is what a CSV field needs;
  // the JSON caller has already written null for it.
  switch (value.Type) {
    case ColumnValue::Kind::kEmpty:
    case ColumnValue::Kind::kText:
      break;
    case ColumnValue::Kind::kCount:
      AppendUnsigned(out, value.Count);
      break;
    case ColumnValue::Kind::kReal:
      AppendReal(out, value.Real);
      break;
    case ColumnValue::Kind::kTruth:
      out.append(value.Truth ? "true" : "false");
      break;
    case ColumnValue::Kind::kNumber:
      out.append(value.Text);
      break;
  }
}

void AppendJsonStrings(std::string& out, const std::vector<std::string>& texts) {
  out.push_back('[');
  bool first = true;
  for (const std::string& text : texts) {
    AppendSeparator(out, ", ", first);
    text::AppendJsonString(out, text);
  }
  out.push_back(']');
}

}  // namespace

void AppendCsvValue(std::string& out, const ColumnValue& value) {
  if (value.Type == ColumnValue::Kind::kText) {
    text::AppendCsvField(out, value.Text);
  } else {
    AppendBareValue(out, value);
  }
}

void AppendJsonValue(std::string& out, const ColumnValue& value) {
  if (value.Type == ColumnValue::Kind::kEmpty) {
    out.append("null");
  } else if (value.Type == ColumnValue::Kind::kText) {
    text::AppendJsonString(out, value.Text);
  } else {
    AppendBareValue(out, value);
  }
}

void AppendJsonMember(std::string& out, std::string_view name, const ColumnValue& value) {
  text::AppendJsonString(out, name);
  out.append(": ");
  AppendJsonValue(out, value);
}

void AppendJsonKey(std::string& out, std::string_view name) {
  // The comma ends the member before, so this can't write an object's first member;
  // AppendJsonGroups writes "group" by hand for that reason.
  out.append(",\n  ");
  text::AppendJsonString(out, name);
  out.append(": ");
}

void AppendJsonLine(std::string& out, std::string_view name, const ColumnValue& value) {
  AppendJsonKey(out, name);
  AppendJsonValue(out, value);
}

void AppendSeparator(std::string& out, std::string_view separator, bool& first) {
  if (!first) out.append(separator);
  first = false;
}

std::string Printed(const char* format, double value) {
  char text[64];
  const int length = std::snprintf(text, sizeof text, format, value);
  // snprintf returns the length the full text would have, or a negative number on failure. The
  // clamp turns 80 into the 63 bytes that fit before the terminating zero, and a failure into an
  // empty string.
  return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 63)));
}

std::string TextReal(const char* format, double value) {
  return std::isfinite(value) ? Printed(format, value) : "-";
}

std::string UnsignedText(std::uint64_t value) {
  std::string text;
  AppendUnsigned(text, value);
  return text;
}

std::string PercentText(double level) {
  // %g keeps six significant digits and drops trailing zeros, so 0.95 gives "95%" and 0.999 gives
  // "99.9%".
  return Printed("%g", 100 * level) + "%";
}

void AppendCounted(std::string& out, std::uint64_t n, std::string_view one, std::string_view many) {
  AppendUnsigned(out, n);
  out.push_back(' ');
  out.append(n == 1 ? one : many);
}

std::string CountedText(std::uint64_t n, std::string_view one, std::string_view many) {
  std::string text;
  AppendCounted(text, n, one, many);
  return text;
}

void AppendPadded(std::string& out, std::string_view text, std::size_t width, bool right) {
  // The sizes are unsigned, so the comparison comes first: a text longer than width would
  // otherwise wrap the difference to a huge pad. Width counts bytes.
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (right) out.append(pad, ' ');
  out.append(text);
  if (!right) out.append(pad, ' ');
}

// Takes back blanks from the end of out whoever wrote them, and stops at a line feed, so earlier
// lines stay as they are.
void EndLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.push_back('\n');
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
    // Without a further blank the search gives npos, which min turns into the end of the text. In
    // "a  b" the words end at 1 and 4, and the empty piece between the two blanks, at 2, is
    // dropped by the next test.
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

void AppendWrapped(std::string& out, std::string_view label,
                   const std::vector<std::string>& words) {
  AppendPadded(out, label, kLabelWidth, false);
  std::size_t column = kLabelWidth;
  bool first = true;
  for (const std::string& word : words) {
    // The 1 is the blank before the word. At column 90 a word of 9 bytes ends at 100 and stays,
    // while one of 10 moves to the next line. The first word of a line is never moved, so an
    // overlong word can't cause an empty line.
    if (!first && column + 1 + word.size() > kTextWidth) {
      out.append("\n").append(kLabelWidth, ' ');
      column = kLabelWidth;
      first = true;
    }
    if (!first) {
      out.push_back(' ');
      ++column;
    }
    out.append(word);
    column += word.size();
    first = false;
  }
  // Only the label's padding is taken back: a word keeps its bytes, a blank
  // at the end of a pattern among them.
  if (words.empty()) {
    EndLine(out);
  } else {
    out.push_back('\n');
  }
}

void AppendMarkedCells(std::string& out, const MarkedCellsLayout& layout,
                       const std::vector<MarkedCell>& cells) {
  if (cells.empty()) {
    out.append("\n").append(layout.None).append("\n");
    return;
  }
  // The label columns grow to the longest label over all cells before anything is written, so
  // every block lines up alike.
  std::size_t first_width = std::max(layout.FirstWidth, layout.FirstHeading.size());
  std::size_t second_width = std::max(layout.SecondWidth, layout.SecondHeading.size());
  for (const MarkedCell& cell : cells) {
    first_width = std::max(first_width, cell.First.size());
    second_width = std::max(second_width, cell.Second.size());
  }
  // The columns after the labels, each as wide as its least width or its
  // widest text and the blanks before it; the interval is left-aligned.
  struct ListColumn {
    std::string Heading;
    std::size_t Width;
    bool Left;
    std::vector<std::string> Texts;
  };
  std::vector<ListColumn> columns = {
      {"observed", 9, false, {}}, {"expected", 10, false, {}}, {"ratio", 8, false, {}}};
  if (layout.WithInterval) {
    columns.push_back({PercentText(layout.Confidence) + " interval", 20, true, {}});
  }
  columns.push_back({std::string(layout.PHeading), 11, false, {}});
  columns.push_back({"bonferroni", 12, false, {}});
  for (const MarkedCell& cell : cells) {
    // The texts go in by position, so this order, with its optional interval, must match the order
    // in which columns was filled above. Each column ends with one text per cell, which the row
    // loop below relies on.
    std::size_t c = 0;
    columns[c++].Texts.push_back(UnsignedText(cell.Observed));
    columns[c++].Texts.push_back(TextReal("%.1f", cell.Expected));
    columns[c++].Texts.push_back(TextReal("%.3f", cell.Ratio));
    if (layout.WithInterval) {
      columns[c++].Texts.push_back("[" + TextReal("%.3f", cell.RatioLow) + ", " +
                                   TextReal("%.3f", cell.RatioHigh) + "]");
    }
    columns[c++].Texts.push_back(Printed("%.4g", cell.P));
    columns[c++].Texts.push_back(Printed("%.4g", cell.PCorrected));
  }
  for (ListColumn& column : columns) {
    // Width includes the blanks before a text: "observed" needs 8 + 1 = 9, just its least width.
    // The left-aligned interval takes two, since it has no padding of its own in front. This also
    // keeps Width at 2 or more for the subtraction in append.
    const std::size_t blanks = column.Left ? 2 : 1;
    column.Width = std::max(column.Width, column.Heading.size() + blanks);
    for (const std::string& text : column.Texts) {
      column.Width = std::max(column.Width, text.size() + blanks);
    }
  }
  const auto append = [&](const ListColumn& column, std::string_view text) {
    if (column.Left) {
      out.append("  ");
      AppendPadded(out, text, column.Width - 2, false);
    } else {
      AppendPadded(out, text, column.Width, true);
    }
  };
  out.append("\nsignificant cells:\n");
  // Cut into blocks of columns, each after the labels, where the whole would
  // be wider than the text; at least one column a block.
  const std::size_t labels = first_width + 1 + second_width;
  // With labels 31 wide and all columns at their least widths, the first five reach 31 + 58 = 89;
  // bonferroni would make it 101, over 100, so it goes to a second block. Starting to at from + 1
  // guarantees progress even when a single column is too wide.
  for (std::size_t from = 0; from < columns.size();) {
    std::size_t to = from + 1;
    std::size_t width = labels + columns[from].Width;
    while (to < columns.size() && width + columns[to].Width <= kTextWidth) {
      width += columns[to++].Width;
    }
    if (from != 0) out.push_back('\n');
    AppendPadded(out, layout.FirstHeading, first_width, false);
    out.push_back(' ');
    AppendPadded(out, layout.SecondHeading, second_width, false);
    for (std::size_t c = from; c < to; ++c) append(columns[c], columns[c].Heading);
    EndLine(out);
    for (std::size_t row = 0; row < cells.size(); ++row) {
      AppendPadded(out, cells[row].First, first_width, false);
      out.push_back(' ');
      AppendPadded(out, cells[row].Second, second_width, false);
      for (std::size_t c = from; c < to; ++c) append(columns[c], columns[c].Texts[row]);
      EndLine(out);
    }
    from = to;
  }
}

void AppendTextGroup(std::string& out, std::string_view label, const GroupDescription& group,
                     bool unique, OverlapNote overlap) {
  AppendWrapped(out, label, group.Patterns);
  // Each condition as "where" and its words.
  for (const std::string& condition : group.Where) {
    std::vector<std::string> words = Words(condition);
    // As a word of the list rather than the label, "where" stands in the indented part and wraps
    // with the condition.
    words.insert(words.begin(), "where");
    AppendWrapped(out, "", words);
  }
  const GroupTally& tally = group.Tally;
  out.append(kLabelWidth, ' ');
  AppendCounted(out, tally.Records, "record", "records");
  out.append(" in ");
  AppendCounted(out, group.Files.size(), "file", "files");
  out.append("; ");
  if (!group.Where.empty()) {
    AppendUnsigned(out, tally.Selected);
    out.append(" selected; ");
  }
  AppendCounted(out, tally.Duplicates, "duplicate", "duplicates");
  if (tally.Duplicates != 0) out.append(unique ? ", left out" : ", counted");
  if (overlap == OverlapNote::kAlsoInControl) {
    out.append("; ");
    AppendUnsigned(out, tally.Overlap);
    out.append(" also in the control");
  } else if (overlap == OverlapNote::kLeftOutOfControl) {
    // As the duplicates: "left out" only of a number that is not 0.
    out.append("; ");
    AppendUnsigned(out, tally.Overlap);
    out.append(" also in the group");
    if (tally.Overlap != 0) out.append(", left out");
  }
  out.push_back('\n');
}

void AppendTextGroups(std::string& out, const GroupDescription& group,
                      const GroupDescription* control, bool unique, bool keep_overlap) {
  const bool with_control = control != nullptr;
  // At most one of the two lines tells the overlap: the group's when shared records are kept, the
  // control's when they are left out, and neither without a control.
  AppendTextGroup(
      out, "group:", group, unique,
      with_control && keep_overlap ? OverlapNote::kAlsoInControl : OverlapNote::kUntold);
  if (with_control) {
    AppendTextGroup(out, "control:", *control, unique,
                    keep_overlap ? OverlapNote::kUntold : OverlapNote::kLeftOutOfControl);
  } else {
    out.append("control:  none\n");
  }
}

void AppendJsonGroup(std::string& out, const GroupDescription& group, bool with_overlap) {
  out.append("{\"patterns\": ");
  AppendJsonStrings(out, group.Patterns);
  out.append(", \"files\": ");
  AppendJsonStrings(out, group.Files);
  // Only with conditions, so that the output without them stays as it was.
  if (!group.Where.empty()) {
    out.append(", \"where\": ");
    AppendJsonStrings(out, group.Where);
  }
  out.append(", \"records\": ");
  AppendUnsigned(out, group.Tally.Records);
  if (!group.Where.empty()) {
    out.append(", \"selected\": ");
    AppendUnsigned(out, group.Tally.Selected);
  }
  out.append(", \"duplicates\": ");
  AppendUnsigned(out, group.Tally.Duplicates);
  out.append(", \"counted\": ");
  AppendUnsigned(out, group.Tally.Counted);
  out.append(", \"overlap\": ");
  // Null marks an overlap that doesn't apply to this group, which keeps it apart from a counted 0.
  AppendJsonValue(out, CountValueIf(with_overlap, group.Tally.Overlap));
  out.push_back('}');
}

void AppendJsonGroups(std::string& out, const GroupDescription& group,
                      const GroupDescription* control, bool unique, bool keep_overlap) {
  const bool with_control = control != nullptr;
  out.append("{\n  \"group\": ");
  AppendJsonGroup(out, group, with_control && keep_overlap);
  AppendJsonKey(out, "control");
  if (with_control) {
    // The opposite of the group's condition, so with a control exactly one of the two objects
    // carries the overlap number.
    AppendJsonGroup(out, *control, !keep_overlap);
  } else {
    out.append("null");
  }
  AppendJsonLine(out, "unique", TruthValue(unique));
  AppendJsonLine(out, "overlap_left_out", TruthValueIf(with_control, !keep_overlap));
}

}  // namespace skyl::count
