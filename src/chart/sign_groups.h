// The groupings of the signs that group studies test: elements, modalities,
// polarities and decans, beside the twelve signs themselves. A grouping maps
// a position to one of its levels, in the order in which they are listed.
#ifndef SKYL_CHART_SIGN_GROUPS_H_
#define SKYL_CHART_SIGN_GROUPS_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "chart/person.h"

namespace skyl::chart {

enum class Grouping : std::uint8_t { kSign, kElement, kModality, kPolarity, kDecan };

inline constexpr std::array<std::string_view, 4> ElementNameTable = {"Fire", "Earth", "Air",
                                                                     "Water"};
inline constexpr std::array<std::string_view, 3> ModalityNameTable = {"Cardinal", "Fixed",
                                                                      "Mutable"};
inline constexpr std::array<std::string_view, 2> PolarityNameTable = {"Positive", "Negative"};

// The signs follow each other fire, earth, air, water; cardinal, fixed,
// mutable; positive, negative; so each grouping is the sign's index modulo
// its number of levels. sign_code is 1 to 12.
inline constexpr int ElementOf(int sign_code) {
  return (sign_code - 1) % 4;
}
inline constexpr int ModalityOf(int sign_code) {
  return (sign_code - 1) % 3;
}
inline constexpr int PolarityOf(int sign_code) {
  return (sign_code - 1) % 2;
}

// The number of levels of a grouping: 12, 4, 3, 2 or 36.
inline constexpr int LevelCount(Grouping grouping) {
  switch (grouping) {
    case Grouping::kSign:
      return SignCount;
    case Grouping::kElement:
      return 4;
    case Grouping::kModality:
      return 3;
    case Grouping::kPolarity:
      return 2;
    case Grouping::kDecan:
      return 3 * SignCount;
  }
  return 0;
}

// The level of entry in grouping, or -1 when the entry has no position there:
// no sign, or for decans a degree outside 0 to 29 (decan 1 holds degrees 0 to
// 9, 2 holds 10 to 19, 3 holds 20 to 29).
inline constexpr int LevelOf(Grouping grouping, const PlanetEntry& entry) {
  if (!HasPosition(entry)) return -1;
  switch (grouping) {
    case Grouping::kSign:
      return entry.SignCode - 1;
    case Grouping::kElement:
      return ElementOf(entry.SignCode);
    case Grouping::kModality:
      return ModalityOf(entry.SignCode);
    case Grouping::kPolarity:
      return PolarityOf(entry.SignCode);
    case Grouping::kDecan:
      if (entry.Degree < 0 || entry.Degree > 29) return -1;
      return (entry.SignCode - 1) * 3 + entry.Degree / 10;
  }
  return -1;
}

}  // namespace skyl::chart

#endif  // SKYL_CHART_SIGN_GROUPS_H_
