#include "text/suggestion.h"

#include <array>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::text {
namespace {

TEST(EditDistanceNoCaseTest, CountsInsertionsRemovalsReplacementsAndSwaps) {
  // Each distance counted by hand.
  const struct {
    std::string_view a, b;
    std::size_t edits;
  } cases[] = {
      {"", "", 0},
      {"", "read", 4},
      {"read", "", 4},
      {"count", "count", 0},
      {"COUNT", "count", 0},
      {"cuont", "count", 1},  // a swap
      {"coutn", "count", 1},
      {"cont", "count", 1},
      {"counts", "count", 1},
      {"caunt", "count", 1},
      {"xount", "count", 1},
      {"ocunt", "count", 1},
      {"ocnut", "count", 2},
      {"redo", "read", 2},
      {"exprot", "export", 1},
      {"slect", "select", 1},
      {"ca", "abc", 3},             // no swap after an edit of the same bytes
      {"\xC3\xA9", "\xC3\x89", 1},  // bytes above 127 are not folded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditDistanceNoCase(c.a, c.b), c.edits) << c.a << " " << c.b;
    EXPECT_EQ(EditDistanceNoCase(c.b, c.a), c.edits) << c.b << " " << c.a;
  }
}

TEST(NearestWordTest, TheNearestWithinTheLimitFirstInTableOrder) {
  constexpr std::array<std::string_view, 4> kTable = {"read", "write", "count", "export"};
  const struct {
    std::string_view word;
    int nearest;
  } cases[] = {
      {"cuont", 2}, {"COUNTS", 2}, {"exprt", 3},     {"rite", 1}, {"redo", 0}, {"wr", -1},
      {"list", -1}, {"", -1},      {"countess", -1}, {"rea", 0},  // one edit from read, two from
                                                                  // write: the nearer wins
      {"reat", 0},  // one edit from read and none nearer
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestWord(c.word, kTable, 2), c.nearest) << c.word;
  }
  // Equally near: the first in table order.
  constexpr std::array<std::string_view, 2> kTwins = {"cat", "cut"};
  EXPECT_EQ(NearestWord("cot", kTwins, 2), 0);
  EXPECT_EQ(NearestWord("cuont", kTable, 0), -1);
}

}  // namespace
}  // namespace skyl::text
