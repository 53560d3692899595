#include "count/given_proportions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "text/keyword.h"

namespace skyl::count {

// What the parse has gathered for one planet.
struct PlanetRows {
  std::array<double, kMostLevels> Weight{};
  std::array<std::size_t, kMostLevels> LineOf{};  // 0 while the level has no row
  std::size_t LastLine = 0;                       // 0 while the planet has no row
};

namespace {

using chart::Grouping;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A carriage return is not a blank here: the parse takes one off the end of each line itself, and
// any other stays part of its field.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int PlanetOf(std::string_view name) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    if (text::EqualsNoCase(name, chart::PlanetNameTable[p])) return p;
  }
  return -1;
}

int SignOf(std::string_view name) {
  for (int s = 0; s < chart::SignCount; ++s) {
    if (text::EqualsNoCase(name, chart::SignNameTable[s]) ||
        text::EqualsNoCase(name, chart::SignAbbrevTable[s])) {
      return s;
    }
  }
  return -1;
}

template <std::size_t N>
int IndexIn(const std::array<std::string_view, N>& table, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text::EqualsNoCase(name, table[i])) return static_cast<int>(i);
  }
  return -1;
}

// Decans are written as a sign and its third, "Aries 1" to "Pisces 3".
int DecanOf(std::string_view name) {
  const std::size_t gap = name.find_last_of(" \t");
  // The third must be a single character right after the last blank. "Aries 1" has its gap at 5
  // and size 7 and passes; "Aries 12", of size 8, and "Aries1", with no gap, do not.
  if (gap == std::string_view::npos || gap + 2 != name.size()) return -1;
  const char third = name.back();
  if (third < '1' || third > '3') return -1;
  // Trim drops any further blanks before the last one, so two blanks before the third do no harm.
  // Leo is sign 4, so "Leo 3" becomes 4 * 3 + 2 = 14.
  const int sign = SignOf(Trim(name.substr(0, gap)));
  return sign < 0 ? -1 : sign * 3 + (third - '1');
}

// A level by its name, in any case; signs also by their abbreviations, and
// decans by a sign and its third.
int LevelOf(Grouping by, std::string_view name) {
  switch (by) {
    case Grouping::kSign:
      return SignOf(name);
    case Grouping::kElement:
      return IndexIn(chart::ElementNameTable, name);
    case Grouping::kModality:
      return IndexIn(chart::ModalityNameTable, name);
    case Grouping::kPolarity:
      return IndexIn(chart::PolarityNameTable, name);
    case Grouping::kDecan:
      return DecanOf(name);
  }
  return -1;
}

// Splits line at commas into fields, blanks around each dropped and quotes
// taken off. Returns false, with reason set, on a quote that does not close
// or text after a closing quote.
bool SplitFields(std::string_view line, std::vector<std::string>& fields, std::string& reason) {
  fields.clear();
  std::size_t i = 0;
  // Each pass reads one field. A comma at the very end of the line starts another pass, which adds
  // an empty field, so "Sun,Aries,1," has 4.
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    std::string& field = fields.emplace_back();
    if (i < line.size() && line[i] == '"') {
      ++i;
      while (true) {
        if (i >= line.size()) {
          reason = "unterminated quoted field";
          return false;
        }
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (i < line.size() && line[i] != ',') {
        reason = "text after a closing quote";
        return false;
      }
    } else {
      // With no comma left, find gives npos, and min turns that into the end of the line.
      const std::size_t comma = std::min(line.find(',', i), line.size());
      field = Trim(line.substr(i, comma - i));
      i = comma;
    }
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

// An optional '-' (a negative weight is refused later, by value), digits with
// an optional fraction, an optional exponent. Checked before from_chars,
// which would also take "inf" and "nan", and stop early on "1e" or "0x10".
bool IsDecimal(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  const auto skip_digits = [&] {
    std::size_t n = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++n;
    return n;
  };
  digits += skip_digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += skip_digits();
  }
  // Digits on both sides of the point count together: ".5" and "5." pass, "." does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (skip_digits() == 0) return false;
  }
  return i == text.size();
}

// A field as the file would hold it quoted: its quotes doubled back.
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string Header(Grouping by) {
  return "planet," + std::string(LevelColumnName(by)) + ",proportion";
}

// Returns false so that a caller can record the error and leave in one statement.
bool Fail(GivenProportionsError& error, std::size_t line, std::string reason) {
  error.Line = line;
  error.Reason = std::move(reason);
  return false;
}

