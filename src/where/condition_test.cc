/*
 * Checks conditions from text to answer: ParseCondition turns a text into a program and Holds
 * tests that program on small hand-made records, so parser and evaluator are exercised together.
 * Tables of cases drive the larger tests, with one row for each text. The expected answers rest on
 * the placements in the shared records, so moving a planet there can change rows in several
 * tables. Refused texts are compared by exact column and exact wording, so a message reworded in
 * the parser has to be reworded here too.
 */
#include "where/condition.h"

#include <gtest/gtest.h>

#include "chart/chart_details.h"
#include "chart/sign_groups.h"

#include <string>
#include <vector>

namespace skyl::where {
namespace {

// One point's place in a record. The planet is an index and counts from 0, but signs count from 1,
// which leaves sign 0 for a point without a position.
struct Placement {
  int planet;  // 0 Sun ... 18 Poseido
  int sign;    // 1 Aries ... 12 Pisces
  // 1 marks the point R, 0 leaves it direct.
  int retrograde;
};

// Builds a record from the listed placements alone. The value-initialised record leaves the other
// points zeroed, and the tests count on those being unknown: Mercury, absent from Bo's list, is
// neither retrograde nor direct.
chart::PersonRecord Person(std::initializer_list<Placement> placements) {
  chart::PersonRecord person{};
  // The 12 and 30 are the same for each placement, and no expectation here depends on them.
  for (const Placement& p : placements) person.Planets[p.planet] = {p.sign, 12, 30, p.retrograde};
  return person;
}

// Sun Aries, Moon Cancer, Mercury Pisces R, Venus Taurus, Mars Scorpio R.
const chart::PersonRecord kAnna = Person({{0, 1, 0}, {1, 4, 0}, {2, 12, 1}, {3, 2, 0}, {4, 8, 1}});
// Sun Leo, Moon Gemini, Pluto Scorpio R; Mercury unknown.
const chart::PersonRecord kBo = Person({{0, 5, 0}, {1, 3, 0}, {9, 8, 1}});

// Parses text and tests it on person without details. EXPECT is used because gtest's ASSERT macros
// need a function returning void; a text that fails to parse is therefore reported with its column
// and reason, and the answer is still compared afterwards.
bool Check(std::string_view text, const chart::PersonRecord& person) {
  Condition condition;
  ParseError error;
  EXPECT_TRUE(ParseCondition(text, condition, error))
      << text << ": column " << error.Column << ": " << error.Reason;
  return Holds(condition, person);
}

// In the precedence rows Bo tells the readings apart. "Moon in Gemini or Sun in Aries and Moon in
// Cancer" holds for him through its first operand, while the form with parentheses fails on his
// Moon in Gemini. Likewise "not Sun in Leo and Moon in Cancer" is false for Bo, but would be true
// if "not" took in the whole "and". Both records have exactly one planet in fire, the Sun, so "<
// 1", "<= 1" and "> 0" test the edges of the comparisons. The number 000000001 has nine digits,
// the most a count may have.
TEST(ConditionTest, EveryConstructAgainstHandCheckedRecords) {
  struct Case {
    const char* text;
    bool anna;
    bool bo;
  } cases[] = {
      {"Sun in Aries", true, false},
      {"sun IN ari", true, false},
      {"Sun in fire", true, true},
      {"Moon in water", true, false},
      {"Moon in air", false, true},
      {"Sun in cardinal", true, false},
      {"Sun in fixed", false, true},
      {"Moon in mutable", false, true},
      {"Sun in positive", true, true},
      {"Venus in negative", true, false},
      {"Sun in Tau, Leo", false, true},
      {"Mercury in Pisces", true, false},
      {"Mercury retrograde", true, false},
      {"Mercury direct", false, false},  // unknown for Bo: neither
      {"Sun direct", true, true},
      {"Mercury known", true, false},
      {"not Mercury known", false, true},
      {"not not Sun in Leo", false, true},
      {"Sun in Leo or Mars retrograde", true, true},
      {"Sun in Leo and Mars retrograde", false, false},
      // and before or: Moon in Gemini or (Sun in Aries and Moon in Cancer)
      {"Moon in Gemini or Sun in Aries and Moon in Cancer", true, true},
      {"(Moon in Gemini or Sun in Aries) and Moon in Cancer", true, false},
      // not before and
      {"not Sun in Leo and Moon in Cancer", true, false},
      {"not (Sun in Leo and Moon in Gemini)", true, false},
      {"count(all in water) >= 3", true, false},  // Anna: Moon, Mercury, Mars
      {"count(all in water) = 1", false, true},   // Bo: Pluto
      {"count(Sun..Mercury in water) = 2", true, false},
      {"count(Sun, Moon, Moon in fire, air) = 2", false, true},  // Moon counted once
      {"count(Mars in Sco) != 0", true, false},
      {"count(all in fire) < 1", false, false},
      {"count(all in fire) <= 1", true, true},
      {"count(all in fire) > 0", true, true},
      {"count(Sun..Poseido in earth) = 000000001", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Check(c.text, kAnna), c.anna) << c.text;
    EXPECT_EQ(Check(c.text, kBo), c.bo) << c.text;
  }
}

// Joining is checked through Holds and through the shape of the program. The second text is itself
// an "or", which must stay grouped when it is joined: Anna passes it by water (Cancer) and Bo by
// air (Gemini), and no Moon could pass if both operands went straight under the "and".
TEST(ConditionTest, AnEmptyConditionAndJoinedConditions) {
  Condition all;
  EXPECT_TRUE(Holds(all, kAnna));
  Condition fire, water, retro;
  ParseError error;
  ASSERT_TRUE(ParseCondition("Sun in fire", fire, error));
  ASSERT_TRUE(ParseCondition("Moon in water or Moon in air", water, error));
  ASSERT_TRUE(ParseCondition("Pluto retrograde", retro, error));
  // Starts empty, so the first join must leave just what "Sun in fire" says.
  Condition joined;
  AndInto(joined, fire);
  EXPECT_TRUE(Holds(joined, kBo));
  AndInto(joined, water);
  EXPECT_TRUE(Holds(joined, kAnna));
  EXPECT_TRUE(Holds(joined, kBo));
  AndInto(joined, retro);
  // Anna has no Pluto, and an unknown planet is not retrograde.
  EXPECT_FALSE(Holds(joined, kAnna));
  EXPECT_TRUE(Holds(joined, kBo));
  // Joining more conditions keeps one "and" at the top.
  EXPECT_EQ(joined.Program[0].What, Node::kAnd);
  // The top node's operands reach to the end of the program, so no joined condition is left
  // outside the "and".
  EXPECT_EQ(joined.Program[0].End, joined.Program.size());
  // Wrapping the earlier result in a new "and" at each join would put the older "and" here, and
  // nesting would grow with the number of joined texts.
  EXPECT_NE(joined.Program[1].What, Node::kAnd);
}

// Columns count bytes from 1. In "Sun in Ari & Leo" the "&" is byte 12, and in "Sun", which ends
// too early, the column is 3 + 1 = 4. Only the first error is told: "Marz in Ari & Leo" stops at
// column 1. In "=< 1" the "=" is taken as a whole operator, so the "<" at 21 stands where a number
// is due. After a range such as Sun..Mars only "in" may follow, so the comma at 16 is refused.
TEST(ConditionTest, ErrorsNameTheColumnOfTheFirstTokenNotTaken) {
  struct Case {
    std::string text;
    std::size_t column;
    std::string reason;
  } cases[] = {
      {"Marz in Ari & Leo", 1, "expected a planet, 'count', 'not' or '('; did you mean 'Mars'?"},
      {"Sun in Ari & Leo", 12, "expected 'and', 'or' or the end"},
      {"", 1, "expected a planet, 'count', 'not' or '('"},
      {"  \t", 4, "expected a planet, 'count', 'not' or '('"},
      {"Sun", 4, "expected 'in', 'retrograde', 'direct' or 'known'"},
      {"Sun1 in Ari", 4, "expected 'in', 'retrograde', 'direct' or 'known'"},
      {"Sun in", 7, "expected a sign, an element, a modality or a polarity"},
      {"Sun in Ari,", 12, "expected a sign, an element, a modality or a polarity"},
      {"Sun in Aries and", 17, "expected a planet, 'count', 'not' or '('"},
      {"(Sun in Leo", 12, "expected 'and', 'or' or ')'"},
      {"Sun in Leo)", 11, "expected 'and', 'or' or the end"},
      {"not", 4, "expected a planet, 'count', 'not' or '('"},
      {"count Sun", 7, "expected '('"},
      {"count(in water) = 1", 7, "expected a planet or 'all'"},
      {"count(Sun water) = 1", 11, "expected ',', '..' or 'in'"},
      {"count(Sun, Moon water) = 1", 17, "expected ',' or 'in'"},
      {"count(Sun,) = 1", 11, "expected a planet"},
      {"count(Mars..Sun in fire) = 1", 13,
       "expected a planet that comes after the first in the planets' order"},
      {"count(Sun..Mars, Pluto in fire) = 1", 16, "expected 'in'"},
      {"count(all in fire = 1", 19, "expected ',' or ')'"},
      {"count(all in fire) 1", 20, "expected '=', '!=', '<', '<=', '>' or '>='"},
      {"count(all in fire) =< 1", 21, "expected a number"},
      {"count(all in fire) ! 1", 20, "expected '=', '!=', '<', '<=', '>' or '>='"},
      {"count(all in fire) = 1234567890", 22, "expected a number of at most 9 digits"},
      {"count(all in fire) =", 21, "expected a number"},
      {"Sun in Ari . Leo", 12, "expected 'and', 'or' or the end"},
      {"Sun \xc3\xa9 in Ari", 5, "expected 'in', 'retrograde', 'direct' or 'known'"},
  };
  // Condition and error are made anew for each row, so nothing left by an earlier row can satisfy
  // a later one.
  for (const Case& c : cases) {
    Condition condition;
    ParseError error;
    EXPECT_FALSE(ParseCondition(c.text, condition, error)) << c.text;
    EXPECT_EQ(error.Column, c.column) << c.text;
    EXPECT_EQ(error.Reason, c.reason) << c.text;
  }
}

// A hint is only appended: the column and the first part of the reason stay as they are without
// it. The list hint keeps the writer's spelling and turns the "and" or "or" into a comma, as in
// 'mars in ari, Leo, fire', and quotes only the last planet's test, not what stands before it.
// "Mxxx" is three letters away from "Mars" and so gets no guess. "Mars..Sn" gets none either,
// since the range it would suggest is itself refused.
TEST(ConditionTest, AMisspeltNameOrAListOfSignsInWordsGetsAHint) {
  // These three are reasons without a hint; a row that uses one alone asserts that no hint is
  // given.
  const std::string condition = "expected a planet, 'count', 'not' or '('";
  const std::string item = "expected a sign, an element, a modality or a polarity";
  const std::string verb = "expected 'in', 'retrograde', 'direct' or 'known'";
  struct Case {
    std::string text;
    std::size_t column;
    std::string reason;
  } cases[] = {
      // A sign where a planet should follow "or" or "and": the list's form.
      {"Mars in Aries or Taurus", 18, condition + "; to list signs write 'Mars in Aries, Taurus'"},
      {"mars IN ari, Leo and fire", 22,
       condition + "; to list signs write 'mars in ari, Leo, fire'"},
      {"Sun known and Moon in water or air", 32,
       condition + "; to list signs write 'Moon in water, air'"},
      {"(Mars in Aries or Taurus)", 19,
       condition + "; to list signs write 'Mars in Aries, Taurus'"},
      // Not just after the set: no list to mend.
      {"Mars in Aries or not Taurus", 22, condition},
      {"Mars in Aries or (Taurus)", 19, condition},
      {"Mars retrograde or Taurus", 20, condition},
      {"count(all in fire) > 1 or water", 27, condition},
      // A name within two edits (one for three letters or fewer) of one.
      {"Mras in fire", 1, condition + "; did you mean 'Mars'?"},
      {"Jupyter in fire", 1, condition + "; did you mean 'Jupiter'?"},
      {"Proserpine known", 1, condition + "; did you mean 'Proserpina'?"},
      {"Sn in fire", 1, condition + "; did you mean 'Sun'?"},
      {"cuont(all in fire) > 1", 1, condition + "; did you mean 'count'?"},
      {"Sun in fire or Mon in air", 16, condition + "; did you mean 'Moon'?"},
      {"Sun in Aires", 8, item + "; did you mean 'Aries'?"},
      {"Sun in Capricon, Leo", 8, item + "; did you mean 'Capricorn'?"},
      {"Sun in fier", 8, item + "; did you mean 'fire'?"},
      {"Sun in Arr", 8, item + "; did you mean 'Ari'?"},
      {"Sun in cardnal", 8, item + "; did you mean 'cardinal'?"},
      {"Sun in Leo, negativ", 13, item + "; did you mean 'negative'?"},
      {"Mercury retrogade", 9, verb + "; did you mean 'retrograde'?"},
      {"Mars is fire", 6, verb + "; did you mean 'in'?"},
      {"count(al in fire) = 1", 7, "expected a planet or 'all'; did you mean 'all'?"},
      {"count(Sun, Mon in fire) = 1", 12, "expected a planet; did you mean 'Moon'?"},
      {"count(Sun..Plto in fire) = 1", 12, "expected a planet; did you mean 'Pluto'?"},
      {"count(Mars..Sn in fire) = 1", 13, "expected a planet"},  // Sun comes before Mars
      // Too far from every name, or a word of the language: no guess.
      {"Mxxx in fire", 1, condition},
      {"Venus in Ares", 10, item + "; did you mean 'Aries'?"},
      {"Venus in house", 15, "expected a house number, 1 to 12"},
      {"Venus in huose 2", 10, item + "; did you mean 'house'?"},
      {"Venus in angluar", 10, item + "; did you mean 'angular'?"},
      {"Sun in and", 8, item},
      {"Sun in fire or or", 16, condition},
      {"Sun retrograde in fire", 16, "expected 'and', 'or' or the end"},
      {"in fire", 1, condition},
  };
  for (const Case& c : cases) {
    Condition parsed;
    ParseError error;
    EXPECT_FALSE(ParseCondition(c.text, parsed, error)) << c.text;
    EXPECT_EQ(error.Column, c.column) << c.text;
    EXPECT_EQ(error.Reason, c.reason) << c.text;
  }
}

// Houses, sectors and the points of the details, against records whose
// details are set by hand: Anna with Mars in house 1 and sector 2, the Sun
// in house 10 and sector 11, the Node in Leo R, house 4, sector 29, the
// Ascendant in Libra (house 1); Bo with houses alone (Mars in house 12, the
// Sun in 3), no sectors and no Node.
TEST(ConditionTest, HousesSectorsAndThePointsOfTheDetails) {
  // House and Sector are indexed by point, as Planets is, so 4 is Mars and 0 the Sun. Entries left
  // at 0 mean no house or no sector.
  chart::ChartDetails anna{};
  anna.House[4] = 1;
  anna.Sector[4] = 2;
  anna.House[0] = 10;
  anna.Sector[0] = 11;
  // Angles has its own index, which starts at the Node: 0 is the Node, 1 the Ascendant. The values
  // run as in a planet's entry, sign first and the R mark last.
  anna.Angles[0] = {5, 3, 0, 1};
  anna.House[chart::kNode] = 4;
  anna.Sector[chart::kNode] = 29;
  // Sign 7 with zeros after it still counts as known. The Midheaven's entry stays all zero, so
  // "Midheaven known" is false.
  anna.Angles[1] = {7, 0, 0, 0};
  anna.House[chart::kAscendant] = 1;
  chart::ChartDetails bo{};
  bo.House[4] = 12;
  bo.House[0] = 3;
  struct Case {
    const char* text;
    bool anna;
    bool bo;
    bool bare;  // Anna's record without its details
  } cases[] = {
      {"Mars in house 1", true, false, false},
      {"Mars in houses 12, 1", true, true, false},
      {"Mars in house 10-12", false, true, false},
      {"Mars in house 2-12", false, true, false},
      {"Mars in angular", true, false, false},
      {"Mars in cadent, ANGULAR", true, true, false},
      {"Sun in succedent", false, false, false},
      {"Sun in HOUSE 3 or Sun in house 10", true, true, false},
      {"Mars in sector 1-3, 10-12", true, false, false},
      {"Mars in sectors 2", true, false, false},
      {"Mars in house 001, 0012", true, true, false},  // leading zeros as any digits
      {"Mars in key sectors", true, false, false},
      {"Sun in key sectors", true, false, false},
      {"not Mars in key sectors", false, true, true},  // no sector: in no set
      {"Node in Leo", true, false, false},
      {"Node retrograde", true, false, false},
      {"Node known", true, false, false},
      {"Node in house 4 and Node in sector 29", true, false, false},
      {"Ascendant in Libra and Ascendant direct", true, false, false},
      {"Midheaven known", false, false, false},
      {"Midheaven in sector 1-36", false, false, false},
      {"count(Sun, Mars in house 1, 10) = 2", true, false, false},
      {"count(Sun..Midheaven in angular) = 4", true, false, false},  // Sun, Mars, Node, Asc
      {"count(all in angular) = 2", true, false, false},             // the 19 alone
      {"count(Mars, Node in key sectors) = 1", true, false, false},
      {"count(Node..Midheaven in fire, air) >= 2", true, false, false},
      {"Sun in Aries", true, false, true},
  };
  // Each text is parsed once and the same condition is tested three times, which also shows that
  // Holds needs nothing but its arguments. In the count of 4, the Sun is in house 10, Mars in 1,
  // the Node in 4 and the Ascendant in 1; the Midheaven has no house and adds nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Condition condition;
    ParseError error;
    ASSERT_TRUE(ParseCondition(c.text, condition, error))
        << "column " << error.Column << ": " << error.Reason;
    EXPECT_EQ(Holds(condition, kAnna, &anna), c.anna);
    EXPECT_EQ(Holds(condition, kBo, &bo), c.bo);
    EXPECT_EQ(Holds(condition, kAnna), c.bare);
  }
  // The key sectors are --key-sectors' set: Mars's sector 2 is no plus zone
  // once the set is 4-36.
  Condition condition;
  ParseError error;
  // The set is given when parsing and Holds takes none, so a condition keeps the sectors it was
  // parsed with.
  ASSERT_TRUE(ParseCondition("Mars in key sectors", condition, error, chart::SectorRange(4, 36)));
  EXPECT_FALSE(Holds(condition, kAnna, &anna));
  // Parsing into the used condition replaces it: had the Mars test remained, this could not hold.
  // The Node's sector 29 lies in 4-36 but not in the default set.
  ASSERT_TRUE(ParseCondition("Node in key sectors", condition, error, chart::SectorRange(4, 36)));
  EXPECT_TRUE(Holds(condition, kAnna, &anna));
}

// An out-of-range number is told at its own column, even as the end of a range (24 in "1-3,
// 10-99999999999"), and quoted in full however long. A reversed range is told at its first number.
// Spaces may surround the dash, so "1 - - 2" fails only at the second one, column 20.
TEST(ConditionTest, BadHousesAndSectorsNameTheirColumn) {
  const struct {
    const char* text;
    std::size_t column;
    const char* reason;
  } cases[] = {
      {"Mars in house 13", 15, "house 13 is outside 1 to 12"},
      {"Mars in house 0", 15, "house 0 is outside 1 to 12"},
      {"Mars in sector 37", 16, "sector 37 is outside 1 to 36"},
      {"Mars in sector 1-3, 10-99999999999", 24, "sector 99999999999 is outside 1 to 36"},
      {"Mars in sector 12-10", 16, "the range 12-10 is reversed"},
      {"Mars in house 3-", 17, "expected a house number, 1 to 12"},
      {"Mars in house -3", 15, "expected a house number, 1 to 12"},
      {"Mars in sector 1,", 18, "expected a sector number, 1 to 36"},
      {"Mars in sector 1 - - 2", 20, "expected a sector number, 1 to 36"},
      {"Mars in house Aries", 15, "expected a house number, 1 to 12"},
      {"Mars in key", 12, "expected 'sectors'"},
      {"Mars in key houses", 13, "expected 'sectors'"},
      {"Mars in angular, 3", 18, "expected 'angular', 'succedent' or 'cadent'"},
      {"Mars in angular, fire", 18, "expected 'angular', 'succedent' or 'cadent'"},
      {"Mars in sector 1-3 and", 23, "expected a planet, 'count', 'not' or '('"},
      {"count(Sun, Node in house 1-2", 29, "expected ',' or ')'"},
      {"Sun in Leo - Mars in fire", 12, "expected 'and', 'or' or the end"},
  };
  for (const auto& c : cases) {
    Condition condition;
    ParseError error;
    EXPECT_FALSE(ParseCondition(c.text, condition, error)) << c.text;
    EXPECT_EQ(error.Column, c.column) << c.text;
    EXPECT_EQ(error.Reason, c.reason) << c.text;
  }
}

// The figures here follow from kMostNesting being 200: 200 times the four bytes of "not " puts the
// next word at column 801, and the 201st parenthesis is the first refused. A changed limit changes
// them all, and an odd one would also turn round the answer for Bo.
TEST(ConditionTest, NestingIsBoundedSoNoTextExhaustsTheStack) {
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "not ";
  Condition condition;
  ParseError error;
  // As deep as it may go, a misspelt "not" is no "not": it would nest deeper.
  EXPECT_FALSE(ParseCondition(deep + "nto Sun in Leo", condition, error));
  EXPECT_EQ(error.Column, 801u);
  EXPECT_EQ(error.Reason, "expected a planet, 'count', 'not' or '('");
  // Dropping one "not " leaves 199, so there is room for one more and the hint is given.
  EXPECT_FALSE(ParseCondition(deep.substr(4) + "nto Sun in Leo", condition, error));
  EXPECT_EQ(error.Reason, "expected a planet, 'count', 'not' or '('; did you mean 'not'?");
  deep += "Sun in Leo";
  EXPECT_TRUE(ParseCondition(deep, condition, error));
  EXPECT_TRUE(Holds(condition, kBo));  // an even number of nots

  std::string deeper;
  // Far more than the limit: the error must come at column 201, not after descending through all
  // of them.
  for (int i = 0; i < 100000; ++i) deeper += "(";
  EXPECT_FALSE(ParseCondition(deeper, condition, error));
  EXPECT_EQ(error.Column, 201u);
  EXPECT_EQ(error.Reason, "nesting deeper than 200 levels");
}

}  // namespace
}  // namespace skyl::where
