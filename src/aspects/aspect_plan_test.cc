/*
 * Checks how the text of the aspects command's options becomes a plan, and how longitudes,
 * separations and orbs are reckoned from it. Plans mostly come from ParseAspectPlan, through Parse
 * where success is expected and directly where an error message is. The table test instead fills
 * Pairs and Aspects by hand and calls PreparePlan itself. Angles and orbs are compared as integers
 * of 1e-9 degree and separations as whole arc minutes, so a boundary case is off by exactly one
 * unit or one minute. Messages are compared in full, so rewording one in the parser means changing
 * it here too.
 */
#include "aspects/aspect_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyl::aspects {
namespace {

// Halves and tenths of this are whole, so they are exact as written below. A sixtieth is not: kDeg
// / 60 is cut to 16,666,666, which the orb cases for a single arc minute rely on.
constexpr std::int64_t kDeg = kDegreeUnits;

// EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one. After a failed parse the plan is still handed back, so callers that
// index into its lists assert the size first.
AspectPlan Parse(const AspectArguments& arguments) {
  AspectPlan plan;
  const std::string problem = ParseAspectPlan(arguments, plan);
  EXPECT_EQ(problem, "");
  return plan;
}

// Keeps the order of plan.Pairs, so a position in the result is also an index into Pairs; the
// check of PlanetPairs depends on that.
std::vector<std::string> PairNames(const AspectPlan& plan) {
  std::vector<std::string> names;
  for (const PointPair& pair : plan.Pairs) names.push_back(PairName(pair));
  return names;
}

TEST(AspectPlanTest, DefaultsAreAllPairsAndTheFiveNamedAspects) {
  // The 231 pairs of the 22 points: the planets', then those of the Node,
  // the Ascendant and the Midheaven after each planet's.
  const AspectPlan plan = Parse({});
  // 22 points give 22 * 21 / 2 = 231 pairs. The assertion ends the test on a wrong size, before
  // names[230] could read past the end.
  ASSERT_EQ(plan.Pairs.size(), 231u);
  EXPECT_TRUE(plan.All);
  const std::vector<std::string> names = PairNames(plan);
  EXPECT_EQ(names[0], "Sun-Moon");
  EXPECT_EQ(names[1], "Sun-Mercury");
  // The Sun is point 0, so names[k] pairs it with point k + 1 up to names[20], point 21. The
  // Moon's pairs then start at 21.
  EXPECT_EQ(names[17], "Sun-Poseido");
  EXPECT_EQ(names[18], "Sun-Node");
  EXPECT_EQ(names[20], "Sun-Midheaven");
  EXPECT_EQ(names[21], "Moon-Mercury");
  EXPECT_EQ(names[229], "Node-Midheaven");
  EXPECT_EQ(names[230], "Ascendant-Midheaven");
  const std::vector<Aspect> expected = {{"conjunction", 0, 8 * kDeg},
                                        {"sextile", 60 * kDeg, 5 * kDeg},
                                        {"square", 90 * kDeg, 7 * kDeg},
                                        {"trine", 120 * kDeg, 7 * kDeg},
                                        {"opposition", 180 * kDeg, 8 * kDeg}};
  EXPECT_EQ(plan.Aspects, expected);
  // One bit for each of the 22 points, bits 0 to 21 all set.
  EXPECT_EQ(plan.Points, (1u << 22) - 1);
  // The planets' own pairs, which a record without details counts in alone.
  ASSERT_EQ(plan.PlanetPairs.size(), 171u);
  // PlanetPairs holds indices into Pairs, not pairs. The 19 planets make 19 * 18 / 2 = 171 of
  // them. The Sun has 18, entries 0 to 17, so entry 18 is the Moon's first, which stands at index
  // 21 in Pairs because the Sun's three pairs with the Node, Ascendant and Midheaven come between.
  EXPECT_EQ(names[plan.PlanetPairs[18]], "Moon-Mercury");
  EXPECT_EQ(names[plan.PlanetPairs[170]], "Proserpina-Poseido");
  // "all" in any case is the default.
  EXPECT_EQ(Parse({.Pairs = "ALL"}).Pairs, plan.Pairs);
  // Pairs given by name are no such list, whatever they name.
  const AspectPlan named = Parse({.Pairs = "node-Ascendant,Ascendant-Sun"});
  EXPECT_FALSE(named.All);
  // Sorting works on two levels: the lower point goes first within a pair, and the pairs then
  // follow their first point. So Midheaven-Sun is turned round and moves ahead of the Node's pair,
  // though given last.
  EXPECT_EQ(PairNames(Parse({.Pairs = "node-ascendant,Midheaven-Sun"})),
            (std::vector<std::string>{"Sun-Midheaven", "Node-Ascendant"}));
}

TEST(AspectPlanTest, PairsAreTakenInAnyOrderAndCaseAndKeptInThePointsOrder) {
  const AspectPlan plan = Parse({.Pairs = "saturn-MARS,Moon-Sun,sun-poseido"});
  EXPECT_EQ(PairNames(plan), (std::vector<std::string>{"Sun-Moon", "Sun-Poseido", "Mars-Saturn"}));
  // The Sun is in two of the pairs but sets a single bit: three pairs, five points.
  EXPECT_EQ(plan.Points, (1u << 0) | (1u << 1) | (1u << 4) | (1u << 6) | (1u << 18));
}

TEST(AspectPlanTest, AspectsKeepTheOrderAskedNamesAndNumbersAsWritten) {
  // An abbreviation is replaced by the full name, while a number keeps its spelling: 45.50 stays
  // "45.50" although its value is 45.5 degrees. The last item is the smallest angle above zero
  // that can be written, one unit. Numbers get the orb of kNumberOrb, 2 degrees.
  const AspectPlan plan = Parse({.Aspects = "SQ,45.50,Conj,opp,135,0.000000001"});
  const std::vector<Aspect> expected = {
      {"square", 90 * kDeg, 7 * kDeg}, {"45.50", 45 * kDeg + kDeg / 2, 2 * kDeg},
      {"conjunction", 0, 8 * kDeg},    {"opposition", 180 * kDeg, 8 * kDeg},
      {"135", 135 * kDeg, 2 * kDeg},   {"0.000000001", 1, 2 * kDeg},
  };
  EXPECT_EQ(plan.Aspects, expected);
  const AspectPlan named = Parse({.Aspects = "Sextile,TRINE"});
  ASSERT_EQ(named.Aspects.size(), 2u);
  EXPECT_EQ(named.Aspects[0].Name, "sextile");
  EXPECT_EQ(named.Aspects[1].Name, "trine");
}

TEST(AspectPlanTest, OrbSetsEveryOrbAndOrbsTheNamedOnesOverIt) {
  AspectArguments arguments;
  arguments.Aspects = "conj,sq,100.25,trine";
  arguments.Orb = "3";
  // Orbs find their aspect by angle, not by spelling: Square reaches the aspect asked for as sq,
  // and 100.250 the one written 100.25. The option may be repeated, and one value may hold several
  // entries. An orb of 0 is valid and leaves only the exact angle.
  arguments.Orbs = {"Square=1.5,100.250=0", "tri=7.123456789"};
  const AspectPlan plan = Parse(arguments);
  ASSERT_EQ(plan.Aspects.size(), 4u);
  EXPECT_EQ(plan.Aspects[0].Orb, 3 * kDeg);
  EXPECT_EQ(plan.Aspects[1].Orb, kDeg + kDeg / 2);
  EXPECT_EQ(plan.Aspects[2].Orb, 0);
  EXPECT_EQ(plan.Aspects[3].Orb, 7'123'456'789);
  // --orbs alone keeps the defaults of the others.
  arguments.Orb.reset();
  // Aspects is still set from above, so the expected orbs are 8 for the conjunction, 1 for the
  // square by --orbs, and 2 for 100.25 as a number.
  arguments.Orbs = {"sq=1"};
  const AspectPlan defaults = Parse(arguments);
  EXPECT_EQ(defaults.Aspects[0].Orb, 8 * kDeg);
  EXPECT_EQ(defaults.Aspects[1].Orb, 1 * kDeg);
  EXPECT_EQ(defaults.Aspects[2].Orb, 2 * kDeg);
}

// The quoted argument is the single list item at fault, not the whole option: "sq,12.x" reports
// 12.x. An empty item, as after a trailing comma, is an error and not skipped. Repeats are found
// by value, so 90.0 collides with square and CONJ with 0. The text after the colon uses the plan's
// own names, so moon-sun is quoted as typed but reported as the pair Sun-Moon.
TEST(AspectPlanTest, UsageErrorsSayWhatIsWrong) {
  struct Case {
    AspectArguments Arguments;
    const char* Message;
  } cases[] = {
      {{.Pairs = "Sun"}, "invalid argument 'Sun' for '--pairs': expected POINT-POINT"},
      {{.Pairs = "Sun-Moon-Mars"},
       "invalid argument 'Sun-Moon-Mars' for '--pairs': expected POINT-POINT"},
      {{.Pairs = "Sun-Moon,"}, "invalid argument '' for '--pairs': expected POINT-POINT"},
      {{.Pairs = ""}, "invalid argument '' for '--pairs': expected POINT-POINT"},
      {{.Pairs = "Sun-Moon,all"}, "invalid argument 'all' for '--pairs': expected POINT-POINT"},
      {{.Pairs = "Sun-Marz"}, "invalid argument 'Sun-Marz' for '--pairs': unknown point 'Marz'"},
      {{.Pairs = "-Sun"}, "invalid argument '-Sun' for '--pairs': unknown point ''"},
      {{.Pairs = "Sun -Moon"}, "invalid argument 'Sun -Moon' for '--pairs': unknown point 'Sun '"},
      {{.Pairs = "Moon-moon"},
       "invalid argument 'Moon-moon' for '--pairs': a point paired with itself"},
      {{.Pairs = "Sun-Moon,Mars-Venus,moon-sun"},
       "invalid argument 'moon-sun' for '--pairs': the pair Sun-Moon is given twice"},
      {{.Aspects = "sqr"},
       "invalid argument 'sqr' for '--aspects': not an aspect (conjunction, sextile, square, "
       "trine, opposition, conj, sext, sq, tri, opp, or degrees from 0 to 180)"},
      {{.Aspects = ""},
       "invalid argument '' for '--aspects': not an aspect (conjunction, sextile, square, "
       "trine, opposition, conj, sext, sq, tri, opp, or degrees from 0 to 180)"},
      {{.Aspects = "sq,12.x"},
       "invalid argument '12.x' for '--aspects': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Aspects = "45.1234567891"},
       "invalid argument '45.1234567891' for '--aspects': not a number of degrees (digits, and "
       "at most 9 decimals after a point)"},
      {{.Aspects = "45."},
       "invalid argument '45.' for '--aspects': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Aspects = ".5"},
       "invalid argument '.5' for '--aspects': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Aspects = "+45"},
       "invalid argument '+45' for '--aspects': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Aspects = "1234567890"},
       "invalid argument '1234567890' for '--aspects': not a number of degrees (digits, and at "
       "most 9 decimals after a point)"},
      {{.Aspects = "180.000000001"},
       "invalid argument '180.000000001' for '--aspects': angle outside 0 to 180 degrees"},
      {{.Aspects = "-10"},
       "invalid argument '-10' for '--aspects': angle outside 0 to 180 degrees"},
      {{.Aspects = "square,trine,90.0"},
       "invalid argument '90.0' for '--aspects': the aspect of 90 degrees is given twice"},
      {{.Aspects = "0,CONJ"},
       "invalid argument 'CONJ' for '--aspects': the aspect of 0 degrees is given twice"},
      {{.Orb = "-0.5"}, "invalid argument '-0.5' for '--orb': negative orb"},
      {{.Orb = "7,5"},
       "invalid argument '7,5' for '--orb': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Orbs = {"sq"}}, "invalid argument 'sq' for '--orbs': expected NAME=DEGREES"},
      {{.Orbs = {"sq=1,"}}, "invalid argument '' for '--orbs': expected NAME=DEGREES"},
      {{.Orbs = {"sqr=1"}},
       "invalid argument 'sqr=1' for '--orbs': not an aspect (conjunction, sextile, square, "
       "trine, opposition, conj, sext, sq, tri, opp, or degrees from 0 to 180)"},
      {{.Orbs = {"200=1"}},
       "invalid argument '200=1' for '--orbs': angle outside 0 to 180 degrees"},
      {{.Orbs = {"sq=x"}},
       "invalid argument 'sq=x' for '--orbs': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Orbs = {"sq="}},
       "invalid argument 'sq=' for '--orbs': not a number of degrees (digits, and at most 9 "
       "decimals after a point)"},
      {{.Orbs = {"sq=-1"}}, "invalid argument 'sq=-1' for '--orbs': negative orb"},
      {{.Aspects = "conj,sq", .Orbs = {"sext=3"}},
       "invalid argument 'sext=3' for '--orbs': an orb for an aspect not asked for"},
      {{.Aspects = "45", .Orbs = {"45.5=1"}},
       "invalid argument '45.5=1' for '--orbs': an orb for an aspect not asked for"},
      {{.Orbs = {"sq=1,square=2"}},
       "invalid argument 'square=2' for '--orbs': a second orb for square"},
      {{.Aspects = "45", .Orbs = {"45=1", "45.0=2"}},
       "invalid argument '45.0=2' for '--orbs': a second orb for 45"},
  };
  // A new plan for each case keeps anything a failed parse left behind out of the next one. EXPECT
  // lets the loop go on, so one run shows every row that fails.
  for (const Case& c : cases) {
    AspectPlan plan;
    EXPECT_EQ(ParseAspectPlan(c.Arguments, plan), c.Message);
  }
}

TEST(AspectPlanTest, AnErrorIsTheFirstOptionsInTheOrderPairsAspectsOrbOrbs) {
  AspectPlan plan;
  // All four options are bad here, yet only the first in the order is reported. The next two calls
  // drop the leading options in turn; a missing one takes its default and raises no error.
  EXPECT_EQ(ParseAspectPlan({.Pairs = "x", .Aspects = "y", .Orb = "z", .Orbs = {"w"}}, plan),
            "invalid argument 'x' for '--pairs': expected POINT-POINT");
  EXPECT_EQ(ParseAspectPlan({.Aspects = "sq,y", .Orb = "z", .Orbs = {"w"}}, plan),
            "invalid argument 'y' for '--aspects': not an aspect (conjunction, sextile, square, "
            "trine, opposition, conj, sext, sq, tri, opp, or degrees from 0 to 180)");
  EXPECT_EQ(ParseAspectPlan({.Orb = "-1", .Orbs = {"w"}}, plan),
            "invalid argument '-1' for '--orb': negative orb");
}

// Zeros at the end of the decimals are dropped and those just after the point kept: 120,000,000
// units print as .12, but 10,000,000 as .01. A whole number has no point, and a negative value
// carries its sign in front.
TEST(AspectPlanTest, DegreesTextIsTheShortestExactDecimal) {
  const struct {
    std::int64_t Units;
    const char* Text;
  } cases[] = {
      {0, "0"},
      {8 * kDeg, "8"},
      {7 * kDeg + kDeg / 2, "7.5"},
      {1, "0.000000001"},
      {180 * kDeg, "180"},
      {45 * kDeg + 120'000'000, "45.12"},
      {-(2 * kDeg + 10'000'000), "-2.01"},
  };
  for (const auto& c : cases) EXPECT_EQ(DegreesText(c.Units), c.Text) << c.Units;
}

// Entries are sign code, degree and minute, then a fourth member that Longitude does not read. {7,
// 15, 30, 1} gives 6 * 1800 + 15 * 60 + 30 = 11730. The negative rows need the circle added back,
// since % in C++ keeps the sign of the dividend. The row of largest 32-bit values needs the 64-bit
// sum: 3600 + 61 * 2147483647 = 130996506067, which leaves 1267 modulo 21600.
TEST(AspectPlanTest, LongitudeIsSignDegreeAndMinuteReducedOntoTheCircle) {
  const struct {
    chart::PlanetEntry Entry;
    int Minutes;
  } cases[] = {
      {{1, 0, 0, 0}, 0},
      {{1, 0, 1, 0}, 1},
      {{2, 0, 0, 0}, 1800},
      {{7, 15, 30, 1}, 6 * 1800 + 15 * 60 + 30},
      {{12, 29, 59, 0}, 21599},
      // A damaged datafile's degree or minute out of its range counts on.
      {{1, 30, 0, 0}, 1800},
      {{12, 30, 0, 0}, 0},
      {{12, 29, 60, 0}, 0},
      {{12, 99, 99, 0}, 11 * 1800 + 99 * 60 + 99 - 21600},
      {{1, -1, 0, 0}, 21600 - 60},
      {{1, 0, -9, 0}, 21600 - 9},
      {{3, 2147483647, 2147483647, 0}, 1267},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Longitude(c.Entry), c.Minutes)
        << c.Entry.SignCode << " " << c.Entry.Degree << " " << c.Entry.Minute;
  }
}

// Half a circle is the turning point: 10800 is kept, and 10801 becomes 10799. For 21000 and 600
// the difference is 20400, so the arc across 0 is 21600 - 20400 = 1200. Some pairs are given both
// ways round because the order must not matter.
TEST(AspectPlanTest, SeparationIsTheShorterArcAcrossAries0) {
  const struct {
    int A, B, Separation;
  } cases[] = {
      {0, 0, 0},          {0, 21599, 1},     {21599, 0, 1},
      {0, 10800, 10800},  {10800, 0, 10800}, {100, 10900, 10800},
      {21000, 600, 1200}, {5000, 5400, 400}, {0, 10801, 10799},
  };
  for (const auto& c : cases) EXPECT_EQ(Separation(c.A, c.B), c.Separation) << c.A << " " << c.B;
}

// An arc minute is no whole number of units, so dividing would lose the exactness; scaling by 60
// keeps it. At 2701 minutes from 45 degrees the scaled difference is 1,000,000,000. An orb of
// 16,666,665 units scales to 999,999,900 and fails, and one of 16,666,667 to 1,000,000,020 and
// holds. The last row is the largest orb that can be written, nearly 10^18, which would itself
// overflow 64 bits if multiplied by 60.
TEST(AspectPlanTest, AnOrbHoldsToItsEdgeAndNotAMinuteBeyond) {
  const struct {
    int Separation;
    std::int64_t Angle, Orb;
    bool Holds;
  } cases[] = {
      {97 * 60, 90 * kDeg, 7 * kDeg, true},
      {97 * 60 + 1, 90 * kDeg, 7 * kDeg, false},
      {83 * 60, 90 * kDeg, 7 * kDeg, true},
      {83 * 60 - 1, 90 * kDeg, 7 * kDeg, false},
      // 7.5 degrees are 450 minutes.
      {5400 + 450, 90 * kDeg, 7 * kDeg + kDeg / 2, true},
      {5400 + 451, 90 * kDeg, 7 * kDeg + kDeg / 2, false},
      {5400 - 450, 90 * kDeg, 7 * kDeg + kDeg / 2, true},
      {5400 - 451, 90 * kDeg, 7 * kDeg + kDeg / 2, false},
      // Tenths that binary fractions cannot hold: 0.1, 0.3, 0.7 degrees are
      // 6, 18 and 42 minutes exactly.
      {6, 0, kDeg / 10, true},
      {7, 0, kDeg / 10, false},
      {18, 0, 3 * kDeg / 10, true},
      {19, 0, 3 * kDeg / 10, false},
      {10800 - 42, 180 * kDeg, 7 * kDeg / 10, true},
      {10800 - 43, 180 * kDeg, 7 * kDeg / 10, false},
      // A billionth of a degree decides.
      {2700, 45 * kDeg, 0, true},
      {2700, 45 * kDeg + 1, 0, false},
      {2700, 45 * kDeg + 1, 1, true},
      {2701, 45 * kDeg, kDeg / 60 - 1, false},
      {2701, 45 * kDeg, kDeg / 60 + 1, true},
      {10800, 180 * kDeg, 0, true},
      {0, 180 * kDeg, 180 * kDeg, true},
      {0, 180 * kDeg, 180 * kDeg - 1, false},
      // An orb far beyond a circle holds everywhere, without overflow.
      {0, 180 * kDeg, 999'999'999 * kDeg + 999'999'999, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Holds(c.Separation, c.Angle, c.Orb), c.Holds)
        << c.Separation << " " << c.Angle << " " << c.Orb;
  }
}

TEST(AspectPlanTest, HitsGiveEachSeparationItsAspectsInTheOrderAsked) {
  AspectPlan plan;
  plan.Pairs = {{0, 1}};
  // 10 +-5 overlaps 0 +-8 from 5 to 8 degrees.
  plan.Aspects = {{"conjunction", 0, 8 * kDeg}, {"10", 10 * kDeg, 5 * kDeg}};
  // A plan built by hand has empty tables until this call.
  PreparePlan(plan);
  // Separations 0 to 10800 are 10801 entries. MoreBegin has one more, so that MoreBegin[s + 1] can
  // be read at s = 10800.
  ASSERT_EQ(plan.Hits.size(), 10801u);
  ASSERT_EQ(plan.MoreBegin.size(), 10802u);
  const auto first = [&](int s) { return plan.Hits[static_cast<std::size_t>(s)] & kSlotMask; };
  // Collects the further aspects at a separation and also checks that the kMoreHits flag is set
  // exactly when that list is not empty, so each call below tests both.
  const auto more = [&](int s) {
    std::vector<std::uint32_t> list;
    for (auto k = plan.MoreBegin[static_cast<std::size_t>(s)];
         k < plan.MoreBegin[static_cast<std::size_t>(s) + 1]; ++k) {
      list.push_back(plan.More[k]);
    }
    EXPECT_EQ((plan.Hits[static_cast<std::size_t>(s)] & kMoreHits) != 0, !list.empty()) << s;
    return list;
  };
  EXPECT_EQ(first(0), 0u);
  EXPECT_EQ(more(0), std::vector<std::uint32_t>{});
  // In minutes the conjunction holds from 0 to 480 and the other aspect from 300 to 900, ends
  // included. The probes sit on both sides of 300, 480 and 900. In the overlap the conjunction
  // takes the first slot because it was asked for first, not because it is nearer.
  EXPECT_EQ(first(299), 0u);
  EXPECT_EQ(more(299), std::vector<std::uint32_t>{});
  EXPECT_EQ(first(300), 0u);
  EXPECT_EQ(more(300), std::vector<std::uint32_t>{1});
  EXPECT_EQ(first(480), 0u);
  EXPECT_EQ(more(480), std::vector<std::uint32_t>{1});
  EXPECT_EQ(first(481), 1u);
  EXPECT_EQ(more(481), std::vector<std::uint32_t>{});
  EXPECT_EQ(first(900), 1u);
  EXPECT_EQ(first(901), 2u);  // none: the slot after the aspects
  EXPECT_EQ(first(10800), 2u);
  // Both ends of the overlap count: 480 - 300 + 1 = 181, one entry in More for each such
  // separation.
  EXPECT_EQ(plan.More.size(), 181u);  // 300 to 480
}

}  // namespace
}  // namespace skyl::aspects
