/*
 * Pins down how the text of a proportions file becomes shares, and with which line and reason a
 * malformed text is refused. One table pairs well-formed texts with shares worked out by hand,
 * another pairs malformed texts with the exact error. A shared check goes over the whole result,
 * including the planets a file leaves out. Further tests look at the rest kept beside each share,
 * at feeding the parser line by line, at the level column names and at parsing twice into the same
 * result.
 */
#include "count/given_proportions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skyl::count {
namespace {

using chart::Grouping;

// Planet indexes in the planets' table order.
constexpr int kSun = 0;
// These values index GivenProportions::Planets directly, so a change to the order of the planets'
// table has to be carried over here; a stale index would compare another planet's entry.
constexpr int kMoon = 1;
constexpr int kVenus = 3;
constexpr int kMars = 4;
constexpr int kSaturn = 6;
constexpr int kPoseido = 18;

// The expected result for one planet, compared with the entry at the same index in Planets.
struct Listed {
  // Has to lie below PlanetCount: the check walks the planets and looks for a match here, so an
  // index beyond them would be passed over in silence.
  int planet;
  // The length matters as well as the values: a 0 inside it expects a bit in ZeroLevels, while
  // levels past its end expect a share of 0 without a bit.
  std::vector<double> shares;  // one per level, worked out by hand
};

// One well-formed text with the whole result expected of it. The name goes into each failure
// message, because all cases run inside a single test.
struct GoodCase {
  const char* name;
  Grouping by;
  // A view, so the characters must outlive the case; string literals and kDecans do.
  std::string_view text;
  std::vector<Listed> listed;  // every other planet is not listed
};

// A share is 0 exactly where its weight was, and then its bit is set.
void ExpectProportions(const GoodCase& c, const GivenProportions& given) {
  // The level indexes of the shares have a meaning only together with the grouping, so the result
  // must carry the one asked for.
  EXPECT_EQ(given.By, c.by) << c.name;
  // Goes through all planets, not just the listed ones, so a share stored under the wrong planet
  // fails twice: where it is absent and where it should not be.
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const PlanetProportions& entry = given.Planets[p];
    // Stays null for a planet that the case does not list, and that null then settles the expected
    // Listed flag, shares and zero bits.
    const Listed* expected = nullptr;
    for (const Listed& l : c.listed) {
      if (l.planet == p) expected = &l;
    }
    // Full length, so that a planet not listed is compared with 0 at every level.
    const std::vector<double> none(kMostLevels, 0.0);
    const std::vector<double>& shares = expected != nullptr ? expected->shares : none;
    EXPECT_EQ(entry.Listed, expected != nullptr) << c.name << ": planet " << p;
    // The expected mask is built from the hand-worked shares, not from the entry, so that Share
    // and ZeroLevels are checked independently of each other.
    std::uint64_t zero = 0;
    for (int l = 0; l < kMostLevels; ++l) {
      // Levels past the grouping's own are expected to be 0 too: for polarity, with two shares
      // given, these are levels 2 to 35.
      const double share = l < static_cast<int>(shares.size()) ? shares[l] : 0.0;
      if (share == 0) {
        // Compared exactly, without tolerance: a tiny positive share in place of a 0 has to fail,
        // since 0 marks a level of weight 0. A weight of -0.0 passes, as -0.0 equals 0.0.
        EXPECT_EQ(entry.Share[l], 0.0) << c.name << ": planet " << p << " level " << l;
        // Sets a bit just for a real level of a listed planet. Shares {0, 1} give the mask 1; the
        // decan case, with its 0 at level 14, gives 1 << 14 = 16384. The shifted one is 64 bits
        // wide because levels run up to 35, past the width of a 32-bit integer.
        if (expected != nullptr && l < static_cast<int>(shares.size()))
          zero |= std::uint64_t{1} << l;
      } else {
        // Allows a few units in the last place, because the parser's division and the constant
        // written here may round differently, as with 8.5 / 100 against 0.085.
        EXPECT_DOUBLE_EQ(entry.Share[l], share) << c.name << ": planet " << p << " level " << l;
      }
    }
    EXPECT_EQ(entry.ZeroLevels, zero) << c.name << ": planet " << p;
  }
}

