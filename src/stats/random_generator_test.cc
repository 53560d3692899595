#include "stats/random_generator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace skyl::stats {
namespace {

TEST(RandomGeneratorTest, XoshiroGivesThePublishedWords) {
  // The first words of xoshiro256** from the state 1, 2, 3, 4, as its
  // authors' reference code gives them.
  Xoshiro256 generator(1, 2, 3, 4);
  for (const std::uint64_t expected :
       std::initializer_list<std::uint64_t>{11520, 0, 1509978240, 1215971899390074240}) {
    EXPECT_EQ(generator.Next(), expected);
  }
}

TEST(RandomGeneratorTest, StartIsTheFirstFourOutputsOfSplitMix64) {
  // SplitMix64's first outputs from 0.
  EXPECT_EQ(SplitMix64Mix(0x9e3779b97f4a7c15u), 0xe220a8397b1dcdafu);
  EXPECT_EQ(SplitMix64Mix(2 * 0x9e3779b97f4a7c15u), 0x6e789e6aa1b965f4u);
  // From random_generator_reference.py; the last start wraps its sums.
  const struct {
    std::uint64_t start;
    std::array<std::uint64_t, 4> words;
  } cases[] = {
      {0u, {0x99ec5f36cb75f2b4u, 0xbf6e1f784956452au, 0x1a5f849d4933e6e0u, 0x6aa594f1262d2d2cu}},
      {0x0123456789abcdefu,
       {0xa2c2a42038d4ec3du, 0x05fc25d0738e7b0fu, 0x625e7bff938e701eu, 0x1ba4ddc6fe2b5726u}},
      {0xffffffffffffffffu,
       {0x8f5520d52a7ead08u, 0xc476a018caa1802du, 0x81de31c0d260469eu, 0xbf658d7e065f3c2fu}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    Xoshiro256 generator = SplitMix64Started(c.start);
    for (const std::uint64_t word : c.words) EXPECT_EQ(generator.Next(), word);
  }
}

}  // namespace
}  // namespace skyl::stats