// Normalises one planet's weights into entry, or says at which line and why
// they cannot be.
bool Normalise(Grouping by, int planet, const PlanetRows& rows, PlanetProportions& entry,
               GivenProportionsError& error) {
  const int levels = chart::LevelCount(by);
  const std::string planet_name(chart::PlanetNameTable[planet]);
  for (int l = 0; l < levels; ++l) {
    if (rows.LineOf[l] == 0) {
      return Fail(error, rows.LastLine,
                  "no row for " + planet_name + " in " + std::string(chart::LevelName(by, l)));
    }
  }
  double most = 0;
  for (int l = 0; l < levels; ++l) most = std::max(most, rows.Weight[l]);
  if (most == 0) {
    return Fail(error, rows.LastLine, "the proportions of " + planet_name + " sum to 0");
  }
  // Scaled by the largest first, the weights are at most 1 and sum to at
  // most 36 (weights near the largest double would sum to infinity), and
  // summed from the smallest up, tiny ones beside a large one still count.
  std::array<double, kMostLevels> scaled{};
  for (int l = 0; l < levels; ++l) scaled[l] = rows.Weight[l] / most;
  const auto sum_of = [&](int left_out) {
    std::array<double, kMostLevels> terms{};
    int count = 0;
    for (int l = 0; l < levels; ++l) {
      if (l != left_out) terms[count++] = scaled[l];
    }
    std::sort(terms.begin(), terms.begin() + count);
    double sum = 0;
    for (int i = 0; i < count; ++i) sum += terms[i];
    return sum;
  };
  const double sum = sum_of(-1);
  entry.Listed = true;
  for (int l = 0; l < levels; ++l) {
    const double weight = rows.Weight[l];
    if (weight == 0) {
      entry.ZeroLevels |= std::uint64_t{1} << l;
      continue;
    }
    entry.Share[l] = scaled[l] / sum;
    entry.Rest[l] = sum_of(l) / sum;
    // A share that is 0 or subnormal would be a level of weight 0 in all
    // but name, and the tests downstream would divide by it.
    if (entry.Share[l] < std::numeric_limits<double>::min()) {
      return Fail(error, rows.LineOf[l],
                  "proportion of " + planet_name + " in " + std::string(chart::LevelName(by, l)) +
                      " too small beside the others");
    }
  }
  return true;
}

}  // namespace

std::string_view LevelColumnName(Grouping grouping) {
  switch (grouping) {
    case Grouping::kSign:
      return "sign";
    case Grouping::kElement:
      return "element";
    case Grouping::kModality:
      return "modality";
    case Grouping::kPolarity:
      return "polarity";
    case Grouping::kDecan:
      return "decan";
  }
  return "";
}

GivenProportionsParser::GivenProportionsParser(Grouping by)
    : by_(by), rows_(std::make_unique<std::array<PlanetRows, chart::PlanetCount>>()) {}

GivenProportionsParser::~GivenProportionsParser() = default;

bool GivenProportionsParser::Line(std::string_view line, GivenProportionsError& error) {
  if (line_number_ == 0 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    line.remove_prefix(kByteOrderMark.size());
  }
  const std::size_t line_number = ++line_number_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (Trim(line).empty()) return true;
  const std::string_view column = LevelColumnName(by_);

  std::vector<std::string>& fields = fields_;
  std::string reason;
  if (!SplitFields(line, fields, reason)) return Fail(error, line_number, reason);
  if (header_line_ == 0) {
    if (fields.size() != 3 || !text::EqualsNoCase(fields[0], "planet") ||
        !text::EqualsNoCase(fields[1], column) || !text::EqualsNoCase(fields[2], "proportion")) {
      return Fail(error, line_number, "expected the header " + Quoted(Header(by_)));
    }
    header_line_ = line_number;
    return true;
  }
  if (fields.size() != 3) {
    return Fail(error, line_number, "expected 3 fields, found " + std::to_string(fields.size()));
  }
  const int planet = PlanetOf(fields[0]);
  if (planet < 0) return Fail(error, line_number, "unknown planet " + Quoted(fields[0]));
  const int level = LevelOf(by_, fields[1]);
  if (level < 0) {
    return Fail(error, line_number, "unknown " + std::string(column) + " " + Quoted(fields[1]));
  }
  const std::string& number = fields[2];
  if (!IsDecimal(number)) {
    return Fail(error, line_number, "proportion " + Quoted(number) + " is not a number");
  }
  double weight = 0;
  const auto [stop, failure] =
      std::from_chars(number.data(), number.data() + number.size(), weight);
  if (failure == std::errc::result_out_of_range) {
    return Fail(error, line_number, "proportion " + Quoted(number) + " is out of range");
  }
  if (failure != std::errc() || stop != number.data() + number.size()) {
    return Fail(error, line_number, "proportion " + Quoted(number) + " is not a number");
  }
  if (weight < 0) {
    return Fail(error, line_number, "proportion " + Quoted(number) + " is negative");
  }
  PlanetRows& planet_rows = (*rows_)[planet];
  if (planet_rows.LineOf[level] != 0) {
    return Fail(error, line_number,
                std::string(chart::PlanetNameTable[planet]) + " in " +
                    std::string(chart::LevelName(by_, level)) + " given twice (first on line " +
                    std::to_string(planet_rows.LineOf[level]) + ")");
  }
  planet_rows.Weight[level] = weight + 0.0;  // a "-0" is weight 0 like any other
  planet_rows.LineOf[level] = line_number;
  planet_rows.LastLine = line_number;
  any_row_ = true;
  return true;
}

bool GivenProportionsParser::Finish(GivenProportions& given, GivenProportionsError& error) {
  given = GivenProportions{};
  given.By = by_;
  if (header_line_ == 0) {
    return Fail(error, 1, "empty file, expected the header " + Quoted(Header(by_)));
  }
  if (!any_row_) return Fail(error, header_line_, "no rows after the header");

  const std::array<PlanetRows, chart::PlanetCount>& rows = *rows_;
  std::array<int, chart::PlanetCount> order{};
  for (int p = 0; p < chart::PlanetCount; ++p) order[p] = p;
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return rows[a].LastLine < rows[b].LastLine; });
  for (const int p : order) {
    if (rows[p].LastLine == 0) continue;
    if (!Normalise(by_, p, rows[p], given.Planets[p], error)) return false;
  }
  return true;
}

bool ParseGivenProportions(std::string_view text, Grouping by, GivenProportions& given,
                           GivenProportionsError& error) {
  GivenProportionsParser parser(by);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!parser.Line(line, error)) return false;
  }
  return parser.Finish(given, error);
}

}  // namespace skyl::count
