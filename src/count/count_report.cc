/*
 * Words the uniform baseline and the reasons why a planet was not tested, for the grouping counted
 * by. The phrases are put together from chart's level words. UniformNote extends UniformShares,
 * which needs the sector set for the key sectors alone and ignores it otherwise. The reasons are
 * built in one go when the first is asked for, and handed out as views from then on.
 */
#include "count/count_report.h"

#include <array>
#include <cstddef>

namespace skyl::count {

namespace {

using chart::Grouping;

// "a sign", "an element", "an angularity".
std::string ALevel(Grouping by) {
  const std::string_view word = chart::LevelWord(by);
  return (word.front() == 'e' || word.front() == 'a' ? "an " : "a ") + std::string(word);
}

// Every reason, once, for each test and grouping.
struct Reasons {
  // One row per PlanetTest value, indexed by the value itself; kTested has a row too, left empty.
  // A new value needs this raised, or its index runs past the array.
  static constexpr std::size_t kTests = 7;
  std::array<std::array<std::string, chart::kGroupingCount>, kTests> Texts;

  Reasons() {
    for (int g = 0; g < chart::kGroupingCount; ++g) {
      const auto by = static_cast<Grouping>(g);
      const std::string plural(chart::LevelWordPlural(by));
      const std::string known = chart::ScaleOf(by) == chart::GroupingScale::kHouses    ? "house"
                                : chart::ScaleOf(by) == chart::GroupingScale::kSectors ? "sector"
                                                                                       : "position";
      const auto at = [&](PlanetTest test) -> std::string& {
        return Texts[static_cast<std::size_t>(test)][static_cast<std::size_t>(g)];
      };
      at(PlanetTest::kNoPositions) = "no known " + known;
      at(PlanetTest::kNoControlPositions) = "no known " + known + " in the control";
      at(PlanetTest::kTooFewSigns) = "fewer than two " + plural + " hold a position";
      at(PlanetTest::kNotGiven) = "no given proportions";
      at(PlanetTest::kInZeroLevel) = "a position in " + ALevel(by) + " of proportion 0";
      at(PlanetTest::kOneGivenLevel) = "fewer than two " + plural + " of positive proportion";
    }
  }
};

int SpanOf(chart::SectorSet sectors) {
  int span = 0;
  // rest & (rest - 1) clears the lowest set bit, so the loop turns once per sector: 0b1011,
  // 0b1010, 0b1000, 0 counts 3.
  for (chart::SectorSet rest = sectors & chart::kAllSectors; rest != 0; rest &= rest - 1) ++span;
  return span;
}

}  // namespace

std::string SectorSetText(chart::SectorSet sectors) {
  std::string text;
  for (int first = 1; first <= chart::kSectorCount; ++first) {
    if ((sectors >> (first - 1) & 1) == 0) continue;
    // Bit last stands for sector last + 1, so the run grows while the next sector is in the set.
    // Sectors 1, 2, 3 and 9 give "1-3, 9".
    int last = first;
    while (last < chart::kSectorCount && (sectors >> last & 1) != 0) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(first);
    if (last > first) text += "-" + std::to_string(last);
    // Sector last + 1 is out of the set or past the end, so the loop's own step may skip it.
    first = last;
  }
  return text;
}

std::string UniformShares(Grouping by, chart::SectorSet key_sectors) {
  if (by == Grouping::kKeySectors) {
    const int key = SpanOf(key_sectors);
    return std::to_string(key) + "/36 of N in the key sectors " + SectorSetText(key_sectors) +
           " and " + std::to_string(36 - key) + "/36 in the others";
  }
  return "N/" + std::to_string(chart::LevelCount(by)) + " per " + std::string(chart::LevelWord(by));
}

std::string UniformNote(Grouping by, chart::SectorSet key_sectors, bool marked) {
  return "uniform, " + UniformShares(by, key_sectors) +
         (marked ? "; --uniform marks: valid only where " + std::string(WhereValid(by))
                 : "; a weak one: " + std::string(WhyWeak(by)));
}

std::string_view NotTestedReason(PlanetTest test, Grouping by) {
  if (test == PlanetTest::kTested) return "";
  // Never freed, so the views returned stay valid until the program ends, as ColumnValue's Text
  // needs. The language runs this initialisation once even when threads arrive together.
  static const Reasons* const reasons = new Reasons();
  return reasons->Texts[static_cast<std::size_t>(test)][static_cast<std::size_t>(by)];
}

}  // namespace skyl::count
