/*
 * Turns the text of --rows and --cols into axes, or into the message of a usage error.
 * ParseCrosstabAxes runs ParseAxis on the rows first, then on the columns, and stops at the first
 * problem, so a command with several mistakes gets one message. Both build their result in a local
 * value and assign it as the last step, which keeps the caller's axes whole on failure.
 */
#include "crosstab/crosstab_axes.h"

#include <array>
#include <cstddef>

#include "text/keyword.h"

namespace skyl::crosstab {

namespace {

using chart::Grouping;

// Accepted groupings, in the order the error message lists them. A new one must be added here as
// well: a list short of kGroupingCount would still compile, its tail filled with the zero value.
constexpr std::array<Grouping, chart::kGroupingCount> kGroupings = {
    Grouping::kSign,     Grouping::kElement,  Grouping::kModality,   Grouping::kPolarity,
    Grouping::kDecan,    Grouping::kHouse,    Grouping::kAngularity, Grouping::kSector,
    Grouping::kSector18, Grouping::kSector12, Grouping::kKeySectors};

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (text::UpperAscii(static_cast<unsigned char>(a[i])) !=
        text::UpperAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string Joined(std::string_view (*name)(int), int count) {
  std::string list;
  for (int i = 0; i < count; ++i) {
    if (i != 0) list += ", ";
    list += name(i);
  }
  return list;
}

std::string_view PointName(int point) {
  return chart::PointName(point);
}

std::string_view GroupingNameAt(int index) {
  return chart::GroupingName(kGroupings[static_cast<std::size_t>(index)]);
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

std::string ParseAxis(std::string_view option, std::string_view value, Axis& axis) {
  const std::size_t colon = value.find(':');
  const std::string_view point_text = value.substr(0, colon);
  Axis parsed;
  // The default of 0 is a valid point, so a failed search needs a value of its own.
  parsed.Point = -1;
  for (int p = 0; p < chart::kPointCount; ++p) {
    if (SameNoCase(point_text, PointName(p))) parsed.Point = p;
  }
  if (parsed.Point < 0) {
    return "invalid point " + Quoted(point_text) + " for " + Quoted(option) +
           " (valid: " + Joined(&PointName, chart::kPointCount) + ")";
  }
  // 'Sun' keeps the default grouping, but 'Sun:' has a colon and an empty grouping, which is
  // refused.
  if (colon != std::string_view::npos) {
    const std::string_view grouping_text = value.substr(colon + 1);
    bool found = false;
    for (const Grouping grouping : kGroupings) {
      if (!SameNoCase(grouping_text, GroupingName(grouping))) continue;
      parsed.By = grouping;
      found = true;
    }
    if (!found) {
      return "invalid grouping " + Quoted(grouping_text) + " for " + Quoted(option) +
             " (valid: " + Joined(&GroupingNameAt, static_cast<int>(kGroupings.size())) + ")";
    }
  }
  // Replaces KeySectors with its default too, so a caller's own key sectors have to be set after
  // this call.
  axis = parsed;
  return "";
}

std::string ParseCrosstabAxes(std::optional<std::string_view> rows,
                              std::optional<std::string_view> cols, CrosstabAxes& axes) {
  CrosstabAxes parsed;
  if (!rows.has_value()) return "missing option '--rows'";
  std::string problem = ParseAxis("--rows", *rows, parsed.Rows);
  if (!problem.empty()) return problem;
  if (!cols.has_value()) return "missing option '--cols'";
  problem = ParseAxis("--cols", *cols, parsed.Cols);
  if (!problem.empty()) return problem;
  // Groupings are not compared: 'Moon:sign' with 'MOON:decan' is refused.
  if (parsed.Rows.Point == parsed.Cols.Point) {
    return "'--rows' and '--cols' name the same point, " +
           std::string(PointName(parsed.Rows.Point)) + "; a table needs two";
  }
  axes = parsed;
  return "";
}

}  // namespace skyl::crosstab
