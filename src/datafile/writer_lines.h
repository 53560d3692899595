// The lines exactly as the datafile writer makes them, told at a glance: a
// planet line "Planet=DDSssMM " with an "R" after it for a retrograde
// planet. Internal to the datafile readers, which try it on every line
// before the general rule (see line_kind.h), and which it must agree with.
#ifndef SKYL_DATAFILE_WRITER_LINES_H_
#define SKYL_DATAFILE_WRITER_LINES_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "chart/person.h"

namespace skyl::datafile {

namespace writer_lines {

// Exact lookups of the writer's planet names and sign abbreviations go
// through perfect hashes: a key of a few bytes, multiplied, gives a slot that
// only one table entry can own, and one comparison confirms it.
template <std::size_t kSlots, std::size_t kCount>
struct PerfectHash {
  static_assert(std::has_single_bit(kSlots) && kSlots >= 2 && kSlots <= (std::size_t{1} << 31));
  static_assert(kCount <= kSlots && kCount <= 127);
  static constexpr int kShift = 32 - std::countr_zero(kSlots);

  std::array<std::uint32_t, kCount> Keys;
  std::uint32_t Multiplier;
  std::array<std::int8_t, kSlots> Slots;  // index of the entry owning a slot, or -1

  static constexpr std::uint32_t SlotOf(std::uint32_t key, std::uint32_t multiplier) {
    return (key * multiplier) >> kShift;
  }

  // The entry whose key is key, or -1.
  constexpr int Find(std::uint32_t key) const {
    const int entry = Slots[SlotOf(key, Multiplier)];
    return entry >= 0 && Keys[static_cast<std::size_t>(entry)] == key ? entry : -1;
  }
};

// Not constexpr: reached only when no multiplier is found, which stops the
// build where the hash is made.
inline void NoPerfectMultiplier() {}

// The perfect hash of table's entries under key_of: tries odd multipliers
// along a Weyl sequence from the golden-ratio constant (a few dozen tries for
// our tables) and takes the first that gives every key a slot of its own.
// Keys must differ.
template <std::size_t kSlots, std::size_t kCount, typename KeyOf>
constexpr PerfectHash<kSlots, kCount> MakePerfectHash(
    const std::array<std::string_view, kCount>& table, KeyOf key_of) {
  using Hash = PerfectHash<kSlots, kCount>;
  Hash hash{};
  for (std::size_t e = 0; e < kCount; ++e) hash.Keys[e] = key_of(table[e]);
  std::uint32_t multiplier = 0x9E3779B1;
  for (int tries = 0; tries < 4096; ++tries, multiplier += 0x9E3779B8) {
    std::array<bool, kSlots> used{};
    bool perfect = true;
    for (std::size_t e = 0; e < kCount && perfect; ++e) {
      const std::uint32_t slot = Hash::SlotOf(hash.Keys[e], multiplier);
      perfect = !used[slot];
      used[slot] = true;
    }
    if (!perfect) continue;
    hash.Multiplier = multiplier;
    hash.Slots.fill(-1);
    for (std::size_t e = 0; e < kCount; ++e) {
      hash.Slots[Hash::SlotOf(hash.Keys[e], multiplier)] = static_cast<std::int8_t>(e);
    }
    return hash;
  }
  NoPerfectMultiplier();
  return hash;
}

// The first three bytes of text.
constexpr std::uint32_t SignKey(std::string_view text) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16;
}

inline constexpr auto kSignHash = MakePerfectHash<16>(chart::SignAbbrevTable, SignKey);

// The sign whose abbreviation is exactly the three characters at text, or -1.
// Three bytes must be readable from text.
[[gnu::always_inline]] inline int ExactSign(const char* text) {
  return kSignHash.Find(SignKey(std::string_view(text, 3)));
}

[[gnu::always_inline]] inline std::uint64_t Load8(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first two bytes, the last byte and the length of name (2 to 255 bytes):
// enough to tell the planet names apart, not to confirm one.
constexpr std::uint32_t PlanetKey(std::string_view name) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name.back())) << 16 |
         static_cast<std::uint32_t>(name.size()) << 24;
}

inline constexpr auto kPlanetHash = MakePerfectHash<64>(chart::PlanetNameTable, PlanetKey);

// The planet names padded to 16 bytes, so that a name is compared in whole
// words.
inline constexpr auto kPaddedPlanetNames = [] {
  std::array<std::array<char, 16>, chart::PlanetCount> padded{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::string_view n = chart::PlanetNameTable[p];
    for (std::size_t i = 0; i < n.size(); ++i) padded[p][i] = n[i];
  }
  return padded;
}();