// A whole decan file for one planet: 34 weights of 1, a 0 for Leo 3 and a 2 for Pisces 3, so the
// sum is 36. Some rows vary the spelling on purpose, with an abbreviation, other case, a tab or
// two spaces before the decan's number. The last row must stay exactly 12 characters long with its
// line feed, since the table of errors cuts that many off to get a file without Pisces 3.
constexpr std::string_view kDecans =
    "planet,decan,proportion\n"
    "Sun,Aries 1,1\nSun,Aries 2,1\nSun,Aries 3,1\n"
    "Sun,Taurus 1,1\nSun,Taurus 2,1\nSun,Taurus 3,1\n"
    "Sun,Gemini 1,1\nSun,Gemini 2,1\nSun,Gemini 3,1\n"
    "Sun,Cancer 1,1\nSun,Cancer 2,1\nSun,Cancer 3,1\n"
    "Sun,Leo 1,1\nSun,Leo 2,1\nSun,Leo 3,0\n"
    "Sun,Virgo 1,1\nSun,Virgo 2,1\nSun,Virgo 3,1\n"
    "Sun,Libra 1,1\nSun,Libra 2,1\nSun,Libra 3,1\n"
    "Sun,Scorpio 1,1\nSun,Scorpio 2,1\nSun,Scorpio 3,1\n"
    "Sun,Sag 1,1\nSun,Sag 2,1\nSun,sagittarius\t3,1\n"
    "Sun,Capricorn 1,1\nSun,Capricorn 2,1\nSun,Capricorn 3,1\n"
    "Sun,Aquarius 1,1\nSun,Aquarius 2,1\nSun,AQUARIUS  3,1\n"
    "Sun,Pisces 1,1\nSun,Pisces 2,1\nSun,pis 3,2\n";

