#include "count/statistics.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "count/given_proportions.h"
#include "count/simulation.h"
#include "work/work_queue.h"

namespace skyl::count {
namespace {

// The fixture of statistics_reference.py: the same formulas.
std::uint64_t GroupCount(int p, int s) {
  if (p == 1) return 0;                      // no known position
  if (p == 4) return s == 2 ? 5 : 0;         // one sign only
  if (p == 5 && s == 9) return 0;            // a sign empty in both groups
  if (p == 7) return s == 0 ? 400 : 20 + s;  // far from any baseline
  return static_cast<std::uint64_t>((p * 5 + s * s * 3 + 7) % 17);
}

std::uint64_t ControlCount(int p, int s) {
  if (p == 3) return 0;  // no known position in the control
  if (p == 4) return s == 2 ? 9 : 0;
  if (p == 5 && (s == 4 || s == 9)) return 0;
  return static_cast<std::uint64_t>((p * 3 + s * 7 + 11) % 13 + 2 * (s % 3));
}

Counts MakeCounts(std::uint64_t (*count)(int, int)) {
  Counts counts{};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      counts.Observed[p][s] = count(p, s);
      counts.Known[p] += count(p, s);
    }
  }
  return counts;
}

struct PlanetExpectation {
  int Planet;
  double Chi2;
  int Df;
  double P;
  double PHolm;
  bool Low;
};

struct CellExpectation {
  int Planet;
  int Sign;
  double Ratio;
  double Z;
  double P;
  double PBonferroni;
};

// Literal values printed by src/count/statistics_reference.py (SciPy 1.10
// chisquare, chi2_contingency with correction=False and norm.sf; statsmodels
// 0.13 multipletests with method="holm"); never computed by the code here.

// Uniform: m = 216 cells, 18 planets tested
constexpr PlanetExpectation kUniformPlanets[] = {
    {0, 44.88764044943821, 11, 5.0779699281201394e-06, 7.109157899368195e-05, false},
    {2, 24.93333333333333, 11, 0.009323730723577525, 0.04742352803648024, false},
    {3, 30.482758620689662, 11, 0.0013301568597050512, 0.009311098017935358, false},
    {4, 54.99999999999998, 11, 7.7498921433785e-08, 1.317481664374345e-06, true},
    {5, 34.300000000000004, 11, 0.00032301025025876286, 0.0029070922523288657, false},
    {6, 25.422018348623848, 11, 0.007903921339413374, 0.04742352803648024, false},
    {7, 2244.833819241983, 11, 0.0, 0.0, false},
    {8, 41.15789473684211, 11, 2.2638174453302352e-05, 0.00024901991898632585, false},
    {9, 22.0, 11, 0.024373243747581683, 0.054758989722040394, false},
    {10, 44.1276595744681, 11, 6.902543636241072e-06, 8.283052363489287e-05, false},
    {11, 52.9767441860465, 11, 1.8128057639612318e-07, 2.900489222337971e-06, false},
    {12, 24.873684210526314, 11, 0.009512761549231917, 0.04742352803648024, false},
    {13, 22.900826446281, 11, 0.018252996574013466, 0.054758989722040394, false},
    {14, 35.35398230088496, 11, 0.0002165877371864772, 0.0021658773718647717, false},
    {15, 33.281690140845065, 11, 0.0004736060430185424, 0.003788848344148339, false},
    {16, 19.684210526315795, 11, 0.04986419346362862, 0.054758989722040394, false},
    {17, 44.88764044943821, 11, 5.0779699281201394e-06, 7.109157899368195e-05, false},
    {18, 48.87500000000002, 11, 9.961516544321044e-07, 1.4942274816481566e-05, false},
};
constexpr CellExpectation kUniformCells[] = {
    {0, 0, 0.9438202247191011, -0.15980069302514804, 0.8730380781427081, 1.0},
    {0, 5, 1.8876404494382022, 2.524850949797343, 0.011574736934450719, 1.0},
    {2, 11, 0.8, -0.5720775535473553, 0.5672694352671082, 1.0},
    {4, 2, 12.0, 7.416198487095663, 1.2052982584446398e-13, 2.603444238240422e-11},
    {5, 4, 1.7999999999999998, 2.1574395598823752, 0.030971431650846138, 1.0},
    {5, 9, 0.0, -2.6967994498529686, 0.007000941989448627, 1.0},
    {7, 0, 6.997084548104956, 47.359366771434495, 0.0, 0.0},
    {7, 6, 0.4548104956268222, -4.305396979221317, 1.6668654940846602e-05, 0.003600429467222866},
    {18, 3, 0.9375, -0.15075567228888168, 0.8801684549067256, 1.0},
};
// Control: m = 191 cells, 16 planets tested
constexpr PlanetExpectation kControlPlanets[] = {
    {0, 41.77910140264416, 11, 1.7686772578185013e-05, 0.00019455449836003515, true},
    {2, 22.188978499832082, 11, 0.022949401381332307, 0.06884820414399692, true},
    {5, 48.912053852568896, 10, 4.2272140956603474e-07, 5.918099733924486e-06, true},
    {6, 28.37722112050339, 11, 0.002833131111476615, 0.014165655557383075, true},
    {7, 115.45629700675502, 11, 1.4823632922845005e-19, 2.3717812676552007e-18, true},
    {8, 31.48190650539392, 11, 0.0009231708610598624, 0.006462196027419037, true},
    {9, 33.79759862524807, 11, 0.00039030550179095636, 0.0035127495161186074, true},
    {10, 49.03979745744452, 11, 9.307290053653919e-07, 1.2099477069750096e-05, true},
    {11, 38.06316672875104, 11, 7.633889259580227e-05, 0.0007633889259580228, true},
    {12, 24.627864921476668, 11, 0.010330819459648187, 0.04132327783859275, true},
    {13, 19.226846087796503, 11, 0.05714112379676143, 0.11428224759352286, true},
    {14, 32.84929103707406, 11, 0.0005565728491210922, 0.004452582792968738, true},
    {15, 31.247430342868988, 11, 0.0010061427155634325, 0.006462196027419037, true},
    {16, 17.44042188868651, 11, 0.09550627264974851, 0.11428224759352286, true},
    {17, 47.17672724898986, 11, 2.000578218139965e-06, 2.400693861767958e-05, true},
    {18, 55.653751885369545, 11, 5.8819269724825127e-08, 8.822890458723769e-07, true},
};
constexpr CellExpectation kControlCells[] = {
    {0, 0, 0.7007150153217568, -0.777858814865805, 0.4366522503509772, 1.0},
    {0, 5, 1.4014300306435137, 0.9042276871784749, 0.36587468180285676, 1.0},
    {2, 11, 0.8761904761904762, -0.2467175818975846, 0.8051267987270245, 1.0},
    {4, 2, 1.0, kNone, kNone, kNone},
    {5, 4, kNone, 3.6233304417252485, 0.000290833882875434, 0.05554927162920789},
    {5, 9, kNone, kNone, kNone, kNone},
    {7, 0, 8.746355685131196, 9.222665762117876, 2.898040426844751e-20, 5.5352572152734745e-18},
    {7, 6, 0.37900874635568516, -2.669048898807223, 0.007606637513485913, 1.0},
    {18, 3, 0.9375, -0.11812831865638891, 0.9059659854968068, 1.0},
};

