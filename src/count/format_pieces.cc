#include "count/format_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "text/escapes.h"

namespace skyl::count {

namespace {

// The bare texts of the values that both formats write alike.
void AppendBareValue(std::string& out, const ColumnValue& value) {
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
  const std::size_t pad = text.size() < width ? width - text.size() : 0;
  if (right) out.append(pad, ' ');
  out.append(text);
  if (!right) out.append(pad, ' ');
}

void EndLine(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out.push_back('\n');
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < text.size();) {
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

void AppendTextGroup(std::string& out, std::string_view label, const GroupDescription& group,
                     bool unique, bool with_overlap) {
  AppendWrapped(out, label, group.Patterns);
  // Each condition as "where" and its words.
  for (const std::string& condition : group.Where) {
    std::vector<std::string> words = Words(condition);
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
  if (with_overlap) {
    out.append("; ");
    AppendUnsigned(out, tally.Overlap);
    out.append(" also in the control");
  }
  out.push_back('\n');
}

void AppendTextGroups(std::string& out, const GroupDescription& group,
                      const GroupDescription* control, bool unique) {
  AppendTextGroup(out, "group:", group, unique, control != nullptr);
  if (control != nullptr) {
    AppendTextGroup(out, "control:", *control, unique, false);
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
  AppendJsonValue(out, CountValueIf(with_overlap, group.Tally.Overlap));
  out.push_back('}');
}

void AppendJsonGroups(std::string& out, const GroupDescription& group,
                      const GroupDescription* control, bool unique) {
  out.append("{\n  \"group\": ");
  AppendJsonGroup(out, group, control != nullptr);
  AppendJsonKey(out, "control");
  if (control != nullptr) {
    AppendJsonGroup(out, *control, false);
  } else {
    out.append("null");
  }
  AppendJsonLine(out, "unique", TruthValue(unique));
}

}  // namespace skyl::count
