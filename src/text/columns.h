// Fixed-column fields of input lines, counted from 0. A column past the end of
// a line is absent: it holds no character and adds nothing to a number.
#ifndef SKYL_TEXT_COLUMNS_H_
#define SKYL_TEXT_COLUMNS_H_

#include <cstdint>
#include <string_view>

namespace skyl::text {

// The character in column, or '\0' where the line is shorter.
constexpr char ColumnChar(std::string_view line, std::size_t column) {
  return column < line.size() ? line[column] : '\0';
}

// TwoColumnNumber for every case.
constexpr std::int32_t ConvertTwoColumns(std::string_view line, std::size_t column) {
  std::string_view field = column < line.size() ? line.substr(column, 2) : std::string_view();
  while (!field.empty() &&
         (field.front() == ' ' || (field.front() >= '\t' && field.front() <= '\r'))) {
    field.remove_prefix(1);
  }
  bool negative = false;
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  std::int32_t value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// The decimal value of the two characters from column on, converted as atoi
// does: leading white space skipped, an optional sign, then digits up to the
// first other character; 0 without digits.
constexpr std::int32_t TwoColumnNumber(std::string_view line, std::size_t column) {
  if (column + 2 <= line.size()) {
    // The usual forms, two digits or a blank and a digit, without branches
    // on which of the two it is.
    const char c0 = line[column];
    const unsigned d0 = static_cast<unsigned char>(c0) - unsigned{'0'};
    const unsigned d1 = static_cast<unsigned char>(line[column + 1]) - unsigned{'0'};
    const unsigned digit0 = d0 < 10 ? 1 : 0;
    if ((digit0 | static_cast<unsigned>(c0 == ' ')) & static_cast<unsigned>(d1 < 10)) {
      return static_cast<std::int32_t>(d0 * 10 * digit0 + d1);
    }
  }
  return ConvertTwoColumns(line, column);
}

}  // namespace skyl::text

#endif  // SKYL_TEXT_COLUMNS_H_