// Equal to 1e-9 relative, or both none; a reference that underflowed to 0
// takes any value below 1e-300.
::testing::AssertionResult Near(double actual, double expected) {
  if (IsNone(expected) || IsNone(actual)) {
    if (IsNone(expected) && IsNone(actual)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " where " << expected << " is expected";
  }
  if (expected == 0 ? actual >= 0 && actual < 1e-300
                    : std::fabs(actual - expected) <= 1e-9 * std::fabs(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " differs from " << expected;
}

void ExpectPlanets(const CountResult& result, std::span<const PlanetExpectation> planets) {
  int tested = 0;
  for (const PlanetResult& planet : result.Planets) tested += planet.Test == PlanetTest::kTested;
  EXPECT_EQ(tested, static_cast<int>(planets.size()));
  EXPECT_EQ(result.TestedPlanets, static_cast<int>(planets.size()));
  for (const PlanetExpectation& want : planets) {
    SCOPED_TRACE(want.Planet);
    const PlanetResult& planet = result.Planets[want.Planet];
    ASSERT_EQ(planet.Test, PlanetTest::kTested);
    EXPECT_TRUE(Near(planet.Chi2, want.Chi2));
    EXPECT_EQ(planet.Df, want.Df);
    EXPECT_TRUE(Near(planet.P, want.P));
    EXPECT_TRUE(Near(planet.PHolm, want.PHolm));
    EXPECT_EQ(planet.Low, want.Low ? LowExpected::kYes : LowExpected::kNo);
    // Without simulations a planet with a low expected count has no valid p
    // to mark it by.
    EXPECT_EQ(planet.Significant, result.Marked && want.PHolm < 0.05 && !want.Low);
  }
}

void ExpectCells(const CountResult& result, std::span<const CellExpectation> cells) {
  for (const CellExpectation& want : cells) {
    SCOPED_TRACE(::testing::Message() << want.Planet << "/" << want.Sign);
    const CellResult& cell = result.Planets[want.Planet].Cells[want.Sign];
    EXPECT_TRUE(Near(cell.Ratio, want.Ratio));
    EXPECT_TRUE(Near(cell.Z, want.Z));
    EXPECT_TRUE(Near(cell.P, want.P));
    EXPECT_TRUE(Near(cell.PBonferroni, want.PBonferroni));
  }
}

TEST(StatisticsTest, UniformBaselineMatchesReference) {
  const Counts group = MakeCounts(GroupCount);
  const CountResult result = Analyze(group, nullptr);
  EXPECT_EQ(result.Base, Baseline::kUniform);
  EXPECT_EQ(result.TestedCells, 216);
  // The same values with the marks that --uniform asks for, and without.
  AnalysisOptions marking;
  marking.MarkUniform = true;
  const CountResult marked = Analyze(group, nullptr, marking);
  EXPECT_FALSE(result.Marked);
  EXPECT_TRUE(marked.Marked);
  for (const CountResult* one : {&result, &marked}) {
    ExpectPlanets(*one, kUniformPlanets);
    ExpectCells(*one, kUniformCells);
  }
  int marks = 0;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    EXPECT_FALSE(result.Planets[p].Significant);
    marks += marked.Planets[p].Significant;
    for (int s = 0; s < chart::SignCount; ++s) {
      EXPECT_FALSE(result.Planets[p].Cells[s].Significant);
      marks += marked.Planets[p].Cells[s].Significant;
    }
  }
  EXPECT_GT(marks, 0);
  // Expected N/12 and percent 100 O / N, by hand: Sun has N = 89, O_Aries = 7.
  const PlanetResult& sun = result.Planets[0];
  EXPECT_EQ(sun.N, 89u);
  EXPECT_EQ(sun.Cells[0].Observed, 7u);
  EXPECT_DOUBLE_EQ(sun.Cells[0].Expected, 89.0 / 12);
  EXPECT_DOUBLE_EQ(sun.Cells[0].Percent, 700.0 / 89);
  EXPECT_EQ(sun.Cells[0].ControlObserved, 0u);
  EXPECT_EQ(sun.ControlN, 0u);
}

TEST(StatisticsTest, ControlBaselineMatchesReference) {
  const Counts group = MakeCounts(GroupCount);
  const Counts control = MakeCounts(ControlCount);
  const CountResult result = Analyze(group, &control);
  EXPECT_EQ(result.Base, Baseline::kControl);
  EXPECT_EQ(result.TestedCells, 191);
  ExpectPlanets(result, kControlPlanets);
  ExpectCells(result, kControlCells);
  // E = N C_ps / C_p, by hand: Sun has N = 89, C_p = 98, C_Aries = 11.
  const PlanetResult& sun = result.Planets[0];
  EXPECT_EQ(sun.ControlN, 98u);
  EXPECT_EQ(sun.Cells[0].ControlObserved, 11u);
  EXPECT_DOUBLE_EQ(sun.Cells[0].Expected, 89.0 * 11 / 98);
}

TEST(StatisticsTest, PlanetsTestedOnWorkersMatchTheSameReference) {
  const Counts group = MakeCounts(GroupCount);
  const Counts control = MakeCounts(ControlCount);
  work::WorkQueue queue(3);
  AnalysisOptions options;
  options.Queue = &queue;
  const CountResult uniform = Analyze(group, nullptr, options);
  EXPECT_EQ(uniform.TestedCells, 216);
  ExpectPlanets(uniform, kUniformPlanets);
  ExpectCells(uniform, kUniformCells);
  const CountResult against = Analyze(group, &control, options);
  EXPECT_EQ(against.TestedCells, 191);
  ExpectPlanets(against, kControlPlanets);
  ExpectCells(against, kControlCells);
}

TEST(StatisticsTest, PlanetsThatCannotBeTestedSaySo) {
  const Counts group = MakeCounts(GroupCount);
  const Counts control = MakeCounts(ControlCount);
  const CountResult uniform = Analyze(group, nullptr);
  const CountResult against = Analyze(group, &control);
  struct Case {
    const CountResult* result;
    int planet;
    PlanetTest test;
  } cases[] = {
      {&uniform, 1, PlanetTest::kNoPositions},
      {&against, 1, PlanetTest::kNoPositions},
      {&against, 3, PlanetTest::kNoControlPositions},
      {&against, 4, PlanetTest::kTooFewSigns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planet);
    const PlanetResult& planet = c.result->Planets[c.planet];
    EXPECT_EQ(planet.Test, c.test);
    EXPECT_TRUE(IsNone(planet.Chi2));
    EXPECT_EQ(planet.Df, 0);
    EXPECT_TRUE(IsNone(planet.P));
    EXPECT_TRUE(IsNone(planet.PHolm));
    EXPECT_EQ(planet.Low, LowExpected::kNotTested);
    EXPECT_FALSE(planet.Significant);
  }
  // A planet without positions keeps only its counts.
  for (const CellResult& cell : uniform.Planets[1].Cells) {
    EXPECT_EQ(cell.Observed, 0u);
    EXPECT_TRUE(IsNone(cell.Percent));
    EXPECT_TRUE(IsNone(cell.Expected));
    EXPECT_TRUE(IsNone(cell.Ratio));
    EXPECT_TRUE(IsNone(cell.Z));
    EXPECT_TRUE(IsNone(cell.PBonferroni));
  }
  // Without control positions there is no expected count, and no z.
  for (const CellResult& cell : against.Planets[3].Cells) {
    EXPECT_TRUE(IsNone(cell.Expected));
    EXPECT_TRUE(IsNone(cell.Ratio));
    EXPECT_TRUE(IsNone(cell.Z));
  }
}

TEST(StatisticsTest, PointsOfTheDetailsAreListedWhereARecordKnowsThem) {
  // The planets always; the Node where the group knows it, the Ascendant
  // where the control alone does, the Midheaven nowhere; by decan, a Node
  // whose degree is out of range has no decan.
  Counts group = MakeCounts(GroupCount);
  Counts control = MakeCounts(ControlCount);
  group.Observed[chart::kNode][2] = group.Known[chart::kNode] = 4;
  control.Observed[chart::kAscendant][5] = control.Known[chart::kAscendant] = 3;
  const CountResult uniform = Analyze(group, nullptr);
  const CountResult against = Analyze(group, &control);
  const CountResult decans = Analyze(group, &control, chart::Grouping::kDecan);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    EXPECT_TRUE(uniform.Listed[p] && against.Listed[p] && decans.Listed[p]) << p;
  }
  EXPECT_TRUE(uniform.Listed[chart::kNode]);
  EXPECT_FALSE(uniform.Listed[chart::kAscendant]);
  EXPECT_TRUE(against.Listed[chart::kAscendant]);
  EXPECT_FALSE(against.Listed[chart::kMidheaven]);
  EXPECT_FALSE(decans.Listed[chart::kNode]);
  // The Node is tested as a planet is: all 4 in one sign of 12.
  const PlanetResult& node = uniform.Planets[chart::kNode];
  EXPECT_EQ(node.Test, PlanetTest::kTested);
  EXPECT_DOUBLE_EQ(node.Chi2, 44.0);  // (4 - 1/3)^2 / (1/3) + 11 (1/3)
  EXPECT_EQ(uniform.Planets[chart::kMidheaven].Test, PlanetTest::kNoPositions);
  EXPECT_EQ(against.Planets[chart::kAscendant].Test, PlanetTest::kNoPositions);
}

// R's chisq.test warns when any expected count of the tested cells is below
// 5 (Cochran's rule would allow a fifth of them).
TEST(StatisticsTest, LowExpectedFollowsRsWarningRule) {
  // Uniform: N/12 below 5 exactly when N < 60.
  for (const std::uint64_t n : {59u, 60u}) {
    Counts group{};
    group.Known[0] = n;
    for (int s = 0; s < chart::SignCount; ++s)
      group.Observed[0][s] = n / 12 + (static_cast<std::uint64_t>(s) < n % 12 ? 1 : 0);
    const CountResult result = Analyze(group, nullptr);
    EXPECT_EQ(result.Planets[0].Low, n < 60 ? LowExpected::kYes : LowExpected::kNo) << n;
  }
  // Control: the control row's expected counts count too. Group 120 and
  // control 12 spread evenly: group row expects 10 a sign, control row 1.
  Counts group{};
  Counts control{};
  group.Known[0] = 120;
  control.Known[0] = 12;
  for (int s = 0; s < chart::SignCount; ++s) {
    group.Observed[0][s] = 10;
    control.Observed[0][s] = 1;
  }
  const CountResult result = Analyze(group, &control);
  EXPECT_EQ(result.Planets[0].Low, LowExpected::kYes);
  EXPECT_DOUBLE_EQ(result.Planets[0].Chi2, 0);
  EXPECT_DOUBLE_EQ(result.Planets[0].P, 1);
}

// The Sun of the hand-written datafile of count_command_test.cc, counted by
// hand: ten people, three in Aries (0, 9 and 10 degrees), one each in Taurus
// (at a damaged 35 degrees, so of no decan), Gemini (12), Cancer (1), Leo
// (25), Sagittarius (15), Capricorn (20) and Pisces (29). The control: one
// each at 5 degrees of Aries, Taurus, Gemini and Virgo.
Counts SunOfTheDatafile() {
  Counts counts{};
  const std::uint64_t signs[chart::SignCount] = {3, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1};
  for (int s = 0; s < chart::SignCount; ++s) counts.Observed[0][s] = signs[s];
  counts.Known[0] = 10;
  // Aries 1 (0 and 9 degrees), Aries 2, Gemini 2, Cancer 1, Leo 3,
  // Sagittarius 2, Capricorn 3, Pisces 3.
  counts.DecanObserved[0][0] = 2;
  for (const int decan : {1, 7, 9, 14, 25, 29, 35}) counts.DecanObserved[0][decan] = 1;
  counts.DecanKnown[0] = 9;
  return counts;
}

Counts ControlOfTheDatafile() {
  Counts counts{};
  for (const int sign : {0, 1, 2, 5}) {
    counts.Observed[0][sign] = 1;
    counts.DecanObserved[0][sign * 3] = 1;
  }
  counts.Known[0] = counts.DecanKnown[0] = 4;
  return counts;
}

TEST(StatisticsTest, LevelsOfEachGroupingAddTheSignsByHand) {
  const Counts sun = SunOfTheDatafile();
  const struct {
    chart::Grouping by;
    std::vector<std::uint64_t> observed;
    std::uint64_t known;
  } cases[] = {
      {chart::Grouping::kSign, {3, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1}, 10},
      {chart::Grouping::kElement, {5, 2, 1, 2}, 10},  // Fire, Earth, Air, Water
      {chart::Grouping::kModality, {5, 2, 3}, 10},    // Cardinal, Fixed, Mutable
      {chart::Grouping::kPolarity, {6, 4}, 10},       // Positive, Negative
      {chart::Grouping::kDecan,
       {2, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1},
       9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(chart::GroupingName(c.by));
    const LevelCounts levels = CountsBy(sun, c.by);
    ASSERT_EQ(levels.Levels, static_cast<int>(c.observed.size()));
    EXPECT_EQ(std::vector<std::uint64_t>(levels.Observed[0], levels.Observed[0] + levels.Levels),
              c.observed);
    EXPECT_EQ(levels.Known[0], c.known);
    EXPECT_EQ(levels.Known[1], 0u);
    const CountResult result = Analyze(sun, nullptr, c.by);
    EXPECT_EQ(result.By, c.by);
    EXPECT_EQ(result.Levels, levels.Levels);
    EXPECT_EQ(result.Planets[0].N, c.known);
    for (int l = 0; l < levels.Levels; ++l) {
      EXPECT_EQ(result.Planets[0].Cells[l].Observed, c.observed[static_cast<std::size_t>(l)]);
    }
  }
}

// Literal values printed by src/count/groupings_reference.R (R 4.2
// chisq.test and pnorm); never computed by the code here.
TEST(StatisticsTest, GroupingsAgainstTheUniformBaselineMatchR) {
  const Counts sun = SunOfTheDatafile();
  const struct {
    chart::Grouping by;
    double expected;  // N/k, by hand
    double chi2;
    int df;
    double p;
    LowExpected low;
  } cases[] = {
      {chart::Grouping::kElement, 2.5, 3.6000000000000001, 3, 0.30802217155899364,
       LowExpected::kYes},
      {chart::Grouping::kModality, 10.0 / 3, 1.3999999999999999, 2, 0.49658530379140953,
       LowExpected::kYes},
      // 5 a level is not below 5.
      {chart::Grouping::kPolarity, 5, 0.40000000000000002, 1, 0.52708925686553809,
       LowExpected::kNo},
      {chart::Grouping::kDecan, 0.25, 35, 35, 0.46820272447140149, LowExpected::kYes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(chart::GroupingName(c.by));
    const CountResult result = Analyze(sun, nullptr, c.by);
    const PlanetResult& planet = result.Planets[0];
    ASSERT_EQ(planet.Test, PlanetTest::kTested);
    EXPECT_TRUE(Near(planet.Cells[0].Expected, c.expected));
    EXPECT_TRUE(Near(planet.Chi2, c.chi2));
    EXPECT_EQ(planet.Df, c.df);
    EXPECT_TRUE(Near(planet.P, c.p));
    // Holm over the one planet tested; Bonferroni over its k cells.
    EXPECT_EQ(result.TestedPlanets, 1);
    EXPECT_TRUE(Near(planet.PHolm, c.p));
    EXPECT_EQ(result.TestedCells, result.Levels);
    EXPECT_EQ(planet.Low, c.low);
    EXPECT_EQ(result.Planets[1].Test, PlanetTest::kNoPositions);
  }
  const PlanetResult fire = Analyze(sun, nullptr, chart::Grouping::kElement).Planets[0];
  EXPECT_TRUE(Near(fire.Cells[0].Z, 1.8257418583505538));
  EXPECT_TRUE(Near(fire.Cells[0].P, 0.067889154861829004));
  EXPECT_TRUE(Near(fire.Cells[0].PBonferroni, 4 * 0.067889154861829004));
  EXPECT_DOUBLE_EQ(fire.Cells[0].Ratio, 2);
  EXPECT_DOUBLE_EQ(fire.Cells[0].Percent, 50);
  const PlanetResult decans = Analyze(sun, nullptr, chart::Grouping::kDecan).Planets[0];
  EXPECT_TRUE(Near(decans.Cells[0].Z, 3.5496478698597698));
  EXPECT_TRUE(Near(decans.Cells[0].P, 0.00038574675568200744));
  EXPECT_TRUE(Near(decans.Cells[0].PBonferroni, 36 * 0.00038574675568200744));
  // The z test would star Aries 1 (36 p = 0.0139); the exact test does not
  // (src/count/inference_reference.R: binom.test(2, 9, 1/36), times 36).
  EXPECT_TRUE(Near(decans.Cells[0].PExact, 0.024393861145536072));
  EXPECT_TRUE(Near(decans.Cells[0].PExactBonferroni, 0.8781790012392986));
  EXPECT_FALSE(decans.Cells[0].Significant);
  EXPECT_TRUE(Near(fire.Cells[0].PExact, 0.13444042205810552));
  EXPECT_TRUE(Near(fire.Cells[0].PExactBonferroni, 0.5377616882324221));
  EXPECT_FALSE(fire.Cells[0].Significant);
}

TEST(StatisticsTest, GroupingsAgainstAControlMatchR) {
  const Counts sun = SunOfTheDatafile();
  const Counts control = ControlOfTheDatafile();
  // By element: the control's Fire 1, Earth 2, Air 1, Water 0 (of 4); every
  // level holds a position in one group or the other.
  const CountResult elements = Analyze(sun, &control, chart::Grouping::kElement);
  const PlanetResult& planet = elements.Planets[0];
  ASSERT_EQ(planet.Test, PlanetTest::kTested);
  EXPECT_TRUE(Near(planet.Chi2, 2.5666666666666669));
  EXPECT_EQ(planet.Df, 3);
  EXPECT_TRUE(Near(planet.P, 0.46336330029939854));
  EXPECT_EQ(planet.Low, LowExpected::kYes);
  EXPECT_EQ(planet.ControlN, 4u);
  // E = N C_pl / C_p, by hand: 10 x 1 / 4 for Fire, 0 for Water.
  EXPECT_DOUBLE_EQ(planet.Cells[0].Expected, 2.5);
  EXPECT_EQ(planet.Cells[1].ControlObserved, 2u);
  EXPECT_DOUBLE_EQ(planet.Cells[3].Expected, 0);
  EXPECT_TRUE(IsNone(planet.Cells[3].Ratio));
  EXPECT_TRUE(Near(planet.Cells[0].Z, 0.85391256382996661));
  EXPECT_TRUE(Near(planet.Cells[0].P, 0.39315343767400296));
  EXPECT_EQ(elements.TestedCells, 4);

  // By decan, over the 11 decans that hold a position in either group: 10
  // degrees of freedom, not 35. The 25 empty in both have no z.
  const CountResult decans = Analyze(sun, &control, chart::Grouping::kDecan);
  const PlanetResult& sun_decans = decans.Planets[0];
  ASSERT_EQ(sun_decans.Test, PlanetTest::kTested);
  EXPECT_TRUE(Near(sun_decans.Chi2, 9.8703703703703702));
  EXPECT_EQ(sun_decans.Df, 10);
  EXPECT_TRUE(Near(sun_decans.P, 0.45193890805220832));
  EXPECT_EQ(decans.TestedCells, 11);
  EXPECT_TRUE(IsNone(sun_decans.Cells[2].Z));  // Aries 3
  EXPECT_EQ(sun_decans.ControlN, 4u);
}

TEST(StatisticsTest, FewerThanTwoLevelsHoldingAPositionIsNotTested) {
  // The Sun negative in both groups; by sign it is tested (Taurus and
  // Cancer), by polarity it is not.
  Counts group{};
  Counts control{};
  group.Observed[0][1] = 2;  // Taurus
  group.Known[0] = 2;
  control.Observed[0][3] = 3;  // Cancer
  control.Known[0] = 3;
  EXPECT_EQ(Analyze(group, &control).Planets[0].Test, PlanetTest::kTested);
  const CountResult result = Analyze(group, &control, chart::Grouping::kPolarity);
  EXPECT_EQ(result.Planets[0].Test, PlanetTest::kTooFewSigns);
  EXPECT_EQ(result.TestedPlanets, 0);
  // A planet with a sign but no decan: counted by sign, not by decan.
  Counts damaged{};
  damaged.Observed[2][4] = 7;
  damaged.Known[2] = 7;
  EXPECT_EQ(Analyze(damaged, nullptr).Planets[2].Test, PlanetTest::kTested);
  EXPECT_EQ(Analyze(damaged, nullptr, chart::Grouping::kDecan).Planets[2].Test,
            PlanetTest::kNoPositions);
}

// The intervals, exact tests and effect sizes: literal values printed by
// src/count/inference_reference.R (R 4.2 prop.test with correct = FALSE,
// binom.test, fisher.test, p.adjust with method = "BH", chisq.test; the Katz
// interval from its definition); never computed by the code here.
struct InferenceExpectation {
  int Planet;
  int Level;
  double PercentLow, PercentHigh, RatioLow, RatioHigh;
  double PExact, PExactBonferroni, PBh;
};

// Uniform: m = 216, at 0.95.
constexpr InferenceExpectation kUniformInference[] = {
    {0, 0, 3.8619822165174038, 15.3551423820432, 0.46343786598208847, 1.842617085845184, 1, 1, 1},
    {0, 5, 9.6078096666205539, 24.688785006875399, 1.1529371599944664, 2.9626542008250483,
     0.019274667705179657, 1, 0.081633886751349138},
    {2, 11, 3.0909927745827943, 13.790094774325526, 0.37091913294993534, 1.6548113729190632,
     0.70406609186402014, 1, 0.85487279778284309},
    {4, 2, 56.551753521682535, 100, 6.7862104226019042, 12, 4.0187757201646069e-06,
     0.00086805555555555507, 0.00010850694444444438},
    {5, 4, 8.7940405061635509, 24.413228561323347, 1.0552848607396264, 2.9295874273588018,
     0.040807140036076425, 1, 0.13411683165361366},
    {5, 9, 0, 4.581812953552709, 0, 0.54981755442632518, 0.0017801864557086507, 0.38452027443306858,
     0.014789241324348792},
    {7, 0, 54.583201390068858, 61.942334809927971, 6.5499841668082635, 7.4330801771913562,
     2.5848183525465443e-242, 5.5832076415005358e-240, 5.5832076415005358e-240},
    {7, 6, 2.5993873881778544, 5.4954376048222588, 0.31192648658134253, 0.6594525125786711,
     3.1212400103783052e-06, 0.0006741878422417139, 9.6312548891673414e-05},
    {18, 3, 3.3831176908550447, 17.019537354162903, 0.40597412290260537, 2.0423444824995487, 1, 1,
     1},
};
// The same cells at 0.9: the intervals narrow, the tests stay.
constexpr InferenceExpectation kUniformInference90[] = {
    {0, 0, 4.3203060150972465, 13.896197398851356, 0.51843672181166967, 1.6675436878621628, 1, 1,
     1},
    {0, 5, 10.406519071280579, 23.076237038730955, 1.2487822885536695, 2.7691484446477146,
     0.019274667705179657, 1, 0.081633886751349138},
};
// Control: m = 191, at 0.95.
constexpr InferenceExpectation kControlInference[] = {
    {0, 0, 3.8619822165174038, 15.3551423820432, 0.28399938404607949, 1.7288823859480764,
     0.46825502062996632, 1, 0.72800637540328061},
    {0, 5, 9.6078096666205539, 24.688785006875399, 0.67152406090343697, 2.9246995679457832,
     0.39629170188120072, 1, 0.65818882660268985},
    {2, 11, 3.0909927745827943, 13.790094774325526, 0.3063079803659739, 2.5063328407233816, 1, 1,
     1},
    {4, 2, 56.551753521682535, 100, 1, 1, kNone, kNone, kNone},
    // No control count: no ratio and no high bound, a low one from the table
    // with 0.5 added to each cell; and at O = 0 too the low bound 0.
    {5, 4, 8.7940405061635509, 24.413228561323347, 1.5237440481202151, kNone,
     0.00014480709885353934, 0.027658155881026013, 0.0039511651258608586},
    {5, 9, 0, 4.581812953552709, 0, kNone, kNone, kNone, kNone},
    {7, 0, 54.583201390068858, 61.942334809927971, 4.0270394461070058, 18.996272272619326,
     1.4152866453847845e-22, 2.7031974926849384e-20, 2.7031974926849384e-20},
    {7, 6, 2.5993873881778544, 5.4954376048222588, 0.18347853813746146, 0.78291243909131114,
     0.013885112334515379, 1, 0.080365347148255675},
    {18, 3, 3.3831176908550447, 17.019537354162903, 0.32103997117170435, 2.7376848022763114, 1, 1,
     1},
};

struct EffectExpectation {
  int Planet;
  double Effect;
};
constexpr EffectExpectation kUniformCohenW[] = {
    {0, 0.71017991429485317}, {2, 0.52634307921453383}, {4, 3.3166247903553998},
    {7, 1.8089644845003587},  {18, 0.8738832158818477},
};
constexpr EffectExpectation kControlCramerV[] = {
    {0, 0.4726707676169476},  {2, 0.34916681440937608},  {5, 0.55118198149434317},
    {7, 0.38572514553150777}, {18, 0.58977618575486723},
};
// Cohen's w of the group's shares against the control's (Jupiter and Poseido
// have group positions in a sign where the control has none).
constexpr EffectExpectation kControlCohenW[] = {
    {0, 1.5143394586590952}, {2, 0.75309878534699148},  {5, 0.61757210422333286},
    {7, 2.0998658746238954}, {18, 0.97252951574605317},
};

void ExpectInference(const CountResult& result, std::span<const InferenceExpectation> cells) {
  for (const InferenceExpectation& want : cells) {
    SCOPED_TRACE(::testing::Message() << want.Planet << "/" << want.Level);
    const CellResult& cell = result.Planets[want.Planet].Cells[want.Level];
    EXPECT_TRUE(Near(cell.PercentLow, want.PercentLow));
    EXPECT_TRUE(Near(cell.PercentHigh, want.PercentHigh));
    EXPECT_TRUE(Near(cell.RatioLow, want.RatioLow));
    EXPECT_TRUE(Near(cell.RatioHigh, want.RatioHigh));
    EXPECT_TRUE(Near(cell.PExact, want.PExact));
    EXPECT_TRUE(Near(cell.PExactBonferroni, want.PExactBonferroni));
    EXPECT_TRUE(Near(cell.PBh, want.PBh));
    // The marks follow the exact test.
    EXPECT_EQ(cell.Significant,
              result.Marked && !IsNone(want.PExactBonferroni) && want.PExactBonferroni < 0.05);
  }
}

TEST(StatisticsTest, IntervalsAndExactTestsAgainstUniformMatchR) {
  const Counts group = MakeCounts(GroupCount);
  const CountResult result = Analyze(group, nullptr);
  EXPECT_DOUBLE_EQ(result.Confidence, 0.95);
  ExpectInference(result, kUniformInference);
  for (const EffectExpectation& want : kUniformCohenW) {
    SCOPED_TRACE(want.Planet);
    EXPECT_TRUE(Near(result.Planets[want.Planet].CohenW, want.Effect));
    EXPECT_TRUE(IsNone(result.Planets[want.Planet].CramerV));
    EXPECT_TRUE(IsNone(result.Planets[want.Planet].PMonteCarlo));
  }
  AnalysisOptions options;
  options.Confidence = 0.9;
  const CountResult narrower = Analyze(group, nullptr, options);
  EXPECT_DOUBLE_EQ(narrower.Confidence, 0.9);
  ExpectInference(narrower, kUniformInference90);
  // A planet without positions has no percent, so no interval either.
  EXPECT_TRUE(IsNone(result.Planets[1].Cells[0].PercentLow));
  EXPECT_TRUE(IsNone(result.Planets[1].Cells[0].PExact));
  EXPECT_TRUE(IsNone(result.Planets[1].CohenW));
}

TEST(StatisticsTest, IntervalsAndExactTestsAgainstAControlMatchR) {
  const Counts group = MakeCounts(GroupCount);
  const Counts control = MakeCounts(ControlCount);
  const CountResult result = Analyze(group, &control);
  ExpectInference(result, kControlInference);
  for (const EffectExpectation& want : kControlCramerV) {
    SCOPED_TRACE(want.Planet);
    EXPECT_TRUE(Near(result.Planets[want.Planet].CramerV, want.Effect));
  }
  for (const EffectExpectation& want : kControlCohenW) {
    SCOPED_TRACE(want.Planet);
    EXPECT_TRUE(Near(result.Planets[want.Planet].CohenW, want.Effect));
  }
  // Untested planets have no effect size.
  EXPECT_TRUE(IsNone(result.Planets[3].CramerV));  // no control position
  EXPECT_TRUE(IsNone(result.Planets[4].CramerV));  // one sign only
  EXPECT_TRUE(IsNone(result.Planets[3].CohenW));
  EXPECT_TRUE(IsNone(result.Planets[4].CohenW));
  // The control ten times over: the same shares, so the same w, where V
  // depends on the control's size.
  Counts tenfold = control;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) tenfold.Observed[p][s] *= 10;
    tenfold.Known[p] *= 10;
  }
  const CountResult larger = Analyze(group, &tenfold);
  for (const EffectExpectation& want : kControlCohenW) {
    SCOPED_TRACE(want.Planet);
    EXPECT_TRUE(Near(larger.Planets[want.Planet].CohenW, want.Effect));
    EXPECT_FALSE(Near(larger.Planets[want.Planet].CramerV, result.Planets[want.Planet].CramerV));
  }
}

// The given proportions of inference_reference.R: the Sun by days per sign,
// Mercury with Pisces of weight 0 (where it has people), Venus with Aries
// twice the others, Mars with Gemini alone, Jupiter with Capricorn of weight
// 0 (where it has no one); no other planet.
constexpr std::string_view kGivenText =
    "planet,sign,proportion\n"
    "Sun,Aries,30.6\nSun,Taurus,30.9\nSun,Gemini,31.5\nSun,Cancer,31.4\nSun,Leo,31.0\n"
    "Sun,Virgo,30.5\nSun,Libra,29.9\nSun,Scorpio,29.5\nSun,Sagittarius,29.4\n"
    "Sun,Capricorn,29.5\nSun,Aquarius,29.6\nSun,Pisces,30.2\n"
    "Mercury,Aries,1\nMercury,Taurus,1\nMercury,Gemini,1\nMercury,Cancer,1\nMercury,Leo,1\n"
    "Mercury,Virgo,1\nMercury,Libra,1\nMercury,Scorpio,1\nMercury,Sagittarius,1\n"
    "Mercury,Capricorn,1\nMercury,Aquarius,1\nMercury,Pisces,0\n"
    "Venus,Aries,2\nVenus,Taurus,1\nVenus,Gemini,1\nVenus,Cancer,1\nVenus,Leo,1\n"
    "Venus,Virgo,1\nVenus,Libra,1\nVenus,Scorpio,1\nVenus,Sagittarius,1\n"
    "Venus,Capricorn,1\nVenus,Aquarius,1\nVenus,Pisces,1\n"
    "Mars,Aries,0\nMars,Taurus,0\nMars,Gemini,1\nMars,Cancer,0\nMars,Leo,0\nMars,Virgo,0\n"
    "Mars,Libra,0\nMars,Scorpio,0\nMars,Sagittarius,0\nMars,Capricorn,0\nMars,Aquarius,0\n"
    "Mars,Pisces,0\n"
    "Jupiter,Aries,3\nJupiter,Taurus,3\nJupiter,Gemini,3\nJupiter,Cancer,3\nJupiter,Leo,3\n"
    "Jupiter,Virgo,3\nJupiter,Libra,3\nJupiter,Scorpio,3\nJupiter,Sagittarius,3\n"
    "Jupiter,Capricorn,0\nJupiter,Aquarius,3\nJupiter,Pisces,3\n";

GivenProportions Given(std::string_view text, chart::Grouping by = chart::Grouping::kSign) {
  GivenProportions given;
  GivenProportionsError error;
  EXPECT_TRUE(ParseGivenProportions(text, by, given, error)) << error.Line << ": " << error.Reason;
  return given;
}

// Given: m = 35 (the Sun's 12, Venus's 12, Jupiter's 11), at 0.95.
constexpr InferenceExpectation kGivenInference[] = {
    {0, 0, 3.8619822165174038, 15.3551423820432, 0.45939919176873689, 1.8265594206090601, 1, 1, 1},
    {0, 2, 0.61843987021285918, 7.827634674822491, 0.071464162780152621, 0.90452667353504346,
     0.023394639585602305, 0.81881238549608071, 0.068234365458006721},
    {0, 11, 8.7394602734139646, 23.402924389376942, 1.0533654104379746, 2.8207498270639757,
     0.050443602787175676, 1, 0.12092745238895812},
    {2, 1, 1.1400390222806276, 9.3472860303898724, 0.12540429245086901, 1.0282014633428858, kNone,
     kNone, kNone},
    {2, 11, 3.0909927745827943, 13.790094774325526, kNone, kNone, kNone, kNone, kNone},
    {3, 0, 1.8549566366104897, 9.6948517159427041, 0.12057218137968181, 0.63016536153627567,
     0.00026577142434345197, 0.0093019998520208185, 0.0046509999260104093},
    {3, 1, 3.5357490650736541, 13.020673909033132, 0.45964737845957498, 1.692687608174307, 1, 1, 1},
    {4, 2, 56.551753521682535, 100, 0.56551753521682535, 1, kNone, kNone, kNone},
    {5, 0, 11.705310466977325, 28.658322628993123, 1.2875841513675057, 3.1524154891892433,
     0.0057931892433986075, 0.20276162351895127, 0.049941711327708888},
    {5, 9, 0, 4.581812953552709, kNone, kNone, kNone, kNone, kNone},
};

TEST(StatisticsTest, GivenProportionsMatchR) {
  const Counts group = MakeCounts(GroupCount);
  const GivenProportions given = Given(kGivenText);
  AnalysisOptions options;
  options.Given = &given;
  const CountResult result = Analyze(group, nullptr, options);
  EXPECT_EQ(result.Base, Baseline::kGiven);
  EXPECT_EQ(result.TestedCells, 35);
  EXPECT_EQ(result.TestedPlanets, 3);
  ExpectInference(result, kGivenInference);
  // planet, chi2, df, p, p_holm, Cohen's w
  const struct {
    int planet;
    double chi2;
    int df;
    double p, p_holm, w;
  } planets[] = {
      {0, 45.974853985489581, 11, 3.2666077995193072e-06, 9.7998233985579213e-06,
       0.71872901228167252},
      {3, 41.28879310344827, 11, 2.1492481849897185e-05, 4.298496369979437e-05, 0.5966052896023053},
      {5, 24.774999999999999, 10, 0.0057886995748376189, 0.0057886995748376189,
       0.55649573223880167},
  };
  for (const auto& want : planets) {
    SCOPED_TRACE(want.planet);
    const PlanetResult& planet = result.Planets[want.planet];
    ASSERT_EQ(planet.Test, PlanetTest::kTested);
    EXPECT_TRUE(Near(planet.Chi2, want.chi2));
    EXPECT_EQ(planet.Df, want.df);
    EXPECT_TRUE(Near(planet.P, want.p));
    EXPECT_TRUE(Near(planet.PHolm, want.p_holm));
    EXPECT_TRUE(Near(planet.CohenW, want.w));
    // By hand, the least expected counts: the Sun 89 x 29.4 / 364 = 7.2,
    // Venus 116 / 13 = 8.9, Jupiter 80 / 11 = 7.3.
    EXPECT_EQ(planet.Low, LowExpected::kNo);
  }
  // E = N x share, by hand: the Sun's N is 89, Aries 30.6 of 364 days.
  EXPECT_DOUBLE_EQ(result.Planets[0].Cells[0].Expected, 89 * (30.6 / 364));
  // Jupiter's Capricorn of weight 0: expected 0, no ratio and no test.
  const CellResult& capricorn = result.Planets[5].Cells[9];
  EXPECT_EQ(capricorn.Expected, 0);
  EXPECT_TRUE(IsNone(capricorn.Ratio));
  EXPECT_TRUE(IsNone(capricorn.Z));
  EXPECT_TRUE(IsNone(capricorn.PExact));
  EXPECT_FALSE(IsNone(capricorn.PercentHigh));

  const struct {
    int planet;
    PlanetTest test;
  } untested[] = {
      {1, PlanetTest::kNoPositions},    // Moon: listed nowhere, and no one
      {2, PlanetTest::kInZeroLevel},    // Mercury: people in Pisces of weight 0
      {4, PlanetTest::kOneGivenLevel},  // Mars: Gemini alone
      {6, PlanetTest::kNotGiven},       // Saturn: not listed
      {18, PlanetTest::kNotGiven},
  };
  for (const auto& c : untested) {
    SCOPED_TRACE(c.planet);
    const PlanetResult& planet = result.Planets[c.planet];
    EXPECT_EQ(planet.Test, c.test);
    EXPECT_TRUE(IsNone(planet.Chi2));
    EXPECT_TRUE(IsNone(planet.P));
    EXPECT_TRUE(IsNone(planet.CohenW));
    for (int l = 0; l < chart::SignCount; ++l) {
      EXPECT_TRUE(IsNone(planet.Cells[l].Z));
      EXPECT_TRUE(IsNone(planet.Cells[l].PExact));
      EXPECT_TRUE(IsNone(planet.Cells[l].PBh));
      EXPECT_FALSE(planet.Cells[l].Significant);
    }
  }
  // Mercury keeps its expected counts and ratios, Pisces's 0 and none.
  const PlanetResult& mercury = result.Planets[2];
  EXPECT_DOUBLE_EQ(mercury.Cells[0].Expected, mercury.N / 11.0);
  EXPECT_FALSE(IsNone(mercury.Cells[0].Ratio));
  EXPECT_EQ(mercury.Cells[11].Expected, 0);
  EXPECT_TRUE(IsNone(mercury.Cells[11].Ratio));
  // Saturn, not listed: counts, percent and its interval only.
  const CellResult& saturn = result.Planets[6].Cells[0];
  EXPECT_FALSE(IsNone(saturn.Percent));
  EXPECT_FALSE(IsNone(saturn.PercentLow));
  EXPECT_TRUE(IsNone(saturn.Expected));
  EXPECT_TRUE(IsNone(saturn.Ratio));
  EXPECT_TRUE(IsNone(saturn.RatioLow));
}

TEST(StatisticsTest, GivenProportionsOfAnotherGrouping) {
  // The Sun of the hand-written datafile by element, 5, 2, 1, 2, against
  // Fire 1, Earth 1, Air 1, Water 1: the uniform test over again.
  const Counts sun = SunOfTheDatafile();
  const GivenProportions given =
      Given("planet,element,proportion\nSun,Fire,1\nSun,Earth,1\nSun,Air,1\nSun,Water,1\n",
            chart::Grouping::kElement);
  AnalysisOptions options;
  options.By = chart::Grouping::kElement;
  options.Given = &given;
  const CountResult result = Analyze(sun, nullptr, options);
  const PlanetResult& planet = result.Planets[0];
  ASSERT_EQ(planet.Test, PlanetTest::kTested);
  EXPECT_TRUE(Near(planet.Chi2, 3.6000000000000001));  // groupings_reference.R
  EXPECT_EQ(planet.Df, 3);
  EXPECT_TRUE(Near(planet.P, 0.30802217155899364));
  EXPECT_TRUE(Near(planet.Cells[0].PExact, 0.13444042205810552));  // inference_reference.R
  EXPECT_EQ(planet.Low, LowExpected::kYes);                        // E = 2.5
  // Proportions of one grouping do not serve another, nor a control.
  options.By = chart::Grouping::kSign;
  EXPECT_THROW(Analyze(sun, nullptr, options), std::invalid_argument);
  options.By = chart::Grouping::kElement;
  EXPECT_THROW(Analyze(sun, &sun, options), std::invalid_argument);
  options.Given = nullptr;
  for (const double level : {0.0, 1.0, -0.5, std::nan("")}) {
    options.Confidence = level;
    EXPECT_THROW(Analyze(sun, nullptr, options), std::invalid_argument) << level;
  }
}

// One record, the Sun in Aries: the z test would star it (12 p = 0.0109),
// the exact test gives 1/12, times 12 = 1 (inference_reference.R).
TEST(StatisticsTest, OneRecordIsNotSignificant) {
  Counts one{};
  one.Observed[0][0] = 1;
  one.Known[0] = 1;
  const CountResult result = Analyze(one, nullptr);
  const CellResult& aries = result.Planets[0].Cells[0];
  EXPECT_EQ(result.TestedCells, 12);
  EXPECT_TRUE(Near(aries.PBonferroni, 0.010933426525844555));
  EXPECT_TRUE(Near(aries.PExact, 0.083333333333333329));
  EXPECT_EQ(aries.PExactBonferroni, 1);
  EXPECT_FALSE(aries.Significant);
  for (const CellResult& cell : result.Planets[0].Cells) EXPECT_FALSE(cell.Significant);
}

// Within Monte Carlo error of an exact reference: 4.5 standard errors of a
// binomial proportion, and the 1 / (B + 1) of R's estimate.
::testing::AssertionResult WithinMonteCarloError(double p, double exact, std::uint64_t draws) {
  const double b = static_cast<double>(draws);
  const double allowed = 4.5 * std::sqrt(exact * (1 - exact) / b) + 1 / (b + 1);
  if (std::fabs(p - exact) <= allowed) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << p << " is more than " << allowed << " from " << exact;
}

// With simulations the planets' marks follow Holm's correction of their
// Monte Carlo p, checked against Holm's rule written out here: the i-th
// smallest of m p values times m - i + 1, never below the one before.
TEST(StatisticsTest, WithSimulationsAPlanetIsMarkedByItsMonteCarloPAfterHolm) {
  const Counts group = MakeCounts(GroupCount);
  const Counts control = MakeCounts(ControlCount);
  AnalysisOptions options;
  options.Simulations = 400;
  options.MarkUniform = true;
  for (const Counts* against : {static_cast<const Counts*>(nullptr), &control}) {
    const CountResult result = Analyze(group, against, options);
    std::vector<std::pair<double, int>> sorted;
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const PlanetResult& planet = result.Planets[p];
      EXPECT_EQ(IsNone(planet.PMonteCarlo), planet.Test != PlanetTest::kTested) << p;
      if (!IsNone(planet.PMonteCarlo)) sorted.emplace_back(planet.PMonteCarlo, p);
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    double before = 0;
    int marks = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const double holm = std::max(before, std::min(1.0, sorted[i].first * (sorted.size() - i)));
      before = holm;
      const PlanetResult& planet = result.Planets[sorted[i].second];
      EXPECT_DOUBLE_EQ(planet.PMonteCarloHolm, holm) << sorted[i].second;
      EXPECT_EQ(planet.Significant, holm < kAlpha) << sorted[i].second;
      marks += planet.Significant;
    }
    // Some planets are marked, low expected counts or not.
    EXPECT_GT(marks, 0);
  }
}

