#include "chart/chart_reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "chart/listing_reader.h"
#include "text/columns.h"

namespace skyl::chart {

namespace {

// Columns 0 to 14 hold the position; the sign is looked for there only.
constexpr std::size_t kPositionColumns = 15;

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

// Every sign abbreviation is three letters, so it occurs only where three
// letters stand together: each such place is looked up once.
constexpr bool SignsAreThreeLetters() {
  for (std::string_view sign : SignAbbrevTable) {
    if (sign.size() != 3) return false;
    for (char c : sign) {
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
  }
  return true;
}
static_assert(SignsAreThreeLetters());

constexpr std::array<std::uint32_t, SignCount> kSignKeys = [] {
  std::array<std::uint32_t, SignCount> keys{};
  for (int s = 0; s < SignCount; ++s) {
    const std::string_view sign = SignAbbrevTable[s];
    const char four[4] = {' ', sign[0], sign[1], sign[2]};
    keys[s] = FoldedKey(four);
  }
  return keys;
}();

constexpr bool IsLetter(char c) {
  return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// The first sign in table order that occurs in text, or -1.
int FirstSign(std::string_view text) {
  int best = SignCount;
  int letters = 0;  // letters in a row up to here
  for (std::size_t i = 0; i < text.size(); ++i) {
    letters = IsLetter(text[i]) ? letters + 1 : 0;
    if (letters < 3) continue;
    const char four[4] = {' ', text[i - 2], text[i - 1], text[i]};
    const std::uint32_t key = FoldedKey(four);
    for (int s = 0; s < best; ++s) {
      if (kSignKeys[s] == key) {
        best = s;
        break;
      }
    }
  }
  return best == SignCount ? -1 : best;
}

}  // namespace

int ReadPlanetLine(std::string_view line, PersonRecord& person) {
  if (text::ColumnChar(line, 4) != ':') return -1;
  // The sign counts only where it lies wholly in the first 15 columns.
  const int sign = FirstSign(line.substr(0, kPositionColumns));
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
