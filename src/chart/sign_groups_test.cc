/*
 * Compares the functions that map positions to levels, and levels and groupings to names, with
 * results written out by hand. Each test runs a table of cases through a loop and labels its
 * failures with the case's input, so a new case is one more row. The first test goes from a
 * position to a level number, the second from a level number to its names, and the third from a
 * typed word to a grouping and on to its plural. The second also joins the steps for the decans,
 * feeding the level that LevelOf returns into both name functions.
 */
#include "chart/sign_groups.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::chart {
namespace {

// The rows sit at the edges where a result changes: degrees 9 and 10 for the first two decans, 29
// and 30 for the end of a sign, codes 0 and 13 around the valid signs. Leo at 20 degrees is decan
// level (5 - 1) * 3 + 20 / 10 = 14. A degree of 99 costs a position its decan but not its sign,
// since LevelOf looks at the degree for decans alone.
TEST(SignGroupsTest, LevelsOfEachGroupingByHand) {
  // Sign codes: 1 Aries, 4 Cancer, 5 Leo, 8 Scorpio, 10 Capricorn, 12 Pisces.
  struct Case {
    Grouping grouping;
    // In the order SignCode, Degree, Minute, Retrograde.
    PlanetEntry entry;
    // Counted from 0, or -1 where LevelOf finds no level.
    int level;
  } cases[] = {
      {Grouping::kSign, {12, 0, 0, 0}, 11},
      {Grouping::kElement, {1, 0, 0, 0}, 0},    // Fire
      {Grouping::kElement, {10, 0, 0, 0}, 1},   // Earth
      {Grouping::kElement, {11, 0, 0, 0}, 2},   // Air (Aquarius)
      {Grouping::kElement, {8, 0, 0, 0}, 3},    // Water
      {Grouping::kModality, {4, 0, 0, 0}, 0},   // Cancer: cardinal
      {Grouping::kModality, {5, 0, 0, 0}, 1},   // Leo: fixed
      {Grouping::kModality, {12, 0, 0, 0}, 2},  // Pisces: mutable
      {Grouping::kPolarity, {5, 0, 0, 0}, 0},   // Leo: positive
      {Grouping::kPolarity, {8, 0, 0, 0}, 1},   // Scorpio: negative
      {Grouping::kDecan, {1, 0, 0, 0}, 0},      // Aries 1
      {Grouping::kDecan, {1, 9, 59, 0}, 0},
      {Grouping::kDecan, {1, 10, 0, 0}, 1},     // Aries 2
      {Grouping::kDecan, {12, 29, 59, 0}, 35},  // Pisces 3
      {Grouping::kDecan, {5, 20, 0, 0}, 14},    // Leo 3
      {Grouping::kDecan, {5, 30, 0, 0}, -1},    // a damaged degree
      {Grouping::kDecan, {5, -1, 0, 0}, -1},
      {Grouping::kSign, {5, 99, 0, 0}, 4},     // still Leo for signs
      {Grouping::kElement, {0, 0, 0, 0}, -1},  // no position
      {Grouping::kSign, {13, 0, 0, 0}, -1},
  };
  for (const Case& c : cases) {
    // The cast is needed for the message: Grouping is a scoped enum, which does not convert to a
    // number by itself.
    EXPECT_EQ(LevelOf(c.grouping, c.entry), c.level)
        << static_cast<int>(c.grouping) << " " << c.entry.SignCode << " " << c.entry.Degree;
  }
  EXPECT_EQ(LevelCount(Grouping::kDecan), 36);
  EXPECT_EQ(LevelCount(Grouping::kPolarity), 2);
}

// A level outside the grouping must give an empty name from both functions, which guard it
// separately: LevelName by the size of the table it picks, LevelShortName by LevelCount. A change
// to the number of levels must therefore reach both.
TEST(SignGroupsTest, LevelNamesByHand) {
  struct Case {
    Grouping grouping;
    int level;
    std::string_view name;
    // Differs from name for signs and decans alone; the other groupings show the full name in both
    // places.
    std::string_view short_name;
  } cases[] = {
      {Grouping::kSign, 0, "Aries", "Ari"},
      {Grouping::kSign, 11, "Pisces", "Pis"},
      {Grouping::kElement, 0, "Fire", "Fire"},
      {Grouping::kElement, 3, "Water", "Water"},
      {Grouping::kModality, 1, "Fixed", "Fixed"},
      {Grouping::kModality, 2, "Mutable", "Mutable"},
      {Grouping::kPolarity, 0, "Positive", "Positive"},
      {Grouping::kPolarity, 1, "Negative", "Negative"},
      {Grouping::kDecan, 0, "Aries 1", "Ari1"},
      {Grouping::kDecan, 14, "Leo 3", "Leo3"},
      {Grouping::kDecan, 24, "Sagittarius 1", "Sag1"},
      {Grouping::kDecan, 35, "Pisces 3", "Pis3"},
      // Levels that the grouping does not have.
      {Grouping::kElement, 4, "", ""},
      {Grouping::kPolarity, -1, "", ""},
      {Grouping::kDecan, 36, "", ""},
      {Grouping::kSign, 12, "", ""},
  };
  for (const Case& c : cases) {
    // Labels both expectations below, and lasts until the end of this pass of the loop.
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.grouping) << " " << c.level);
    EXPECT_EQ(LevelName(c.grouping, c.level), c.name);
    EXPECT_EQ(LevelShortName(c.grouping, c.level), c.short_name);
  }
  // Every decan: its sign's name and its number, and the level that a
  // position in it has.
  for (int sign = 1; sign <= SignCount; ++sign) {
    for (int third = 0; third < 3; ++third) {
      // Degrees 5, 15 and 25, the middle of each decan. Sign 9 with third 2 is degree 25, level 8
      // * 3 + 2 = 26, named "Sagittarius 3" and "Sag3".
      const PlanetEntry entry{sign, third * 10 + 5, 0, 0};
      const int level = LevelOf(Grouping::kDecan, entry);
      EXPECT_EQ(LevelName(Grouping::kDecan, level),
                std::string(SignNameTable[sign - 1]) + " " + std::to_string(third + 1));
      EXPECT_EQ(LevelShortName(Grouping::kDecan, level),
                std::string(SignAbbrevTable[sign - 1]) + std::to_string(third + 1));
    }
  }
}

