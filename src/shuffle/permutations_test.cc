/*
 * Pins the generator and the permutations to known values, then uses chi-square statistics to
 * check that outcomes come in equal shares. Seeds are fixed, so a statistic is the same on every
 * run: a failure means that the drawn sequence changed, not that chance was unkind. Each draw
 * advances its generator, so adding or moving a draw alters all later ones from the same
 * generator.
 */
#include "shuffle/permutations.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::shuffle {
namespace {

// Pearson's statistic of counts against equal shares.
double ChiSquare(const std::map<std::vector<std::uint32_t>, int>& counts, int draws, int kinds) {
  const double expected = static_cast<double>(draws) / kinds;
  double statistic = 0;
  // A kind that was never drawn has no entry and adds nothing to the sum, which is why callers
  // also check the number of entries. With 70000 draws of 7 kinds, a count of 10100 against 10000
  // adds 100 * 100 / 10000 = 1.
  for (const auto& [order, count] : counts) {
    statistic += (count - expected) * (count - expected) / expected;
  }
  return statistic;
}

TEST(GeneratorTest, WordsAreXoshiroStartedFromTheSeedCopyAndDraw) {
  // From permutations_reference.py.
  const struct {
    std::uint64_t seed, copy;
    Draw draw;
    std::array<std::uint64_t, 2> words;
  } cases[] = {
      {1u, 1u, Draw::kTimes, {0x455aa04c06008154u, 0x804d6bcef7773a1au}},
      {0u, 1u, Draw::kDates, {0xc61baadb82820defu, 0x30f5b707fadad617u}},
      {18446744073709551615u, 10000u, Draw::kPlaces, {0x22d3cebef5d320e5u, 0x472fa2f996402c94u}},
      {12345u, 7u, Draw::kTimes, {0x37270f134b3d5554u, 0xb3c73853ba4152f2u}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    Generator generator(c.seed, c.copy, c.draw);
    EXPECT_EQ(generator.Next(), c.words[0]);
    EXPECT_EQ(generator.Next(), c.words[1]);
  }
}

TEST(GeneratorTest, BoundedDrawsRejectTheLowPartsThatWouldFavourSomeNumbers) {
  // Below 3 * 2^30 + 1 a quarter of the words is rejected: these eight
  // draws (permutations_reference.py) take seven rejections.
  Generator generator(1, 1, Draw::kTimes);
  for (const std::uint32_t expected : {872675385u, 1982995680u, 933473893u, 32073976u, 708855201u,
                                       1075640607u, 2101643927u, 3213274738u}) {
    // Here 2^32 mod n is 2^30 - 1, and products whose low half falls below it are drawn again.
    EXPECT_EQ(generator.Below(3 * (1u << 30) + 1), expected);
  }
  // The two ends of the range: below 1 the threshold is 0 and nothing is rejected; below 2^32 - 1
  // it is 1, so only a low half of 0 is.
  Generator edges(5, 5, Draw::kDates);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(edges.Below(1), 0u);
    EXPECT_LT(edges.Below(0xffffffffu), 0xffffffffu);
  }
  // Equal shares below 7: chi-square with 6 degrees of freedom.
  std::map<std::vector<std::uint32_t>, int> counts;
  // The number is wrapped in a vector of one so that ChiSquare's map of permutations serves here
  // too.
  for (int i = 0; i < 70000; ++i) ++counts[{edges.Below(7)}];
  EXPECT_EQ(counts.size(), 7u);
  EXPECT_LT(ChiSquare(counts, 70000, 7), 22.46);  // p = 0.001
}

TEST(ShuffleTest, EveryPermutationAndDerangementIsEquallyLikely) {
  // From permutations_reference.py.
  std::vector<std::uint32_t> order(10);
  Generator first(1, 1, Draw::kPlaces);
  Shuffle(first, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{4, 3, 1, 2, 8, 0, 7, 5, 9, 6}));
  Generator second(1, 1, Draw::kTimes);
  // The order left by the earlier shuffle does not matter, since Shuffle and Derange both start by
  // refilling it with 0, 1, 2 and so on.
  Derange(second, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{9, 4, 5, 6, 7, 3, 1, 8, 0, 2}));
  Generator third(7, 3, Draw::kDates);
  Derange(third, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{7, 2, 0, 1, 8, 9, 5, 6, 4, 3}));

  // The 24 permutations of 4, and its 9 derangements, in equal shares
  // (chi-square below its 0.001 quantile).
  Generator generator(3, 1, Draw::kTimes);
  std::map<std::vector<std::uint32_t>, int> shuffles;
  std::map<std::vector<std::uint32_t>, int> derangements;
  order.resize(4);
  // Expected shares are 48000 / 24 = 2000 for each permutation and about 5333 for each
  // derangement, with 23 and 8 degrees of freedom.
  for (int i = 0; i < 48000; ++i) {
    Shuffle(generator, order);
    ++shuffles[order];
    Derange(generator, order);
    ++derangements[order];
    for (std::uint32_t k = 0; k < 4; ++k) ASSERT_NE(order[k], k);
  }
  EXPECT_EQ(shuffles.size(), 24u);
  EXPECT_LT(ChiSquare(shuffles, 48000, 24), 49.73);
  EXPECT_EQ(derangements.size(), 9u);
  EXPECT_LT(ChiSquare(derangements, 48000, 9), 26.12);

  // Two members can only swap; many are a permutation still.
  order.resize(2);
  // The single step draws 0 or 1: a 1 leaves entry 1 at home and starts the shuffle again, a 0
  // swaps the two.
  Derange(generator, order);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 0}));
  order.resize(100000);
  Derange(generator, order);
  std::vector<std::uint32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint32_t> all(order.size());
  std::iota(all.begin(), all.end(), 0u);
  // Equality after sorting shows that no number is missing or repeated.
  EXPECT_EQ(sorted, all);
}

}  // namespace
}  // namespace skyl::shuffle
