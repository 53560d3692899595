#include "datafile/line_kind.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "text/keyword_scan.h"

namespace skyl::datafile {

namespace {

using chart::PlanetCount;
using chart::SignCount;

// Bits of the line scanner: the record keywords, then the planet names, then
// the sign abbreviations, each group in its table's order.
constexpr int kRecordBits = 0;
constexpr int kPlanetBits = kRecordBits + static_cast<int>(RecordKeywordTable.size());
constexpr int kSignBits = kPlanetBits + PlanetCount;

const text::KeywordScanner& LineScanner() {
  static const text::KeywordScanner scanner = [] {
    std::array<std::string_view, kSignBits + SignCount> keywords;
    std::size_t n = 0;
    for (std::string_view k : RecordKeywordTable) keywords[n++] = k;
    for (std::string_view k : chart::PlanetNameTable) keywords[n++] = k;
    for (std::string_view k : chart::SignAbbrevTable) keywords[n++] = k;
    return text::BuildKeywordScanner(keywords);
  }();
  return scanner;
}

// Exact lookups of the writer's planet names and sign abbreviations go
// through perfect hashes: a key of a few bytes, multiplied, gives a slot that
// only one table entry can own, and one comparison confirms it.

// Whether multiplier sends every key to a slot of its own among kSlots.
template <std::size_t kSlots, std::size_t kCount>
constexpr bool IsPerfect(const std::array<std::uint32_t, kCount>& keys, std::uint32_t multiplier) {
  constexpr int kShift = 32 - std::countr_zero(kSlots);
  std::array<bool, kSlots> used{};
  for (const std::uint32_t key : keys) {
    const std::uint32_t slot = (key * multiplier) >> kShift;
    if (used[slot]) return false;
    used[slot] = true;
  }
  return true;
}

constexpr std::uint32_t SignKey(const char* text) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16;
}

// The sign whose abbreviation is exactly the three characters at text, or -1.
int ExactSign(const char* text) {
  static constexpr auto kKeys = [] {
    std::array<std::uint32_t, SignCount> keys{};
    for (int s = 0; s < SignCount; ++s) keys[s] = SignKey(chart::SignAbbrevTable[s].data());
    return keys;
  }();
  // Found by trying odd multipliers upward from 0x9E3779B1.
  static constexpr std::uint32_t kMultiplier = 0x9E37CBF7;
  static_assert(IsPerfect<16>(kKeys, kMultiplier));
  static constexpr auto kSlots = [] {
    std::array<std::int8_t, 16> slots{};
    slots.fill(-1);
    for (int s = 0; s < SignCount; ++s) slots[(kKeys[s] * kMultiplier) >> 28] = s;
    return slots;
  }();
  const std::uint32_t key = SignKey(text);
  const int sign = kSlots[(key * kMultiplier) >> 28];
  return sign >= 0 && kKeys[sign] == key ? sign : -1;
}

std::uint64_t Load8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint32_t PlanetKey(std::string_view name) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name.back())) << 16 |
         static_cast<std::uint32_t>(name.size()) << 24;
}

// The planet whose name is exactly name, or -1. At least 8 bytes must be
// readable from name.data().
int ExactPlanet(std::string_view name) {
  static constexpr auto kKeys = [] {
    std::array<std::uint32_t, PlanetCount> keys{};
    for (int p = 0; p < PlanetCount; ++p) keys[p] = PlanetKey(chart::PlanetNameTable[p]);
    return keys;
  }();
  static constexpr std::uint32_t kMultiplier = 0x9E3779D1;
  static_assert(IsPerfect<64>(kKeys, kMultiplier));
  static constexpr auto kSlots = [] {
    std::array<std::int8_t, 64> slots{};
    slots.fill(-1);
    for (int p = 0; p < PlanetCount; ++p) slots[(kKeys[p] * kMultiplier) >> 26] = p;
    return slots;
  }();
  // The names padded to 16 bytes, so that a name is compared in whole words.
  static constexpr auto kPadded = [] {
    std::array<std::array<char, 16>, PlanetCount> padded{};
    for (int p = 0; p < PlanetCount; ++p) {
      const std::string_view n = chart::PlanetNameTable[p];
      for (std::size_t i = 0; i < n.size(); ++i) padded[p][i] = n[i];
    }
    return padded;
  }();
  if (name.size() < 2 || name.size() > 8 + 8) return -1;
  const int planet = kSlots[(PlanetKey(name) * kMultiplier) >> 26];
  if (planet < 0 || chart::PlanetNameTable[planet].size() != name.size()) return -1;
  // The caller's line holds at least 8 bytes from where the name starts.
  const char* candidate = kPadded[planet].data();
  if (name.size() <= 8) {
    const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * name.size());
    return ((Load8(name.data()) ^ Load8(candidate)) & mask) == 0 ? planet : -1;
  }
  const std::size_t last = name.size() - 8;
  return Load8(name.data()) == Load8(candidate) &&
                 Load8(name.data() + last) == Load8(candidate + last)
             ? planet
             : -1;
}

// 1 for a character that may stand in a number field of the writer (a digit
// or the space that pads it), else 0: an integer, so that several tests
// combine without branches.
unsigned IsNumberChar(char c) {
  return static_cast<unsigned>(c == ' ') |
         static_cast<unsigned>(static_cast<unsigned char>(c) - unsigned{'0'} < 10);
}

}  // namespace

LineClass ClassifyLineByKeywords(std::string_view line) {
  const std::size_t equals = line.find('=');
  const std::uint64_t found = text::ScanKeywords(LineScanner(), line);
  switch (text::FirstKeyword(found, kRecordBits, kPlanetBits - kRecordBits)) {
    case 0:
      return {LineKind::kName, -1, -1, equals};
    case 1:
      return {LineKind::kEnd, -1, -1, equals};
    default:
      break;
  }
  const int planet = text::FirstKeyword(found, kPlanetBits, PlanetCount);
  const int sign = text::FirstKeyword(found, kSignBits, SignCount);
  if (planet < 0 || sign < 0) return {LineKind::kOther, -1, -1, equals};
  return {LineKind::kPlanet, planet, sign, equals};
}

LineClass ClassifyLine(std::string_view line) {
  // The writer's lines hold no letters but the keyword they start with, the
  // sign and the mark, and no planet name holds another keyword or an '=',
  // so the keywords that occur in them are known without a scan.
  if (line.size() >= 9) {
    const bool marked = line.back() == 'R' && line[line.size() - 2] == ' ';
    const std::size_t equals = line.size() - 9 - (marked ? 1 : 0);
    if ((marked || line.back() == ' ') && equals < line.size() && line[equals] == '=') {
      const char* field = line.data() + equals + 1;
      if (IsNumberChar(field[0]) & IsNumberChar(field[1]) & IsNumberChar(field[5]) &
          IsNumberChar(field[6]) & static_cast<unsigned>(field[7] == ' ')) {
        const int sign = ExactSign(field + 2);
        const int planet = sign < 0 ? -1 : ExactPlanet(line.substr(0, equals));
        if (planet >= 0) return {LineKind::kPlanet, planet, sign, equals};
      }
    }
  }
  if (line == "End") return {LineKind::kEnd, -1, -1, std::string_view::npos};
  if (line.starts_with("Name")) return {LineKind::kName, -1, -1, line.find('=')};
  return ClassifyLineByKeywords(line);
}

}  // namespace skyl::datafile