TEST(StatisticsTest, MonteCarloPAgainstExactOnSmallTables) {
  // The exact p of the chi-square statistic, every table enumerated by
  // inference_reference.R: uniform by element, the Sun 5, 1, 1, 0 (Aries,
  // Taurus, Gemini); against a control by modality, the Sun 4, 0, 1 (Aries,
  // Gemini) and the control 1, 3, 2 (Aries, Taurus, Gemini).
  constexpr std::uint64_t kDraws = 20000;
  Counts sun{};
  sun.Observed[0][0] = 5;
  sun.Observed[0][1] = 1;
  sun.Observed[0][2] = 1;
  sun.Known[0] = 7;
  Counts group{};
  group.Observed[0][0] = 4;
  group.Observed[0][2] = 1;
  group.Known[0] = 5;
  Counts control{};
  control.Observed[0][0] = 1;
  control.Observed[0][1] = 3;
  control.Observed[0][2] = 2;
  control.Known[0] = 6;
  work::WorkQueue none(0);
  work::WorkQueue three(3);
  for (work::WorkQueue* queue : {&none, &three}) {
    SCOPED_TRACE(queue->workers());
    AnalysisOptions options;
    options.By = chart::Grouping::kElement;
    options.Simulations = kDraws;
    options.Seed = 7;
    options.Queue = queue;
    const CountResult uniform = Analyze(sun, nullptr, options);
    EXPECT_TRUE(Near(uniform.Planets[0].Chi2, 8.4285714285714288));
    EXPECT_TRUE(
        WithinMonteCarloError(uniform.Planets[0].PMonteCarlo, 0.051513671875000014, kDraws));
    EXPECT_EQ(uniform.Simulations, kDraws);
    EXPECT_EQ(uniform.Seed, 7u);
    // Untested planets have none.
    EXPECT_TRUE(IsNone(uniform.Planets[1].PMonteCarlo));
    options.By = chart::Grouping::kModality;
    const CountResult against = Analyze(group, &control, options);
    EXPECT_TRUE(Near(against.Planets[0].Chi2, 5.0844444444444434));
    EXPECT_TRUE(WithinMonteCarloError(against.Planets[0].PMonteCarlo, 0.18831168831168829, kDraws));
  }
  // The same seed gives the same p on any number of workers; another seed
  // another.
  AnalysisOptions options;
  options.By = chart::Grouping::kElement;
  options.Simulations = 1000;
  const double alone = Analyze(sun, nullptr, options).Planets[0].PMonteCarlo;
  options.Queue = &three;
  EXPECT_EQ(Analyze(sun, nullptr, options).Planets[0].PMonteCarlo, alone);
  options.Seed = 2;
  EXPECT_NE(Analyze(sun, nullptr, options).Planets[0].PMonteCarlo, alone);
}

