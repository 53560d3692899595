#include "chart/chart_reader.h"

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "driver/keyword.h"

namespace skyl::chart {

namespace {

using driver::FindKeyword;

// The character at column, or 0 where the line is shorter.
char At(std::string_view line, std::size_t column) {
  return column < line.size() ? line[column] : '\0';
}

// Decimal value of the characters at column and column + 1 as far as the line
// goes: leading white space skipped, an optional sign, digits up to the first
// other character, 0 without digits.
std::int32_t TwoCharNumber(std::string_view line, std::size_t column) {
  std::string_view field = column < line.size() ? line.substr(column, 2) : std::string_view();
  while (!field.empty() && std::strchr(" \t\n\v\f\r", field.front()) != nullptr) {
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

void ReadPlanetLine(std::string_view line, PersonRecord& person) {
  if (At(line, 4) != ':') return;
  const int planet = FindKeyword(line, PlanetAbbrevTable);
  if (planet < 0) return;
  const int sign = FindKeyword(line.substr(0, 15), SignAbbrevTable);
  if (sign < 0) return;
  PlanetEntry& entry = person.Planets[planet];
  entry.SignCode = sign + 1;
  entry.Degree = TwoCharNumber(line, 6);
  entry.Minute = TwoCharNumber(line, 11);
  entry.Retrograde = At(line, 14) == 'R' ? 1 : 0;
}

}  // namespace

ChartResult ReadChartLines(driver::LineReader& reader, PersonRecord& person) {
  std::memset(&person, 0, sizeof person);
  ChartResult result{ChartStatus::kRead, false};

  std::string_view first;
  if (!driver::ReadLinePiece(reader, ChartLineLimit, first)) first = {};
  if (reader.Error != 0) return {ChartStatus::kReadError, false};
  constexpr std::string_view kMarker = "chart for";
  const std::size_t marker = first.find(kMarker);
  if (marker == std::string_view::npos) return {ChartStatus::kNoName, false};
  // The name follows the marker and one separating character.
  const std::size_t name_start = marker + kMarker.size() + 1;
  const std::string_view name = name_start < first.size() ? first.substr(name_start) : "";
  result.NameCut = SetPersonName(person, name);

  std::string_view line;
  while (driver::ReadLinePiece(reader, ChartLineLimit, line)) ReadPlanetLine(line, person);
  if (reader.Error != 0) result.Status = ChartStatus::kReadError;
  return result;
}

ChartResult ReadChartText(std::string_view text, PersonRecord& person) {
  driver::LineReader reader;
  driver::OpenTextLines(reader, text);
  return ReadChartLines(reader, person);
}

bool ReadChart(const char* path, PersonRecord& person, std::FILE* console) {
  std::memset(&person, 0, sizeof person);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(console, "unable to open %s\n", path);
    return false;
  }
  driver::LineReader reader;
  driver::OpenFileLines(reader, fd);
  const ChartResult result = ReadChartLines(reader, person);
  ::close(fd);

  if (result.NameCut) std::fprintf(console, "warning: long name cut (line 1)\n");
  switch (result.Status) {
    case ChartStatus::kRead:
      return true;
    case ChartStatus::kNoName:
      std::fprintf(console,
                   "Unable to find person's name in chart %s.\n"
                   "Is it an Astrolog v5.30 compatible chart?\n",
                   path);
      return false;
    case ChartStatus::kReadError:
      std::fprintf(console, "unable to read %s\n", path);
      return false;
  }
  return false;
}

}  // namespace skyl::chart
