/*
 * Pins down the keyword helpers: ASCII-only case folding, comparison and leftmost search that
 * ignore case, and the lookup of a text in a table of keywords. The case tables fix the edges
 * callers meet, such as empty strings, overlapping partial matches and bytes above 127, which
 * match only themselves. The lookup tests show that table order, not place in the text, picks the
 * winner.
 */
#include "text/keyword.h"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::text {
namespace {

TEST(UpperAsciiTest, FoldsOnlyLowercaseAscii) {
  EXPECT_EQ(UpperAscii('a'), 'A');
  EXPECT_EQ(UpperAscii('z'), 'Z');
  EXPECT_EQ(UpperAscii('A'), 'A');
  // The backtick (0x60) and '{' (0x7B) lie just outside 'a' to 'z'; a range check off by one would
  // turn them into '@' and '['.
  EXPECT_EQ(UpperAscii('`'), '`');
  EXPECT_EQ(UpperAscii('{'), '{');
  EXPECT_EQ(UpperAscii('5'), '5');
  for (int c = 128; c < 256; ++c) EXPECT_EQ(UpperAscii(c), c);
}

struct ContainsCase {
  std::string text;
  std::string needle;
  int position;  // -1: not found
};

TEST(EqualsNoCaseTest, SameLettersOfAnyCaseAndNothingElse) {
  const struct {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"Leo", "leo", true},    {"ARIES", "aries", true}, {"", "", true},
      {"Leo", "Leos", false},  {"Leo", "Lea", false},    {"[", "{", false},  // 0x5B, 0x7B
      {"\xC9", "\xE9", false},  // bytes above 127 are not folded
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EqualsNoCase(c.a, c.b), c.same) << c.a << " " << c.b;
  }
  // Compiles only while EqualsNoCase can run in a constant expression.
  static_assert(EqualsNoCase("Mars", "mARS"));
}

TEST(ContainsNoCaseTest, FindsLeftmostFullMatch) {
  const ContainsCase cases[] = {
      {"SUN : 10Cap36", "Sun :", 0},
      {"THREAD", "read", 2},
      {"Sun: 10Cap36", "Sun :", -1},  // the blank counts like any character
      {"aab", "ab", 1},               // a partial match does not hide an overlapping one
      {"ab", "abc", -1},              // needle longer than text
      {"", "a", -1},
      {"read", "read", 0},
      {"xxREADxxread", "read", 2},
      {"\xC4\xE4", "\xE4", 1},  // bytes above 127 match only themselves
      {"\xC4", "\xE4", -1},
      {"\xE4", "\xC4", -1},
      {"M@rs", "M`rs", -1},  // '@' and '`' differ by 32 but are not letters
  };
  for (const ContainsCase& c : cases) {
    const char* found = ContainsNoCase(c.text, c.needle);
    // The search returns a pointer into c.text, so subtracting data() gives the offset; nullptr
    // must become -1 before that.
    const int position = found == nullptr ? -1 : static_cast<int>(found - c.text.data());
    EXPECT_EQ(position, c.position) << "text '" << c.text << "' needle '" << c.needle << "'";
  }
}

TEST(FindKeywordTest, FirstEntryInTableOrderWins) {
  const std::array<std::string_view, 2> commands = {"read", "write"};
  EXPECT_EQ(FindKeyword("writeread", commands), 0);
  EXPECT_EQ(FindKeyword("readwrite", commands), 0);
  EXPECT_EQ(FindKeyword("OverWrite", commands), 1);
  EXPECT_EQ(FindKeyword("wr", commands), -1);
  EXPECT_EQ(FindKeyword("", commands), -1);
  const std::array<std::string_view, 3> table = {"long keyword", "b", "a"};
  // "long keyword" comes last in the text but first in the table, so index 0 wins over "a" and
  // "b".
  EXPECT_EQ(FindKeyword("a b long keyword", table), 0);
  EXPECT_EQ(FindKeyword("a b", table), 1);
  EXPECT_EQ(FindKeyword("anything", std::span<const std::string_view>()), -1);
}

}  // namespace
}  // namespace skyl::text
