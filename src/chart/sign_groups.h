// The groupings that group studies test: of the signs (elements, modalities,
// polarities and decans, beside the twelve signs themselves), of the houses
// (the twelve, and their angularity) and of the 36 Gauquelin sectors (the
// 36, their 18 and 12 pairs and threes, and a set of key sectors against
// the others). A grouping maps a position, a house or a sector to one of its
// levels, in the order in which they are listed.
#ifndef SKYL_CHART_SIGN_GROUPS_H_
#define SKYL_CHART_SIGN_GROUPS_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "chart/person.h"
#include "text/keyword.h"

namespace skyl::chart {

enum class Grouping : std::uint8_t {
  kSign,
  kElement,
  kModality,
  kPolarity,
  kDecan,
  kHouse,       // houses 1 to 12
  kAngularity,  // angular 1 4 7 10, succedent 2 5 8 11, cadent 3 6 9 12
  kSector,      // Gauquelin sectors 1 to 36
  kSector18,    // sector n of 36 is ceil(n / 2) of 18
  kSector12,    // and ceil(n / 3) of 12
  kKeySectors,  // the key sectors of a set, and the others
};
inline constexpr int kGroupingCount = 11;

// What a grouping groups: a position's sign, a house or a sector.
enum class GroupingScale : std::uint8_t { kSigns, kHouses, kSectors };
inline constexpr GroupingScale ScaleOf(Grouping grouping) {
  return grouping >= Grouping::kSector  ? GroupingScale::kSectors
         : grouping >= Grouping::kHouse ? GroupingScale::kHouses
                                        : GroupingScale::kSigns;
}

// A set of the 36 sectors: bit n - 1 for sector n.
using SectorSet = std::uint64_t;
inline constexpr SectorSet kAllSectors = (SectorSet{1} << 36) - 1;
// The sectors first to last, 1 to 36.
inline constexpr SectorSet SectorRange(int first, int last) {
  return ((SectorSet{1} << last) - 1) & ~((SectorSet{1} << (first - 1)) - 1);
}
// Gauquelin's key sectors: just past rising and culmination.
inline constexpr SectorSet kGauquelinSectors = SectorRange(1, 3) | SectorRange(10, 12);
// Enlarged to the sector before culmination.
inline constexpr SectorSet kEnlargedSectors = SectorRange(1, 3) | SectorRange(9, 12);
// Astrolog's plus zones.
inline constexpr SectorSet kPlusSectors = SectorRange(1, 3) | SectorRange(9, 12) |
                                          SectorRange(18, 20) | SectorRange(27, 29) |
                                          SectorRange(36, 36);
// The named sets of --key-sectors, the default first.
struct NamedSectorSet {
  std::string_view Name;
  SectorSet Sectors;
};
inline constexpr std::array<NamedSectorSet, 3> kNamedSectorSets = {{
    {"gauquelin", kGauquelinSectors},
    {"enlarged", kEnlargedSectors},
    {"plus", kPlusSectors},
}};

inline constexpr std::array<std::string_view, 3> AngularityNameTable = {"Angular", "Succedent",
                                                                        "Cadent"};
inline constexpr std::array<std::string_view, 2> KeySectorNameTable = {"key", "other"};
// The numbers 1 to 36, the names of houses and sectors.
inline constexpr std::array<std::string_view, 36> NumberNameTable = {
    "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12",
    "13", "14", "15", "16", "17", "18", "19", "20", "21", "22", "23", "24",
    "25", "26", "27", "28", "29", "30", "31", "32", "33", "34", "35", "36"};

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

// The groupings by the names that --by takes, and in the plural (the JSON's
// lists of levels), in the order of Grouping.
inline constexpr std::array<std::string_view, kGroupingCount> GroupingNameTable = {
    "sign",       "element", "modality", "polarity", "decan",      "house",
    "angularity", "sector",  "sector18", "sector12", "key-sectors"};
inline constexpr std::array<std::string_view, kGroupingCount> GroupingPluralTable = {
    "signs",        "elements", "modalities", "polarities", "decans",     "houses",
    "angularities", "sectors",  "sectors18",  "sectors12",  "key_sectors"};
// The name of a grouping's column in CSV and JSON and in the header of
// --expected: its --by name, with a word character for the hyphen.
inline constexpr std::array<std::string_view, kGroupingCount> GroupingColumnTable = {
    "sign",       "element", "modality", "polarity", "decan",      "house",
    "angularity", "sector",  "sector18", "sector12", "key_sectors"};
// A level of a grouping in the words of a text ("per house", "a sector of
// 18"), and the levels in the plural ("fewer than two houses").
inline constexpr std::array<std::string_view, kGroupingCount> LevelWordTable = {
    "sign",       "element", "modality",     "polarity",     "decan",     "house",
    "angularity", "sector",  "sector of 18", "sector of 12", "sector set"};
inline constexpr std::array<std::string_view, kGroupingCount> LevelWordPluralTable = {
    "signs",        "elements", "modalities",    "polarities",    "decans",     "houses",
    "angularities", "sectors",  "sectors of 18", "sectors of 12", "sector sets"};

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

// The number of levels of a grouping: 12, 4, 3, 2, 36; 12, 3; 36, 18, 12, 2.
inline constexpr int LevelCount(Grouping grouping) {
  switch (grouping) {
    case Grouping::kSign:
    case Grouping::kHouse:
    case Grouping::kSector12:
      return SignCount;
    case Grouping::kElement:
      return 4;
    case Grouping::kModality:
    case Grouping::kAngularity:
      return 3;
    case Grouping::kPolarity:
    case Grouping::kKeySectors:
      return 2;
    case Grouping::kDecan:
    case Grouping::kSector:
      return 3 * SignCount;
    case Grouping::kSector18:
      return 18;
  }
  return 0;
}

// The level of house (1 to 12) in a grouping of the houses, or -1 for no
// house (0) or a grouping of another scale.
inline constexpr int HouseLevelOf(Grouping grouping, int house) {
  if (house < 1 || house > 12) return -1;
  if (grouping == Grouping::kHouse) return house - 1;
  if (grouping == Grouping::kAngularity) return (house - 1) % 3;
  return -1;
}

// The level of sector (1 to 36) in a grouping of the sectors, key_sectors
// the set of kKeySectors; -1 for no sector (0) or another scale.
inline constexpr int SectorLevelOf(Grouping grouping, int sector, SectorSet key_sectors) {
  if (sector < 1 || sector > 36) return -1;
  switch (grouping) {
    case Grouping::kSector:
      return sector - 1;
    case Grouping::kSector18:
      return (sector - 1) / 2;
    case Grouping::kSector12:
      return (sector - 1) / 3;
    case Grouping::kKeySectors:
      return (key_sectors >> (sector - 1) & 1) != 0 ? 0 : 1;
    default:
      return -1;
  }
}

// How many of the 36 sectors (or the 12 houses) a level of a grouping of
// the houses or the sectors holds: its weight in a uniform baseline.
inline constexpr int LevelSpan(Grouping grouping, int level, SectorSet key_sectors) {
  switch (grouping) {
    case Grouping::kAngularity:
      return 4;
    case Grouping::kSector18:
      return 2;
    case Grouping::kSector12:
      return 3;
    case Grouping::kKeySectors: {
      int key = 0;
      for (SectorSet rest = key_sectors & kAllSectors; rest != 0; rest &= rest - 1) ++key;
      return level == 0 ? key : 36 - key;
    }
    default:
      return 1;
  }
}

// The level of entry in grouping, or -1 when the entry has no position there:
// no sign, or for decans a degree outside 0 to 29 (decan 1 holds degrees 0 to
// 9, 2 holds 10 to 19, 3 holds 20 to 29); always -1 in a grouping of the
// houses or the sectors.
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
    default:
      return -1;
  }
}

// The name of a grouping's level (0 to LevelCount - 1) as the outputs show
// it: "Aries", "Fire", "Cardinal", "Positive", "Aries 1"; a house's or a
// sector's number, "Angular", "key"; empty for a level that the grouping
// does not have.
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
    case Grouping::kHouse:
    case Grouping::kSector:
    case Grouping::kSector18:
    case Grouping::kSector12:
      return level < LevelCount(grouping) ? in(NumberNameTable) : std::string_view();
    case Grouping::kAngularity:
      return in(AngularityNameTable);
    case Grouping::kKeySectors:
      return in(KeySectorNameTable);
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
inline constexpr std::string_view GroupingColumn(Grouping grouping) {
  return GroupingColumnTable[static_cast<std::size_t>(grouping)];
}
inline constexpr std::string_view LevelWord(Grouping grouping) {
  return LevelWordTable[static_cast<std::size_t>(grouping)];
}
inline constexpr std::string_view LevelWordPlural(Grouping grouping) {
  return LevelWordPluralTable[static_cast<std::size_t>(grouping)];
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