TEST(GivenProportionsTest, GoodFilesNormalisedByHand) {
  constexpr double k36 = 1.0 / 36;
  // Each expected share is weight / sum. The percentages add up to 100, so 8.75 becomes 0.0875;
  // the interleaved Moon has 2 + 2 + 2 + 4 = 10, so 0.2 and 0.4. Weights 1.5e308 and 0.5e308 would
  // add up to infinity in a double, yet must still give 0.75 and 0.25, so a plain sum of the raw
  // weights is not enough in the parser.
  const GoodCase cases[] = {
      {"percentages",
       Grouping::kSign,
       "planet,sign,proportion\n"
       "Sun,Aries,8.5\nSun,Taurus,8.5\nSun,Gemini,8.5\nSun,Cancer,8.75\nSun,Leo,8.75\n"
       "Sun,Virgo,8.5\nSun,Libra,8.25\nSun,Scorpio,8\nSun,Sagittarius,8\nSun,Capricorn,7.75\n"
       "Sun,Aquarius,8\nSun,Pisces,8.5\n",
       {{kSun,
         {0.085, 0.085, 0.085, 0.0875, 0.0875, 0.085, 0.0825, 0.08, 0.08, 0.0775, 0.08, 0.085}}}},
      // 365.25 days; times 4, 1461.
      {"days, two planets",
       Grouping::kElement,
       "planet,element,proportion\n"
       "Sun,Fire,91\nSun,Earth,92\nSun,Air,91\nSun,Water,91.25\n"
       "Moon,Fire,1\nMoon,Earth,1\nMoon,Air,1\nMoon,Water,1\n",
       {{kSun, {364.0 / 1461, 368.0 / 1461, 364.0 / 1461, 365.0 / 1461}},
        {kMoon, {0.25, 0.25, 0.25, 0.25}}}},
      // Weights 1 to 12 sum to 78.
      {"abbreviations and any case",
       Grouping::kSign,
       "PLANET,Sign,Proportion\n"
       "moon,ARI,1\nMOON,tau,2\nMoon,Gem,3\nmOON,can,4\nMoon,leo,5\nMoon,VIR,6\n"
       "Moon,Lib,7\nMoon,Sco,8\nMoon,Sag,9\nMoon,Cap,10\nMoon,Aqu,11\nMoon,Pis,12\n",
       {{kMoon,
         {1.0 / 78, 2.0 / 78, 3.0 / 78, 4.0 / 78, 5.0 / 78, 6.0 / 78, 7.0 / 78, 8.0 / 78, 9.0 / 78,
          10.0 / 78, 11.0 / 78, 12.0 / 78}}}},
      {"CRLF, and no line feed at the end",
       Grouping::kModality,
       "planet,modality,proportion\r\nMars,Cardinal,1\r\nMars,Fixed,2\r\nMars,Mutable,1",
       {{kMars, {0.25, 0.5, 0.25}}}},
      {"blanks, quotes, blank lines and a byte order mark",
       Grouping::kModality,
       "\xEF\xBB\xBF\n \t\n\"planet\",\"modality\",\"proportion\"\n"
       " Mars , Cardinal ,\t1e0\r\n\r\n\"Mars\" ,\"fixed\", \"2\"\n\"Mars\",MUTABLE,.1E+1 \n\n",
       {{kMars, {0.25, 0.5, 0.25}}}},
      {"one planet listed, the others not",
       Grouping::kPolarity,
       "planet,polarity,proportion\nSaturn,Positive,3\nSaturn,Negative,1\n",
       {{kSaturn, {0.75, 0.25}}}},
      {"weights of 0",
       Grouping::kPolarity,
       "planet,polarity,proportion\nVenus,Positive,0\nVenus,Negative,5\n"
       "Poseido,Positive,-0.0\nPoseido,Negative,2e0\n",
       {{kVenus, {0, 1}}, {kPoseido, {0, 1}}}},
      {"rows of two planets interleaved",
       Grouping::kElement,
       "planet,element,proportion\n"
       "Sun,Fire,1\nMoon,Fire,2\nSun,Earth,1\nMoon,Earth,2\n"
       "Moon,Air,2\nSun,Air,1\nMoon,Water,4\nSun,Water,1\n",
       {{kSun, {0.25, 0.25, 0.25, 0.25}}, {kMoon, {0.2, 0.2, 0.2, 0.4}}}},
      {"small numbers with exponents",
       Grouping::kPolarity,
       "planet,polarity,proportion\nSun,Positive,1e-3\nSun,Negative,3E-3\n",
       {{kSun, {0.25, 0.75}}}},
      // Their sum is past the largest double.
      {"weights near the largest double",
       Grouping::kPolarity,
       "planet,polarity,proportion\nSun,Positive,1.5e308\nSun,Negative,0.5e308\n",
       {{kSun, {0.75, 0.25}}}},
      // Leo 3 is level 14, Pisces 3 level 35; the weights sum to 36.
      {"decans",
       Grouping::kDecan,
       kDecans,
       {{kSun, {k36, k36, k36, k36, k36, k36, k36, k36, k36, k36, k36, k36,
                k36, k36, 0,   k36, k36, k36, k36, k36, k36, k36, k36, k36,
                k36, k36, k36, k36, k36, k36, k36, k36, k36, k36, k36, 2 * k36}}}},
  };
  for (const GoodCase& c : cases) {
    // Fresh for each case, so that nothing from the case before can make this one pass.
    GivenProportions given;
    GivenProportionsError error;
    // An ASSERT, which ends the test here: after a false return the contents of given are
    // unspecified and not worth comparing.
    ASSERT_TRUE(ParseGivenProportions(c.text, c.by, given, error))
        << c.name << ": line " << error.Line << ": " << error.Reason;
    ExpectProportions(c, given);
  }
}

