/*
 * Checks which records a joint table counts, the cell each one lands in, and that merged parts
 * give the same table as a single pass. CountAll fills a table from a list of people, and NonZero
 * reduces it to the few cells that matter, so an expected table can be written as a short list.
 * The last test uses generated records, with a fixed seed so that each run sees the same ones.
 */
#include "crosstab/crosstab_counts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "chart/person_test_util.h"

namespace skyl::crosstab {
namespace {

using chart::Grouping;
using chart::Person;
using chart::PersonRecord;

constexpr int kSun = 0, kMoon = 1, kMars = 4;

// The non-zero cells of a table as {row, column, count}, row by row.
struct Cell {
  int row, col;
  std::uint64_t count;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Scans the full square, not just the levels in use, so a count stored beyond a grouping's levels
// would also appear in the list.
std::vector<Cell> NonZero(const CrosstabCounts& counts) {
  std::vector<Cell> cells;
  for (int r = 0; r < kMostLevels; ++r) {
    for (int c = 0; c < kMostLevels; ++c) {
      if (counts.Cells[r][c] != 0) cells.push_back({r, c, counts.Cells[r][c]});
    }
  }
  return cells;
}

CrosstabCounts CountAll(const CrosstabAxes& axes, const std::vector<PersonRecord>& people) {
  CrosstabCounts counts = EmptyCounts(axes);
  for (const PersonRecord& person : people) AddRecord(counts, person);
  return counts;
}

TEST(CrosstabCountsTest, SignBySignLeavesOutMissingAndDamagedPositions) {
  const std::vector<PersonRecord> people = {
      Person("a", {{kSun, {1, 5, 0, 0}}, {kMoon, {5, 12, 0, 0}}}),    // Aries, Leo
      Person("b", {{kSun, {1, 29, 59, 0}}, {kMoon, {5, 0, 0, 1}}}),   // Aries, Leo
      Person("c", {{kSun, {12, 3, 0, 0}}}),                           // no Moon
      Person("d", {{kSun, {13, 3, 0, 0}}, {kMoon, {2, 3, 0, 0}}}),    // a damaged sign
      Person("e", {{kSun, {3, 0, 0, 0}}, {kMoon, {1, 17, 0, 0}}}),    // Gemini, Aries
      Person("f", {{kMoon, {1, 17, 0, 0}}, {kMars, {1, 17, 0, 0}}}),  // no Sun
  };
  const CrosstabCounts counts =
      CountAll({{kSun, Grouping::kSign}, {kMoon, Grouping::kSign}}, people);
  // Records counts all six people; c, d and f each lack a known position, which leaves N at 3.
  EXPECT_EQ(counts.Records, 6u);
  EXPECT_EQ(counts.N, 3u);
  // A sign's level is its code less 1: a and b have codes 1 and 5 and share cell {0, 4}, and e has
  // 3 and 1, which gives {2, 0}.
  EXPECT_EQ(NonZero(counts), (std::vector<Cell>{{0, 4, 2}, {2, 0, 1}}));
}

TEST(CrosstabCountsTest, ElementByModality) {
  const std::vector<PersonRecord> people = {
      // Leo is fire, Scorpio fixed; Capricorn earth, Gemini mutable; Pisces
      // water, Aries cardinal; Sagittarius fire, Taurus fixed.
      Person("a", {{kSun, {5, 1, 0, 0}}, {kMars, {8, 1, 0, 0}}}),
      Person("b", {{kSun, {10, 1, 0, 0}}, {kMars, {3, 1, 0, 0}}}),
      Person("c", {{kSun, {12, 1, 0, 0}}, {kMars, {1, 1, 0, 0}}}),
      Person("d", {{kSun, {9, 1, 0, 0}}, {kMars, {2, 1, 0, 0}}}),
  };
  const CrosstabCounts counts =
      CountAll({{kSun, Grouping::kElement}, {kMars, Grouping::kModality}}, people);
  EXPECT_EQ(counts.N, 4u);
  // Fire, earth and water are levels 0, 1 and 3; cardinal, fixed and mutable are 0, 1 and 2. So a
  // and d share {0, 1}.
  EXPECT_EQ(NonZero(counts), (std::vector<Cell>{{0, 1, 2}, {1, 2, 1}, {3, 0, 1}}));
}

TEST(CrosstabCountsTest, DecansLeaveOutDamagedDegrees) {
  const std::vector<PersonRecord> people = {
      Person("a", {{kSun, {1, 30, 0, 0}}, {kMoon, {4, 9, 0, 0}}}),    // Sun's degree damaged
      Person("b", {{kSun, {1, -1, 0, 0}}, {kMoon, {4, 9, 0, 0}}}),    // likewise
      Person("c", {{kSun, {2, 10, 0, 0}}, {kMoon, {4, 9, 0, 0}}}),    // Taurus 2, Cancer 1
      Person("d", {{kSun, {12, 29, 0, 0}}, {kMoon, {4, 20, 0, 0}}}),  // Pisces 3, Cancer 3
      Person("e", {{kSun, {2, 19, 0, 0}}, {kMoon, {4, 31, 0, 0}}}),   // Moon's degree damaged
  };
  const CrosstabCounts decans =
      CountAll({{kSun, Grouping::kDecan}, {kMoon, Grouping::kDecan}}, people);
  EXPECT_EQ(decans.N, 2u);
  // A decan's level is 3 x (sign code - 1) + degree / 10, rounded down. For c that is 3 + 1 = 4
  // and 9 + 0 = 9; for d, 33 + 2 = 35 and 9 + 2 = 11.
  EXPECT_EQ(NonZero(decans), (std::vector<Cell>{{4, 9, 1}, {35, 11, 1}}));
  // By sign the same degrees do not matter.
  const CrosstabCounts signs =
      CountAll({{kSun, Grouping::kDecan}, {kMoon, Grouping::kSign}}, people);
  EXPECT_EQ(signs.N, 3u);
  // The Moon's degree 31 no longer matters, so e joins c in {4, 3}; a and b stay out, since the
  // Sun is still grouped by decan.
  EXPECT_EQ(NonZero(signs), (std::vector<Cell>{{4, 3, 2}, {35, 3, 1}}));
}

TEST(CrosstabCountsTest, MergedPartsEqualOnePass) {
  // Records of every kind: known, missing and damaged positions.
  std::vector<PersonRecord> people;
  std::uint32_t state = 12345;
  const auto next = [&](int bound) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so the lowest eight are dropped
    // before the remainder is taken.
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(bound));
  };
  for (int i = 0; i < 5000; ++i) {
    PersonRecord person = Person("x", {});
    for (chart::PlanetEntry& entry : person.Planets) {
      // Signs run from 0 to 13 and degrees from -1 to 30, so each range goes one step past the
      // known values at both ends. Braces evaluate their entries left to right, which keeps the
      // sequence of draws fixed.
      entry = {next(14), next(32) - 1, next(60), 0};
    }
    people.push_back(person);
  }
  for (const CrosstabAxes axes :
       {CrosstabAxes{{kSun, Grouping::kSign}, {kMoon, Grouping::kSign}},
        CrosstabAxes{{kMars, Grouping::kDecan}, {kSun, Grouping::kDecan}},
        CrosstabAxes{{kMoon, Grouping::kPolarity}, {kMars, Grouping::kElement}}}) {
    const CrosstabCounts whole = CountAll(axes, people);
    CrosstabCounts merged = EmptyCounts(axes);
    // The parts hold 1, 1776, 1, 2222 and 1000 records, so both single records and long runs are
    // merged.
    const std::size_t cuts[] = {0, 1, 1777, 1778, 4000, people.size()};
    for (std::size_t k = 0; k + 1 < std::size(cuts); ++k) {
      CrosstabCounts part = EmptyCounts(axes);
      for (std::size_t i = cuts[k]; i < cuts[k + 1]; ++i) AddRecord(part, people[i]);
      Merge(merged, part);
    }
    EXPECT_EQ(merged.Records, 5000u);
    EXPECT_EQ(merged.N, whole.N);
    EXPECT_EQ(NonZero(merged), NonZero(whole));
    std::uint64_t sum = 0;
    for (const Cell& cell : NonZero(whole)) sum += cell.count;
    EXPECT_EQ(sum, whole.N);
    // Most records have both positions; some have not.
    EXPECT_GT(whole.N, 2500u);
    // A sign is known for 12 codes of 14, so about 73% of pairs count by sign; decans also need 30
    // degrees of 32, which leaves about 65%, or some 3200 records.
    EXPECT_LT(whole.N, 5000u);
  }
}

}  // namespace
}  // namespace skyl::crosstab
