/*
 * Checks the aspect statistics against values computed beforehand in R. A small plan of four pairs
 * and three aspects, with two hand-made tallies, gives twelve cells that between them cover plain
 * comparisons, zero counts, a group without records and a control without records. The tests
 * analyse them with a control, without one, and with some records counted as fully known; counts
 * are compared exactly and the R values through ExpectClose.
 */
#include "aspects/aspect_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "count/statistics.h"

namespace skyl::aspects {
namespace {

constexpr double kNone = count::kNone;

// Sun-Moon, Sun-Mars, Moon-Mars, Mercury-Venus; conjunction, square, 45.
AspectPlan SmallPlan() {
  AspectPlan plan;
  // ASSERT_EQ cannot be used in a function that returns a value, so a failed parse is recorded
  // here and the test goes on with the plan as it stands.
  EXPECT_EQ(
      ParseAspectPlan(
          {.Pairs = "Sun-Moon,Sun-Mars,Moon-Mars,Mercury-Venus", .Aspects = "conj,sq,45"}, plan),
      "");
  return plan;
}

// A tally of the given n per pair and observed counts per pair and aspect.
AspectTally TallyOf(const AspectPlan& plan, const std::uint64_t (&n)[4],
                    const std::uint64_t (&observed)[4][3]) {
  AspectTally tally = NewTally(plan);
  for (std::size_t pair = 0; pair < 4; ++pair) {
    tally.Known[pair] = n[pair];
    // A pair's row in the tally is four counters wide here, although only three aspects are
    // filled. The square of Mercury-Venus is thus counter 3 * 4 + 1 = 13, while its result cell,
    // in rows of three, is 3 * 3 + 1 = 10.
    for (std::size_t a = 0; a < 3; ++a) tally.Observed[pair * 4 + a] = observed[pair][a];
  }
  return tally;
}

// Sun-Moon: a plain cell, one with no group record and one with no control
// record; Sun-Mars: no group position; Moon-Mars: no control position;
// Mercury-Venus: large counts, and a cell that neither group holds.
AspectTally Group(const AspectPlan& plan) {
  return TallyOf(plan, {100, 0, 60, 1000}, {{12, 0, 5}, {0, 0, 0}, {6, 60, 0}, {400, 100, 0}});
}
AspectTally Control(const AspectPlan& plan) {
  // Rows match Group's. The third aspect of Sun-Moon has 5 of 100 against 0 of 400, which gives an
  // expected count of 0: no ratio, yet still a z and a lower bound of the ratio.
  return TallyOf(plan, {400, 50, 0, 2000}, {{30, 7, 0}, {10, 5, 0}, {0, 0, 0}, {600, 180, 0}});
}

// Compares relatively, because the p values go down to about 1e-8, where an absolute tolerance of
// 1e-9 would hide real differences. An expected 0 cannot be divided by, and 0, 1 and 100 are also
// the limits of shares and percents, so these must be met exactly. None is NaN, which equals
// nothing, and needs its own branch.
void ExpectClose(double actual, double expected, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual << " for none";
  } else if (expected == 0 || expected == 1 || expected == 100) {
    EXPECT_EQ(actual, expected) << what;
  } else {
    EXPECT_NEAR(actual / expected, 1.0, 1e-9) << what << ": " << actual << " against " << expected;
  }
}

TEST(AspectAnalysisTest, AgainstAControlAgreesWithR) {
  // Printed by aspect_analysis_reference.R (R 4.2): percent, low, high,
  // expected, ratio, low, high, z, p, p_exact, p_bonferroni,
  // p_exact_bonferroni, p_bh; m = 5.
  const double reference[12][13] = {
      {12, 6.9994064370194868, 19.81209942671142, 7.5, 1.6000000000000001, 0.84995486858046509,
       3.0119246263928487, 1.4510090708772068, 0.1467773343774012, 0.15890536457777818,
       0.73388667188700607, 0.79452682288889087, 0.26484227429629698},
      {0, 0, 3.6993498206985658, 1.75, 0, 0, 4.5959385545640634, -1.3322341649209255,
       0.18278325309796961, 0.35414402688509589, 0.91391626548984806, 1, 0.38701800568901301},
      {5, 2.1543679154367985, 11.175046923191911, 0, kNone, 2.4349166804384494, kNone,
       4.4946657497549474, 6.9679310728498382e-06, 0.00029496214282815936, 3.4839655364249193e-05,
       0.0014748107141407969, 0.00073740535707039843},
      {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
      {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
      {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
      {10, 4.6642834473884189, 20.14946472397877, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
       kNone, kNone, kNone},
      {100, 93.982814785791007, 100, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
       kNone},
      {0, 0, 6.0171852142089834, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
       kNone},
      {40, 37.00747812113773, 43.069057048573377, 300, 1.3333333333333333, 1.2049884327286688,
       1.475348417869905, 5.4772255750516612, 4.3204630578274968e-08, 5.6563246661663301e-08,
       2.1602315289137485e-07, 2.8281623330831648e-07, 2.8281623330831648e-07},
      {10, 8.2909443593095702, 12.015196319534839, 90, 1.1111111111111112, 0.88072906994721523,
       1.4017567301469447, 0.8875895031209079, 0.3747616020786691, 0.38701800568901301, 1, 1,
       0.38701800568901301},
      {0, 0, 0.38267584855551223, 0, kNone, 0, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
  };
  const AspectPlan plan = SmallPlan();
  const AspectTally group = Group(plan);
  const AspectTally control = Control(plan);
  const AspectResult result = AnalyzeAspects(plan, group, &control);
  EXPECT_TRUE(result.HasControl);
  EXPECT_EQ(result.Confidence, 0.95);
  // Cells 0, 1, 2, 9 and 10 have a z. Cells 3 to 5 lack group records, 6 to 8 lack control
  // records, and in cell 11 both counts are 0, so the pooled share is 0.
  EXPECT_EQ(result.TestedCells, 5);
  // Stops the test on a wrong size, as the loop below would index past the end.
  ASSERT_EQ(result.Cells.size(), 12u);
  const std::uint64_t counts[12][4] = {
      {12, 100, 30, 400}, {0, 100, 7, 400},       {5, 100, 0, 400},       {0, 0, 10, 50},
      {0, 0, 5, 50},      {0, 0, 0, 50},          {6, 60, 0, 0},          {60, 60, 0, 0},
      {0, 60, 0, 0},      {400, 1000, 600, 2000}, {100, 1000, 180, 2000}, {0, 1000, 0, 2000},
  };
  for (std::size_t i = 0; i < 12; ++i) {
    const AspectCell& cell = result.Cells[i];
    const std::string what = "cell " + std::to_string(i);
    EXPECT_EQ(cell.Observed, counts[i][0]) << what;
    EXPECT_EQ(cell.N, counts[i][1]) << what;
    EXPECT_EQ(cell.ControlObserved, counts[i][2]) << what;
    EXPECT_EQ(cell.ControlN, counts[i][3]) << what;
    const double values[13] = {
        cell.Percent,     cell.PercentLow,       cell.PercentHigh, cell.Expected, cell.Ratio,
        cell.RatioLow,    cell.RatioHigh,        cell.Z,           cell.P,        cell.PExact,
        cell.PBonferroni, cell.PExactBonferroni, cell.PBh};
    // For cell 0, E is 100 * 30 / 400 = 7.5 and the ratio 12 / 7.5 = 1.6. Its exact p of 0.1589 is
    // multiplied by m = 5 for Bonferroni, giving 0.7945, and by 5 / 3 for Benjamini-Hochberg, as
    // the third smallest of five, giving 0.2648.
    for (int v = 0; v < 13; ++v) {
      ExpectClose(values[v], reference[i][v], what + " value " + std::to_string(v));
    }
    // Significant: the exact test's Bonferroni p below 0.05.
    EXPECT_EQ(cell.Significant, i == 2 || i == 9) << what;
  }
}

TEST(AspectAnalysisTest, WithoutAControlOnlyCountsAndIntervals) {
  // Printed by aspect_analysis_reference.R at a level of 0.9.
  const double reference[4][3] = {
      {12, 7.6326008119562347, 18.36944596756501},
      {0, 0, 2.6342720783174305},
      {100, 95.685320140672985, 100},
      {40, 37.482083254221124, 42.571881610574088},
  };
  // Indexes into Cells, one for each reference row: 12 of 100, 0 of 100, 60 of 60 and 400 of 1000.
  const std::size_t cells[4] = {0, 1, 7, 9};
  const AspectPlan plan = SmallPlan();
  const AspectTally group = Group(plan);
  const AspectResult result = AnalyzeAspects(plan, group, nullptr, 0.9);
  EXPECT_FALSE(result.HasControl);
  EXPECT_EQ(result.Confidence, 0.9);
  EXPECT_EQ(result.TestedCells, 0);
  ASSERT_EQ(result.Cells.size(), 12u);
  for (int k = 0; k < 4; ++k) {
    const AspectCell& cell = result.Cells[cells[k]];
    const std::string what = "cell " + std::to_string(cells[k]);
    ExpectClose(cell.Percent, reference[k][0], what);
    ExpectClose(cell.PercentLow, reference[k][1], what);
    ExpectClose(cell.PercentHigh, reference[k][2], what);
  }
  for (const AspectCell& cell : result.Cells) {
    EXPECT_EQ(cell.ControlObserved, 0u);
    EXPECT_EQ(cell.ControlN, 0u);
    for (const double value :
         {cell.Expected, cell.Ratio, cell.RatioLow, cell.RatioHigh, cell.Z, cell.P, cell.PExact,
          cell.PBonferroni, cell.PExactBonferroni, cell.PBh}) {
      EXPECT_TRUE(std::isnan(value));
    }
    EXPECT_FALSE(cell.Significant);
    // The percent needs no control, so it is none just for the Sun-Mars cells, whose N is 0.
    EXPECT_EQ(std::isnan(cell.Percent), cell.N == 0);
  }
}

TEST(AspectAnalysisTest, ReadsTheTallyOfRecordsWithEveryPointKnown) {
  // n is FullyKnown plus the pair's own Known.
  const AspectPlan plan = SmallPlan();
  AspectTally group = Group(plan);
  group.FullyKnown = 10;
  const AspectResult result = AnalyzeAspects(plan, group, nullptr);
  EXPECT_EQ(result.Cells[0].N, 110u);
  // Sun-Mars has no record of its own, so N is 0 + 10, and the percent becomes a true 0 instead of
  // none.
  EXPECT_EQ(result.Cells[3].N, 10u);
  EXPECT_EQ(result.Cells[3].Percent, 0);
}

}  // namespace
}  // namespace skyl::aspects
