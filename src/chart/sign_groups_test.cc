#include "chart/sign_groups.h"

#include <gtest/gtest.h>

namespace skyl::chart {
namespace {

TEST(SignGroupsTest, LevelsOfEachGroupingByHand) {
  // Sign codes: 1 Aries, 4 Cancer, 5 Leo, 8 Scorpio, 10 Capricorn, 12 Pisces.
  struct Case {
    Grouping grouping;
    PlanetEntry entry;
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
    EXPECT_EQ(LevelOf(c.grouping, c.entry), c.level)
        << static_cast<int>(c.grouping) << " " << c.entry.SignCode << " " << c.entry.Degree;
  }
  EXPECT_EQ(LevelCount(Grouping::kDecan), 36);
  EXPECT_EQ(LevelCount(Grouping::kPolarity), 2);
}

}  // namespace
}  // namespace skyl::chart