TEST(StatisticsTest, MonteCarloPOfGivenProportionsLeavesOutTheLevelsOfWeightZero) {
  // Jupiter over the 11 signs of positive weight: its p as simulated over
  // those alone, on the stream of its index (5).
  const Counts group = MakeCounts(GroupCount);
  const GivenProportions given = Given(kGivenText);
  AnalysisOptions options;
  options.Given = &given;
  options.Simulations = 3000;
  options.Seed = 11;
  const CountResult result = Analyze(group, nullptr, options);
  std::vector<std::uint64_t> observed;
  std::vector<double> shares;
  for (int s = 0; s < chart::SignCount; ++s) {
    if (s == 9) continue;
    observed.push_back(GroupCount(5, s));
    shares.push_back(1.0 / 11);
  }
  EXPECT_EQ(result.Planets[5].PMonteCarlo,
            MonteCarloGoodnessOfFit(observed, shares, 3000, 11, 5, nullptr));
  EXPECT_FALSE(IsNone(result.Planets[0].PMonteCarlo));
  EXPECT_TRUE(IsNone(result.Planets[2].PMonteCarlo));  // Mercury: not tested
}

// Past 2^32 positions the exact sums are left out (they would take seconds
// a cell); the z test stays.
TEST(StatisticsTest, ExactTestsStopAtTwoToTheThirtySecondPositions) {
  for (const std::uint64_t n : {std::uint64_t{1} << 32, (std::uint64_t{1} << 32) + 12}) {
    SCOPED_TRACE(n);
    Counts group{};
    for (int s = 0; s < chart::SignCount; ++s) group.Observed[0][s] = n / 12;
    group.Observed[0][0] += n % 12;
    group.Known[0] = n;
    const CountResult result = Analyze(group, nullptr);
    const CellResult& aries = result.Planets[0].Cells[0];
    EXPECT_FALSE(IsNone(aries.Z));
    EXPECT_EQ(IsNone(aries.PExact), n > (std::uint64_t{1} << 32));
    EXPECT_EQ(IsNone(aries.PExactBonferroni), IsNone(aries.PExact));
    EXPECT_FALSE(aries.Significant && IsNone(aries.PExact));
    // With a control, the two groups' positions together.
    Counts control{};
    control.Observed[0][0] = control.Known[0] = 12;
    group.Known[0] = n - 12;
    group.Observed[0][0] -= 12;
    const CountResult against = Analyze(group, &control);
    EXPECT_FALSE(IsNone(against.Planets[0].Cells[0].Z));
    EXPECT_EQ(IsNone(against.Planets[0].Cells[0].PExact), n > (std::uint64_t{1} << 32));
  }
}

}  // namespace
}  // namespace skyl::count