// The planet whose name is exactly name, or -1. At least 8 bytes must be
// readable from name.data(), however short name is: names of up to 8 bytes
// are compared in one 8-byte read.
[[gnu::always_inline]] inline int ExactPlanet(std::string_view name) {
  if (name.size() < 2 || name.size() > 8 + 8) return -1;
  // A matching key means a matching length, first two bytes and last byte.
  const int planet = kPlanetHash.Find(PlanetKey(name));
  if (planet < 0) return -1;
  const char* candidate = kPaddedPlanetNames[planet].data();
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

// ExactPlanet with a guess: the writer writes a record's planets in table
// order, so that the name is most often expected's, the planet after the
// record's last planet line, which one comparison of the name confirms
// without the hash's chain of loads. Any expected gives ExactPlanet's
// answer; 8 bytes must be readable from name.data(), as for ExactPlanet.
[[gnu::always_inline]] inline int ExactPlanetExpecting(std::string_view name, int expected) {
  if (static_cast<unsigned>(expected) < static_cast<unsigned>(chart::PlanetCount) &&
      name.size() == chart::PlanetNameTable[static_cast<std::size_t>(expected)].size()) {
    const char* guess = kPaddedPlanetNames[static_cast<std::size_t>(expected)].data();
    if (name.size() <= 8) {
      const std::uint64_t mask = ~std::uint64_t{0} >> (64 - 8 * name.size());
      if (((Load8(name.data()) ^ Load8(guess)) & mask) == 0) return expected;
    } else {
      const std::size_t last = name.size() - 8;
      if (Load8(name.data()) == Load8(guess) && Load8(name.data() + last) == Load8(guess + last)) {
        return expected;
      }
    }
  }
  return ExactPlanet(name);
}

// 1 for a character that may stand in a number field of the writer (a digit
// or the space that pads it), else 0: an integer, so that several tests
// combine without branches.
[[gnu::always_inline]] inline unsigned IsNumberChar(char c) {
  return static_cast<unsigned>(c == ' ') |
         static_cast<unsigned>(static_cast<unsigned char>(c) - unsigned{'0'} < 10);
}

// A two-column number of the writer ("%2d"): two digits, or a blank and a
// digit; converted as atoi does for the other pairs of digits and blanks
// too, so that the answer is TwoColumnNumber's.
[[gnu::always_inline]] inline std::int32_t TwoColumns(const char* field) {
  const unsigned d0 = static_cast<unsigned char>(field[0]) - unsigned{'0'};
  const unsigned d1 = static_cast<unsigned char>(field[1]) - unsigned{'0'};
  // Whether the first column is a digit or a blank differs from line to
  // line: chosen without a branch, which would often guess wrong.
  const unsigned first = d0 < 10 ? d0 : 0;
  return static_cast<std::int32_t>(d1 < 10 ? first * 10 + d1 : first);
}

}  // namespace writer_lines

struct WriterPlanetLine {
  int Planet;          // index in the planet table
  int Sign;            // index in the sign table
  std::size_t Equals;  // position of the '='
  std::int32_t Degree;
  std::int32_t Minute;
  std::int32_t Retrograde;  // 1 with the "R", else 0
};

// Whether line is a planet line as the writer makes it; if so, what it says.
// The writer's lines hold no letters but the keyword they start with, the
// sign and the mark, and no planet name holds another keyword or an '=', so
// the answer of the general rule is known without a scan. expected is the
// planet that the line most likely names: only a guess (ExactPlanetExpecting).
[[gnu::always_inline]] inline bool MatchWriterPlanetLine(std::string_view line,
                                                         WriterPlanetLine& found,
                                                         int expected = -1) {
  if (line.size() < 9) return false;
  // Tested without branches: which lines are marked differs from line to
  // line.
  const unsigned marked = static_cast<unsigned>(line.back() == 'R') &
                          static_cast<unsigned>(line[line.size() - 2] == ' ');
  const std::size_t equals = line.size() - 9 - marked;
  if ((marked | static_cast<unsigned>(line.back() == ' ')) == 0 || equals >= line.size() ||
      line[equals] != '=') {
    return false;
  }
  const char* field = line.data() + equals + 1;
  if (!(writer_lines::IsNumberChar(field[0]) & writer_lines::IsNumberChar(field[1]) &
        writer_lines::IsNumberChar(field[5]) & writer_lines::IsNumberChar(field[6]) &
        static_cast<unsigned>(field[7] == ' '))) {
    return false;
  }
  // The line goes on for 9 bytes from '=', so the name before it (from the
  // line's start) has the 8 readable bytes that ExactPlanet reads, and the
  // sign's 3 bytes lie inside the field.
  const int sign = writer_lines::ExactSign(field + 2);
  if (sign < 0) return false;
  const int planet = writer_lines::ExactPlanetExpecting({line.data(), equals}, expected);
  if (planet < 0) return false;
  found = {planet,
           sign,
           equals,
           writer_lines::TwoColumns(field),
           writer_lines::TwoColumns(field + 5),
           static_cast<std::int32_t>(marked)};
  return true;
}

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_WRITER_LINES_H_