// A name must match as a whole: the plural "decans" and "sign" with a blank after it are refused,
// while letter case is ignored.
TEST(SignGroupsTest, GroupingsByTheirNames) {
  const struct {
    std::string_view name;
    bool found;
    // For a row that is not found, this and plural are fillers that the loop does not read.
    Grouping grouping;
    std::string_view plural;
  } cases[] = {
      {"sign", true, Grouping::kSign, "signs"},
      {"element", true, Grouping::kElement, "elements"},
      {"modality", true, Grouping::kModality, "modalities"},
      {"polarity", true, Grouping::kPolarity, "polarities"},
      {"decan", true, Grouping::kDecan, "decans"},
      {"Sign", true, Grouping::kSign, "signs"},  // any case
      {"ELEMENT", true, Grouping::kElement, "elements"},
      {"deCan", true, Grouping::kDecan, "decans"},
      {"decans", false, Grouping::kSign, ""},
      {"sign ", false, Grouping::kSign, ""},
      {"", false, Grouping::kSign, ""},
  };
  for (const auto& c : cases) {
    Grouping grouping = Grouping::kSign;
    EXPECT_EQ(FindGrouping(c.name, grouping), c.found) << c.name;
    // FindGrouping leaves its output argument alone when it fails, so there is no grouping to
    // compare.
    if (!c.found) continue;
    EXPECT_EQ(grouping, c.grouping) << c.name;
    // Without regard to case, because the row may hold "ELEMENT" where the table's spelling is
    // "element".
    EXPECT_TRUE(text::EqualsNoCase(GroupingName(grouping), c.name));
    EXPECT_EQ(GroupingPlural(grouping), c.plural);
  }
}

}  // namespace
}  // namespace skyl::chart
