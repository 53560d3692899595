#include "text/nearest_word.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace skyl::text {
namespace {

TEST(NearestWordTest, EditsAreInsertionsDeletionsReplacementsAndSwaps) {
  const std::string long_word(41, 'a');
  const struct {
    std::string_view a, b;
    int limit, edits;
  } kCases[] = {
      {"Mars", "mars", 2, 0},   // case does not matter
      {"Marz", "Mars", 2, 1},   // replaced
      {"Mar", "Mars", 2, 1},    // inserted
      {"Marss", "Mars", 2, 1},  // deleted
      {"Mras", "Mars", 2, 1},   // swapped
      {"Jupyter", "Jupiter", 2, 1},
      {"Satrun", "Saturn", 2, 1},
      {"Mrecury", "Mercury", 2, 1},
      {"Merkury", "Mercury", 2, 1},
      {"Sagitarius", "Sagittarius", 2, 1},
      {"Capricon", "Capricorn", 2, 1},
      {"Tarus", "Taurus", 2, 1},
      {"Vneus", "Venus", 2, 1},
      {"Pluot", "Pluto", 2, 1},
      {"Plutto", "Pluto", 2, 1},
      {"Mecrury", "Mercury", 2, 1},
      {"Sun", "Moon", 2, 3},   // beyond the limit: limit + 1
      {"abcdef", "ab", 2, 3},  // lengths too far apart
      {"", "Sun", 3, 3},
      {"", "", 2, 0},
      {"ca", "abc", 2, 3},                 // no edit twice over a swap
      {"\xC3\xA9t\xC3\xA9", "ete", 2, 3},  // bytes, not characters
      {long_word, long_word, 2, 3},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(EditDistance(c.a, c.b, c.limit), c.edits) << c.a << " " << c.b;
    EXPECT_EQ(EditDistance(c.b, c.a, c.limit), c.edits) << c.b << " " << c.a;
  }
}

TEST(NearestWordTest, TheNearestWithinTheEditsThatTheWordsLengthAllows) {
  constexpr std::string_view kWords[] = {"Sun", "Moon", "Mars", "Mercury", "Saturn", "in"};
  const struct {
    std::string_view word, nearest;
  } kCases[] = {
      {"Marz", "Mars"}, {"mors", "Mars"},  // Mars 1, Moon 2
      {"Mon", "Moon"},                     // one edit for a word of three
      {"Sn", "Sun"},    {"is", "in"},
      {"on", "in"},     {"at", ""},    // "in" two away, one allowed
      {"Mxxs", "Mars"},                // two for a word of four
      {"Mxxx", ""},     {"Mars", ""},  // a word of the list is no mistake
      {"SUN", ""},      {"Satrun", "Saturn"},
      {"Sat", ""},      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(NearestWord(c.word, kWords), c.nearest) << c.word;
  // Among as near ones, the first.
  constexpr std::string_view kTied[] = {"Leo", "Lea", "Lee"};
  EXPECT_EQ(NearestWord("Lex", kTied), "Leo");
}

TEST(NearestWordTest, AGivenNumberOfEditsWhateverTheWordsLength) {
  constexpr std::string_view kCommands[] = {"read", "write", "count", "export", "select"};
  EXPECT_EQ(NearestWord("cnt", kCommands, 2), "count");  // two edits for a word of three
  EXPECT_EQ(NearestWord("cnt", kCommands), "");
  EXPECT_EQ(NearestWord("exprot", kCommands, 2), "export");
  EXPECT_EQ(NearestWord("COUNT", kCommands, 2), "");  // any case is the word itself
  EXPECT_EQ(NearestWord("slct", kCommands, 1), "");
  EXPECT_EQ(NearestWord("slct", kCommands, 2), "select");
}

}  // namespace
}  // namespace skyl::text
