#include "chart/chart_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "chart/listing_reader.h"
#include "text/columns.h"
#include "text/keyword_scan.h"

namespace skyl::chart {

namespace {

// One scanner finds the planet labels and the sign abbreviations: labels
// from bit 0, signs from bit PlanetCount.
const text::KeywordScanner& LineScanner() {
  static const text::KeywordScanner scanner = [] {
    std::array<std::string_view, PlanetCount + SignCount> keywords;
    std::copy(PlanetAbbrevTable.begin(), PlanetAbbrevTable.end(), keywords.begin());
    std::copy(SignAbbrevTable.begin(), SignAbbrevTable.end(), keywords.begin() + PlanetCount);
    return text::BuildKeywordScanner(keywords);
  }();
  return scanner;
}

// Columns 0 to 14 hold the position; the sign is looked for there only.
constexpr std::size_t kPositionColumns = 15;

}  // namespace

namespace {

// Every label ends in its colon, so a label occurs in a line only where a
// colon stands four characters in: the colons, few in a line, are looked
// at rather than every character.
constexpr bool LabelsEndInColons() {
  for (std::string_view label : PlanetAbbrevTable) {
    if (label.size() != 5 || label[4] != ':') return false;
  }
  return true;
}
static_assert(LabelsEndInColons());

// Four characters as one number, the letters A to Z folded to lower case as
// the keyword rule compares them.
constexpr std::uint32_t FoldedKey(const char* four) {
  std::uint32_t key = 0;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(four[i]);
    key = key << 8 | (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return key;
}

constexpr std::array<std::uint32_t, PlanetCount> kLabelKeys = [] {
  std::array<std::uint32_t, PlanetCount> keys{};
  for (int p = 0; p < PlanetCount; ++p) keys[p] = FoldedKey(PlanetAbbrevTable[p].data());
  return keys;
}();

// The first label in table order that occurs anywhere in line, or -1.
int FirstLabel(std::string_view line) {
  int best = PlanetCount;
  for (std::size_t at = line.find(':', 4); at != std::string_view::npos;
       at = line.find(':', at + 1)) {
    const std::uint32_t key = FoldedKey(line.data() + at - 4);
    for (int p = 0; p < best; ++p) {
      if (kLabelKeys[p] == key) {
        best = p;
        break;
      }
    }
  }
  return best == PlanetCount ? -1 : best;
}

}  // namespace

int ReadPlanetLine(std::string_view line, PersonRecord& person) {
  if (text::ColumnChar(line, 4) != ':') return -1;
  // The sign counts only where it lies wholly in the first 15 columns.
  const std::uint64_t found = text::ScanKeywords(LineScanner(), line.substr(0, kPositionColumns));
  const int sign = text::FirstKeyword(found, PlanetCount, SignCount);
  if (sign < 0) return -1;
  const int planet = FirstLabel(line);
  if (planet < 0) return -1;
  PlanetEntry& entry = person.Planets[planet];
  entry.SignCode = sign + 1;
  entry.Degree = text::TwoColumnNumber(line, 6);
  entry.Minute = text::TwoColumnNumber(line, 11);
  entry.Retrograde = text::ColumnChar(line, 14) == 'R' ? 1 : 0;
  return planet;
}

bool TakeChartName(std::string_view first, PersonRecord& person) {
  constexpr std::string_view kMarker = "chart for";
  const std::size_t marker = first.find(kMarker);
  // The name follows the marker and one separating character.
  const std::size_t name_start = marker + kMarker.size() + 1;
  // Carriage returns at the end of the name are left of a line end (CR CR LF,
  // or a cut within a run of them); a datafile's name line cannot hold them.
  const auto without_returns = [](std::string_view text) {
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
  };
  const std::string_view name =
      without_returns(name_start < first.size() ? first.substr(name_start) : "");
  const std::string_view kept = without_returns(name.substr(0, NameCutLength(name)));
  SetPersonName(person, kept);
  return kept.size() != name.size();
}

namespace {

template <class Lines>
ChartResult ReadChartFrom(Lines& lines, PersonRecord& person) {
  std::memset(&person, 0, sizeof person);
  ListingReader reader(lines, false);
  Listing listing;
  switch (reader.Next(listing)) {
    case ListingStatus::kListing:
      person = listing.Person;
      return {ChartStatus::kRead, listing.NameCut};
    case ListingStatus::kNoName:
      return {ChartStatus::kNoName, false};
    case ListingStatus::kReadError:
    case ListingStatus::kEnd:
      break;
  }
  return {ChartStatus::kReadError, false};
}

}  // namespace

ChartResult ReadChartLines(text::FileLineReader& reader, PersonRecord& person) {
  return ReadChartFrom(reader, person);
}

ChartResult ReadChartText(std::string_view text, PersonRecord& person) {
  text::LineCursor cursor;
  text::OpenTextLines(cursor, text);
  return ReadChartFrom(cursor, person);
}

ChartResult ReadChartFile(const char* path, PersonRecord& person) {
  std::memset(&person, 0, sizeof person);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {ChartStatus::kOpenError, false};
  text::FileLineReader reader;
  text::OpenFileLines(reader, fd);
  const ChartResult result = ReadChartLines(reader, person);
  ::close(fd);
  return result;
}

}  // namespace skyl::chart
