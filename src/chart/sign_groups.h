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
#include "text/keyword.h"

namespace skyl::chart {

enum class Grouping : std::uint8_t { kSign, kElement, kModality, kPolarity, kDecan };

inline constexpr std::array<std::string_view, 4> ElementNameTable = {"Fire", "Earth", "Air",
                                                                     "Water"};
inline constexpr std::array<std::string_view, 3> ModalityNameTable = {"Cardinal", "Fixed",
                                                                      "Mutable"};
inline constexpr std::array<std::string_view, 2> PolarityNameTable = {"Positive", "Negative"};

// The decans, three to a sign: the names the outputs show, and short ones
// for narrow columns.
inline constexpr std::array<std::string_view, 3 * SignCount> DecanNameTable = {
    "Aries 1",       "Aries 2",       "Aries 3",       "Taurus 1",    "Taurus 2",    "Taurus 3",
    "Gemini 1",      "Gemini 2",      "Gemini 3",      "Cancer 1",    "Cancer 2",    "Cancer 3",
    "Leo 1",         "Leo 2",         "Leo 3",         "Virgo 1",     "Virgo 2",     "Virgo 3",
    "Libra 1",       "Libra 2",       "Libra 3",       "Scorpio 1",   "Scorpio 2",   "Scorpio 3",
    "Sagittarius 1", "Sagittarius 2", "Sagittarius 3", "Capricorn 1", "Capricorn 2", "Capricorn 3",
    "Aquarius 1",    "Aquarius 2",    "Aquarius 3",    "Pisces 1",    "Pisces 2",    "Pisces 3"};
inline constexpr std::array<std::string_view, 3 * SignCount> DecanAbbrevTable = {
    "Ari1", "Ari2", "Ari3", "Tau1", "Tau2", "Tau3", "Gem1", "Gem2", "Gem3", "Can1", "Can2", "Can3",
    "Leo1", "Leo2", "Leo3", "Vir1", "Vir2", "Vir3", "Lib1", "Lib2", "Lib3", "Sco1", "Sco2", "Sco3",
    "Sag1", "Sag2", "Sag3", "Cap1", "Cap2", "Cap3", "Aqu1", "Aqu2", "Aqu3", "Pis1", "Pis2", "Pis3"};

// The groupings by the names that --by takes, and in the plural, in the
// order of Grouping.
inline constexpr std::array<std::string_view, 5> GroupingNameTable = {"sign", "element", "modality",
                                                                      "polarity", "decan"};
inline constexpr std::array<std::string_view, 5> GroupingPluralTable = {
    "signs", "elements", "modalities", "polarities", "decans"};

// The most levels that a grouping has: the decans'.
inline constexpr int MostLevels = 3 * SignCount;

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

// The name of a grouping's level (0 to LevelCount - 1) as the outputs show
// it: "Aries", "Fire", "Cardinal", "Positive", "Aries 1"; empty for a level
// that the grouping does not have.
inline constexpr std::string_view LevelName(Grouping grouping, int level) {
  const auto in = [level](const auto& table) -> std::string_view {
    return level >= 0 && static_cast<std::size_t>(level) < table.size()
               ? table[static_cast<std::size_t>(level)]
               : std::string_view();
  };
  switch (grouping) {
    case Grouping::kSign:
      return in(SignNameTable);
    case Grouping::kElement:
      return in(ElementNameTable);
    case Grouping::kModality:
      return in(ModalityNameTable);
    case Grouping::kPolarity:
      return in(PolarityNameTable);
    case Grouping::kDecan:
      return in(DecanNameTable);
  }
  return {};
}

// A name of at most 8 bytes for a column heading: the sign's abbreviation
// ("Ari"), "Ari1" for a decan, and the full name of any other level.
inline constexpr std::string_view LevelShortName(Grouping grouping, int level) {
  if (level < 0 || level >= LevelCount(grouping)) return {};
  switch (grouping) {
    case Grouping::kSign:
      return SignAbbrevTable[static_cast<std::size_t>(level)];
    case Grouping::kDecan:
      return DecanAbbrevTable[static_cast<std::size_t>(level)];
    default:
      return LevelName(grouping, level);
  }
}

inline constexpr std::string_view GroupingName(Grouping grouping) {
  return GroupingNameTable[static_cast<std::size_t>(grouping)];
}
inline constexpr std::string_view GroupingPlural(Grouping grouping) {
  return GroupingPluralTable[static_cast<std::size_t>(grouping)];
}

// The grouping that name names, in any case, as --by takes it (and as the
// conditions and crosstab's axes take it); false when none does.
inline constexpr bool FindGrouping(std::string_view name, Grouping& grouping) {
  for (std::size_t i = 0; i < GroupingNameTable.size(); ++i) {
    if (text::EqualsNoCase(GroupingNameTable[i], name)) {
      grouping = static_cast<Grouping>(i);
      return true;
    }
  }
  return false;
}

}  // namespace skyl::chart

#endif  // SKYL_CHART_SIGN_GROUPS_H_