// A share that rounds to 1 beside tiny ones keeps the rest of the levels
// apart, summed from the weights themselves: share and rest are the two
// halves of 1, whatever their sizes.
TEST(GivenProportionsTest, EachShareKeepsTheRestOfTheLevelsApart) {
  // The weight 1e-17 is far below half the spacing of doubles next to 1 (about 1.1e-16), so 1 +
  // 1e-17 rounds to 1.
  std::string text = "planet,polarity,proportion\nSun,Positive,1\nSun,Negative,1e-17\n";
  // An ordinary planet beside the extreme one: 3 / 4 and 1 / 4 are exact in binary, so its shares
  // and rests can be compared with EXPECT_EQ.
  text += "Moon,Positive,3\nMoon,Negative,1\n";
  GivenProportions given;
  GivenProportionsError error;
  ASSERT_TRUE(ParseGivenProportions(text, Grouping::kPolarity, given, error)) << error.Reason;
  const PlanetProportions& sun = given.Planets[kSun];
  EXPECT_EQ(sun.Share[0], 1.0);  // 1 / (1 + 1e-17), rounded
  // Computing the rest as 1 - Share[0] would give 0 here. Dividing by 1e-17 first makes the
  // tolerance relative; an absolute 1e-15 on the raw value would accept 0 as well.
  EXPECT_NEAR(sun.Rest[0] / 1e-17, 1, 1e-15);
  EXPECT_NEAR(sun.Share[1] / 1e-17, 1, 1e-15);
  EXPECT_EQ(sun.Rest[1], 1.0);
  const PlanetProportions& moon = given.Planets[kMoon];
  EXPECT_EQ(moon.Share[0], 0.75);
  EXPECT_EQ(moon.Rest[0], 0.25);
  EXPECT_EQ(moon.Share[1], 0.25);
  EXPECT_EQ(moon.Rest[1], 0.75);

  // Fed a line at a time, the parse stops at the first bad line.
  GivenProportionsParser parser(Grouping::kPolarity);
  EXPECT_TRUE(parser.Line("planet,polarity,proportion", error));
  // After this false return the parser may be given no more lines, so the test ends with its error
  // and does not call Finish.
  EXPECT_FALSE(parser.Line("Sol,Positive,1", error));
  EXPECT_EQ(error.Line, 2u);
  EXPECT_EQ(error.Reason, "unknown planet \"Sol\"");
}

// The table runs from header errors through the number of fields, quoting, unknown names and bad
// numbers to repeated rows, and ends with the checks made per planet once all rows are read.
TEST(GivenProportionsTest, EveryErrorWithItsLineAndReason) {
  struct Case {
    Grouping by;
    std::string_view text;
    std::size_t line;
    const char* reason;
  } cases[] = {
      {Grouping::kSign, "", 1, "empty file, expected the header \"planet,sign,proportion\""},
      {Grouping::kDecan, "\n \t\r\n\n", 1,
       "empty file, expected the header \"planet,decan,proportion\""},
      {Grouping::kSign, "planet,element,proportion\nSun,Fire,1\n", 1,
       "expected the header \"planet,sign,proportion\""},
      {Grouping::kDecan, "\n\nplanet,sign,proportion\n", 3,
       "expected the header \"planet,decan,proportion\""},
      {Grouping::kElement, "planet,element,proportion,note\n", 1,
       "expected the header \"planet,element,proportion\""},
      {Grouping::kSign, "Sun,Aries,1\n", 1, "expected the header \"planet,sign,proportion\""},
      {Grouping::kSign, "planet,sign,proportion", 1, "no rows after the header"},
      {Grouping::kSign, "\nplanet,sign,proportion\n\n", 2, "no rows after the header"},
      {Grouping::kSign, "planet,sign,proportion\r\nSun,Aries\r\n", 2, "expected 3 fields, found 2"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1,2\n", 2, "expected 3 fields, found 4"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1,\n", 2, "expected 3 fields, found 4"},
      {Grouping::kSign, "planet,sign,proportion\nSun;Aries;1\n", 2, "expected 3 fields, found 1"},
      {Grouping::kSign, "planet,sign,proportion\n\"Sun,Aries,1\n", 2, "unterminated quoted field"},
      {Grouping::kSign, "\"planet,sign,proportion\n", 1, "unterminated quoted field"},
      {Grouping::kSign, "planet,sign,proportion\n\"Sun\"s,Aries,1\n", 2,
       "text after a closing quote"},
      {Grouping::kSign, "planet,sign,proportion\nMarz,Aries,1\n", 2, "unknown planet \"Marz\""},
      {Grouping::kSign, "planet,sign,proportion\nMerc,Aries,1\n", 2, "unknown planet \"Merc\""},
      {Grouping::kSign, "planet,sign,proportion\n\" Sun\",Aries,1\n", 2, "unknown planet \" Sun\""},
      {Grouping::kSign, "planet,sign,proportion\nSun,Ariez,1\n", 2, "unknown sign \"Ariez\""},
      {Grouping::kSign, "planet,sign,proportion\nSun,Fire,1\n", 2, "unknown sign \"Fire\""},
      {Grouping::kElement, "planet,element,proportion\nSun,Ether,1\n", 2,
       "unknown element \"Ether\""},
      {Grouping::kModality, "planet,modality,proportion\nSun,Aries,1\n", 2,
       "unknown modality \"Aries\""},
      {Grouping::kPolarity, "planet,polarity,proportion\nSun,Yang,1\n", 2,
       "unknown polarity \"Yang\""},
      {Grouping::kDecan, "planet,decan,proportion\nSun,Aries 4,1\n", 2,
       "unknown decan \"Aries 4\""},
      {Grouping::kDecan, "planet,decan,proportion\nSun,Aries,1\n", 2, "unknown decan \"Aries\""},
      {Grouping::kDecan, "planet,decan,proportion\nSun,Aries1,1\n", 2, "unknown decan \"Aries1\""},
      {Grouping::kDecan, "planet,decan,proportion\nSun,Ariez 1,1\n", 2,
       "unknown decan \"Ariez 1\""},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,abc\n", 2,
       "proportion \"abc\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,\n", 2,
       "proportion \"\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,inf\n", 2,
       "proportion \"inf\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,nan\n", 2,
       "proportion \"nan\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1e\n", 2,
       "proportion \"1e\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,+1\n", 2,
       "proportion \"+1\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,0x10\n", 2,
       "proportion \"0x10\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1.2.3\n", 2,
       "proportion \"1.2.3\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,.\n", 2,
       "proportion \".\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1 000\n", 2,
       "proportion \"1 000\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,30%\n", 2,
       "proportion \"30%\" is not a number"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,-1\n", 2,
       "proportion \"-1\" is negative"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,-0.5e-2\n", 2,
       "proportion \"-0.5e-2\" is negative"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1e999\n", 2,
       "proportion \"1e999\" is out of range"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1e-400\n", 2,
       "proportion \"1e-400\" is out of range"},
      {Grouping::kSign, "planet,sign,proportion\nSun,Aries,1\nMoon,Aries,1\n\nsun,ari,3\n", 5,
       "Sun in Aries given twice (first on line 2)"},
      {Grouping::kDecan, "planet,decan,proportion\nMoon,Leo 3,1\nMoon,leo\t3,1\n", 3,
       "Moon in Leo 3 given twice (first on line 2)"},
      // Eleven signs: the missing one is named at the planet's last row.
      {Grouping::kSign,
       "planet,sign,proportion\n"
       "Sun,Aries,1\nSun,Taurus,1\nSun,Gemini,1\nSun,Cancer,1\nSun,Leo,1\nSun,Virgo,1\n"
       "Sun,Libra,1\nSun,Scorpio,1\nSun,Sagittarius,1\nSun,Capricorn,1\nSun,Aquarius,1\n\n",
       12, "no row for Sun in Pisces"},
      {Grouping::kElement, "planet,element,proportion\nSun,Fire,1\nSun,Air,1\nSun,Water,1\n", 4,
       "no row for Sun in Earth"},
      {Grouping::kDecan, kDecans.substr(0, kDecans.size() - 12), 36, "no row for Sun in Pisces 3"},
      // The planet whose rows end first is checked first, whatever its index:
      // Moon, then Mars, then Sun.
      {Grouping::kPolarity,
       "planet,polarity,proportion\nSun,Positive,0\nMoon,Positive,1\nMars,Positive,1\n"
       "Mars,Negative,1\nSun,Negative,0\n",
       3, "no row for Moon in Negative"},
      {Grouping::kPolarity,
       "planet,polarity,proportion\nSun,Positive,0\nMars,Positive,0\nMoon,Positive,1\n"
       "Mars,Negative,0\nMoon,Negative,1\nSun,Negative,0\n",
       5, "the proportions of Mars sum to 0"},
      // A row that is wrong is found before any planet is checked.
      {Grouping::kPolarity,
       "planet,polarity,proportion\nMoon,Positive,1\nSun,Positive,1\nSun,Negative,x\n", 4,
       "proportion \"x\" is not a number"},
      {Grouping::kPolarity, "planet,polarity,proportion\nSun,Positive,0\nSun,Negative,0.0\n", 3,
       "the proportions of Sun sum to 0"},
      {Grouping::kPolarity,
       "planet,polarity,proportion\nMars,Positive,1\nMars,Negative,0\n"
       "Venus,Negative,-0\nVenus,Positive,0e5\n",
       5, "the proportions of Venus sum to 0"},
      {Grouping::kPolarity, "planet,polarity,proportion\nSun,Positive,1e-310\nSun,Negative,1\n", 2,
       "proportion of Sun in Positive too small beside the others"},
      {Grouping::kPolarity, "planet,polarity,proportion\nSun,Positive,1e308\nSun,Negative,1e-10\n",
       3, "proportion of Sun in Negative too small beside the others"},
  };
  for (const Case& c : cases) {
    GivenProportions given;
    GivenProportionsError error;
    // An EXPECT, so one wrong case does not hide the ones after it; the text is printed because
    // these cases have no name.
    EXPECT_FALSE(ParseGivenProportions(c.text, c.by, given, error)) << c.text;
    EXPECT_EQ(error.Line, c.line) << c.text;
    // Compares the whole message, so any change of wording in the parser has to be made in the
    // table too.
    EXPECT_EQ(error.Reason, c.reason) << c.text;
  }
}

// The same words appear in the expected header and in the "unknown ..." messages of the error
// table, so renaming one affects both tests and the files that users write.
TEST(GivenProportionsTest, LevelColumnNames) {
  EXPECT_EQ(LevelColumnName(Grouping::kSign), "sign");
  EXPECT_EQ(LevelColumnName(Grouping::kElement), "element");
  EXPECT_EQ(LevelColumnName(Grouping::kModality), "modality");
  EXPECT_EQ(LevelColumnName(Grouping::kPolarity), "polarity");
  EXPECT_EQ(LevelColumnName(Grouping::kDecan), "decan");
}

// A parse starts from nothing: what an earlier file listed does not stay.
TEST(GivenProportionsTest, ParseReplacesEarlierResult) {
  // Shared by both parses on purpose, unlike in the tables above, where each case gets its own.
  GivenProportions given;
  GivenProportionsError error;
  // Leaves traces to look for: Sun is listed, its Share[0] is 1, and bit 1 of ZeroLevels is set,
  // so the mask is 2.
  ASSERT_TRUE(ParseGivenProportions("planet,polarity,proportion\nSun,Positive,1\nSun,Negative,0\n",
                                    Grouping::kPolarity, given, error));
  // Changes the grouping and lists another planet, so a parser that wrote just the planets it read
  // would leave the entry of Sun as it was.
  ASSERT_TRUE(ParseGivenProportions(
      "planet,element,proportion\nMoon,Fire,1\nMoon,Earth,1\nMoon,Air,1\nMoon,Water,1\n",
      Grouping::kElement, given, error));
  EXPECT_EQ(given.By, Grouping::kElement);
  EXPECT_FALSE(given.Planets[kSun].Listed);
  // Would still be 1 if the first parse showed through, and the mask below would still be 2.
  EXPECT_EQ(given.Planets[kSun].Share[0], 0.0);
  EXPECT_EQ(given.Planets[kSun].ZeroLevels, 0u);
  EXPECT_TRUE(given.Planets[kMoon].Listed);
}

}  // namespace
}  // namespace skyl::count
