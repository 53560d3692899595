/*
 * Holds Analyze to reference values on small tables built from literal counts. Tables run against
 * independence or against a control, and the expected counts, z, p, corrections and intervals are
 * compared with the printed numbers through ExpectClose, which also handles a value that must be
 * absent. Further tests isolate single rules: no continuity correction, the confidence level,
 * tables with nothing to test, and when a cell is marked. Counts are written row by row in the
 * layout of Cells, so a literal's position is the cell's index.
 */
#include "crosstab/crosstab_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "crosstab/crosstab_test_util.h"

namespace skyl::crosstab {
namespace {

// The reference values were printed by crosstab_analysis_reference.R (R 4.2).
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

using chart::Grouping;

// Compares by ratio, so that a p value near 1e-4 and a chi-square near 17 get the same tolerance
// of one part in 1e9. A NaN expected means the value must be absent, and needs its own branch
// because NaN equals nothing, itself included.
void ExpectClose(double actual, double expected, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual << " where none applies";
  } else if (expected == 0 || expected == 1) {
    // Zero cannot be divided by, and a p value capped at 1 must be exactly 1: 0.380 x 9 is 3.42
    // before the cap.
    EXPECT_EQ(actual, expected) << what;
  } else {
    EXPECT_NEAR(actual / expected, 1.0, 1e-9) << what << ": " << actual << " against " << expected;
  }
}

// Three rows of four columns, for points 0 and 1. MoveTogether is false for that pair, so cells
// tested against independence can be marked.
const CrosstabAxes kModalityByElement{{0, Grouping::kModality}, {1, Grouping::kElement}};
const CrosstabAxes kElementByPolarity{{0, Grouping::kElement}, {1, Grouping::kPolarity}};

// Row sums are 26, 23 and 35, column sums 22, 27, 35 and 0, of n = 84. Cell (0, 0) thus expects 26
// x 22 / 84 = 6.81, and its z is (12 - 6.81) / sqrt(6.81 x (1 - 26/84) x (1 - 22/84)) = 2.79.
TEST(CrosstabAnalysisTest, IndependenceAgainstR) {
  // Water is empty: the test runs over 3 x 3 levels.
  const CrosstabCounts group = Table(kModalityByElement, {12, 5, 9, 0, 3, 14, 6, 0, 7, 8, 20, 0});
  const CrosstabResult result = Analyze(group, nullptr);
  EXPECT_FALSE(result.HasControl);
  EXPECT_EQ(result.Rows, 3);
  EXPECT_EQ(result.Cols, 4);
  EXPECT_EQ(result.N, 84u);
  EXPECT_EQ(result.Records, 87u);
  ASSERT_EQ(result.Cells.size(), 12u);
  // Nine of the twelve: a cell of the empty column has expected 0 and must not raise the factor of
  // Bonferroni's correction.
  EXPECT_EQ(result.TestedCells, 9);
  EXPECT_EQ(result.Table.Test, TableTest::kTested);
  ExpectClose(result.Table.Chi2, 17.840814258205562, "chi2");
  EXPECT_EQ(result.Table.Df, 4);
  ExpectClose(result.Table.P, 0.0013257019749650372, "table p");
  ExpectClose(result.Table.CramerV, 0.32587623872493265, "V");
  // The smallest expected count is cell (1, 0)'s, 23 x 22 / 84 = 6.02. The empty column's zeros
  // are outside the test's table and do not count as low.
  EXPECT_FALSE(result.Table.LowExpected);

  struct Reference {
    int row, col;
    double expected, z, p, p_bonferroni, low, high;
  } cells[] = {
      {0, 0, 6.8095238095238093, 2.7862384191628866, 0.0053323635741846032, 0.047991272167661428,
       8.3650205405669151, 23.330102917623069},
      {0, 1, 8.3571428571428577, -1.6965582315198564, 0.089780212175164339, 0.80802190957647901,
       2.5690561091495439, 13.18826282261811},
      {0, 2, 10.833333333333334, -0.87766267847523816, 0.38012680385458059, 1, 5.7400212876644829,
       19.124614516344501},
      {1, 0, 6.0238095238095237, -1.6828187371618735, 0.09241018663873643, 0.8316916797486279,
       1.2219669231335379, 9.9816935725134481},
      {1, 1, 7.3928571428571432, 3.461660565614201, 0.00053685377548550589, 0.0048316839793695531,
       10.195742148970748, 26.053039745339902},
      {1, 2, 9.5833333333333339, -1.7784646649581299, 0.075327570356971435, 0.67794813321274294,
       3.3145809935835322, 14.719567156244453},
      {2, 0, 9.1666666666666661, -1.0906157963505143, 0.27544197586124242, 1, 4.0952550622407164,
       16.215722305647603},
      {2, 1, 11.25, -1.54010708217364, 0.12353425375256949, 1, 4.9051709909559387,
       17.682635594992714},
      {2, 2, 14.583333333333334, 2.4315707769153434, 0.015033510820242815, 0.13530159738218533,
       15.974690895549552, 33.935066307123094},
  };
  for (const Reference& ref : cells) {
    const CellResult& cell = result.At(ref.row, ref.col);
    const std::string what = std::to_string(ref.row) + "," + std::to_string(ref.col);
    EXPECT_EQ(cell.Row, ref.row);
    EXPECT_EQ(cell.Col, ref.col);
    ExpectClose(cell.Expected, ref.expected, what + " expected");
    ExpectClose(cell.Ratio, static_cast<double>(cell.Observed) / ref.expected, what + " ratio");
    ExpectClose(cell.Z, ref.z, what + " z");
    ExpectClose(cell.P, ref.p, what + " p");
    ExpectClose(cell.PBonferroni, ref.p_bonferroni, what + " p_bonferroni");
    ExpectClose(cell.Percent, 100.0 * static_cast<double>(cell.Observed) / 84, what + " percent");
    ExpectClose(cell.PercentLow, ref.low, what + " percent_low");
    ExpectClose(cell.PercentHigh, ref.high, what + " percent_high");
    // Independence has no exact test and no interval of the ratio.
    for (const double none :
         {cell.RatioLow, cell.RatioHigh, cell.PExact, cell.PExactBonferroni, cell.PBh}) {
      EXPECT_TRUE(std::isnan(none)) << what;
    }
    EXPECT_EQ(cell.ControlObserved, 0u);
    // Without an exact test the corrected normal p decides. Cell (2, 2) shows the correction at
    // work: its p of 0.015 is below 0.05, but 9 x 0.015 = 0.135 is not, while cell (0, 0) just
    // passes at 0.048.
    EXPECT_EQ(cell.Significant, ref.p_bonferroni < 0.05) << what;
  }
  // The empty column: expected 0, nothing tested.
  for (int r = 0; r < 3; ++r) {
    const CellResult& water = result.At(r, 3);
    EXPECT_EQ(water.Observed, 0u);
    EXPECT_EQ(water.Expected, 0);
    EXPECT_EQ(water.Percent, 0);
    for (const double none : {water.Ratio, water.Z, water.P, water.PBonferroni}) {
      EXPECT_TRUE(std::isnan(none));
    }
    EXPECT_FALSE(water.Significant);
  }
}

// Rows of 12 and 10 and columns of 11 and 11 expect 6, 6, 5 and 5, each missed by 3: 9/6 + 9/6 +
// 9/5 + 9/5 = 6.6. Yates's correction would shrink each miss to 2.5 and give 4.58.
TEST(CrosstabAnalysisTest, TwoByTwoIndependenceHasNoContinuityCorrection) {
  const CrosstabAxes axes{{0, Grouping::kPolarity}, {1, Grouping::kPolarity}};
  const CrosstabResult result = Analyze(Table(axes, {9, 3, 2, 8}), nullptr);
  ExpectClose(result.Table.Chi2, 6.5999999999999996, "chi2");
  EXPECT_EQ(result.Table.Df, 1);
  ExpectClose(result.Table.P, 0.010197876776240266, "p");
  ExpectClose(result.Table.CramerV, 0.54772255750516607, "V");
  ExpectClose(result.At(0, 0).Z, 2.5690465157330258, "z");
  // The smallest expected count, 10 x 11 / 22, is 5: not below.
  ExpectClose(result.At(1, 0).Expected, 5, "expected");
  EXPECT_FALSE(result.Table.LowExpected);
}

// Here n = 29 and K = 152, so cell 0 expects 29 x 30 / 152 = 5.72. Its z pools both groups: the
// share 40 / 181 sets the variance for the difference between 10 / 29 and 30 / 152, which gives
// 1.75.
TEST(CrosstabAnalysisTest, AgainstAControlAgainstR) {
  const CrosstabCounts group = Table(kElementByPolarity, {10, 4, 2, 0, 6, 7, 0, 0});
  const CrosstabCounts control = Table(kElementByPolarity, {30, 28, 25, 0, 20, 22, 27, 0});
  const CrosstabResult result = Analyze(group, &control);
  EXPECT_TRUE(result.HasControl);
  EXPECT_EQ(result.N, 29u);
  EXPECT_EQ(result.ControlN, 152u);
  EXPECT_EQ(result.ControlRecords, 155u);
  // Cells 3 and 7 are empty in both groups and are left out; cell 6 holds none of the group's
  // records but 27 of the control's and is tested.
  EXPECT_EQ(result.TestedCells, 6);
  EXPECT_EQ(result.Table.Test, TableTest::kTested);
  ExpectClose(result.Table.Chi2, 11.713171324935201, "chi2");
  EXPECT_EQ(result.Table.Df, 5);
  ExpectClose(result.Table.P, 0.038936534969072206, "table p");
  ExpectClose(result.Table.CramerV, 0.25438878459736342, "V");
  // The expected counts meant are those of the two groups pooled, not cell.Expected: cell 4 has (6
  // + 20) x 29 / 181 = 4.17.
  EXPECT_TRUE(result.Table.LowExpected);

  // p_bh comes from the six exact p values in ascending order, each times 6 over its rank and then
  // lowered to the smallest such product at a higher rank. Cell 2, third, has 0.2592 x 6 / 3 =
  // 0.518 but takes 0.2658 x 6 / 4 = 0.399 from cell 5, fourth.
  struct Reference {
    int cell;
    double expected, ratio_low, ratio_high, z, p, p_exact, p_bonferroni, p_exact_bonferroni, p_bh;
  } cells[] = {
      {0, 5.7236842105263159, 0.9632993500759055, 3.168745817030477, 1.7538494026059215,
       0.079456315357858548, 0.090377340473940596, 0.47673789214715129, 0.5422640428436436,
       0.2711320214218218},
      {1, 5.3421052631578947, 0.28400312231671748, 1.9741128951158224, -0.59866040972048673,
       0.54939936299032766, 0.79062197415985624, 1, 1, 0.79062197415985624},
      {2, 4.7697368421052628, 0.10502303483874979, 1.674120020901904, -1.3229954416869241,
       0.18583689371680784, 0.25922730760720208, 1, 1, 0.39867571242154631},
      // The interval holds the ratio: no control record and none of the
      // group's, a low bound of 0 and no high bound.
      {3, 0, 0, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
      {4, 3.8157894736842106, 0.69162191769515358, 3.5749085930960511, 1.0597515370752872,
       0.28925764975341506, 0.3833857100816111, 1, 1, 0.46006285209793329},
      {5, 4.1973684210526319, 0.78611842094942763, 3.5379682023392434, 1.3001914346763614,
       0.19353536555327036, 0.26578380828103088, 1, 1, 0.39867571242154631},
      // At O = 0 the low bound is 0.
      {6, 5.1513157894736841, 0, 1.4788794824439313, -2.4605829711184364, 0.013871149452903249,
       0.0091178343828619314, 0.083226896717419493, 0.054707006297171588, 0.054707006297171588},
      {7, 0, 0, kNone, kNone, kNone, kNone, kNone, kNone, kNone},
  };
  for (const Reference& ref : cells) {
    const CellResult& cell = result.Cells[static_cast<std::size_t>(ref.cell)];
    const std::string what = "cell " + std::to_string(ref.cell);
    EXPECT_EQ(cell.Row * 2 + cell.Col, ref.cell);
    ExpectClose(cell.Expected, ref.expected, what + " expected");
    ExpectClose(cell.Ratio,
                ref.expected > 0 ? static_cast<double>(cell.Observed) / ref.expected : kNone,
                what + " ratio");
    ExpectClose(cell.RatioLow, ref.ratio_low, what + " ratio_low");
    ExpectClose(cell.RatioHigh, ref.ratio_high, what + " ratio_high");
    ExpectClose(cell.Z, ref.z, what + " z");
    ExpectClose(cell.P, ref.p, what + " p");
    ExpectClose(cell.PExact, ref.p_exact, what + " p_exact");
    ExpectClose(cell.PBonferroni, ref.p_bonferroni, what + " p_bonferroni");
    ExpectClose(cell.PExactBonferroni, ref.p_exact_bonferroni, what + " p_exact_bonferroni");
    ExpectClose(cell.PBh, ref.p_bh, what + " p_bh");
    // Significance follows the exact test: cell 6's z test alone would pass
    // Bonferroni at 0.083, its exact test does not at 0.0547.
    EXPECT_FALSE(cell.Significant) << what;
  }
  EXPECT_EQ(result.Cells[6].ControlObserved, 27u);
}

// At 0 of 29 the percent's interval is Wilson's score interval, whose high end is z^2 / (n + z^2)
// = 3.84 / 32.84 = 11.70 percent; a plain normal interval would have no width there.
TEST(CrosstabAnalysisTest, ConfidenceSetsTheIntervals) {
  const CrosstabCounts group = Table(kElementByPolarity, {10, 4, 2, 0, 6, 7, 0, 0});
  const CrosstabCounts control = Table(kElementByPolarity, {30, 28, 25, 0, 20, 22, 27, 0});
  const CrosstabResult at95 = Analyze(group, &control);
  ExpectClose(at95.Cells[6].PercentLow, 0, "low at 0 of 29");
  ExpectClose(at95.Cells[6].PercentHigh, 11.69697984997407, "high at 0 of 29");
  const CrosstabResult at90 = Analyze(group, &control, 0.9);
  EXPECT_EQ(at90.Confidence, 0.9);
  ExpectClose(at90.Cells[0].PercentLow, 21.859139479797488, "percent_low");
  ExpectClose(at90.Cells[0].PercentHigh, 49.754657290377516, "percent_high");
  // At 90 percent the ratio's low end rises to 1.06 from 0.96 at 95 percent, so the narrower
  // interval no longer holds 1.
  ExpectClose(at90.Cells[0].RatioLow, 1.0600622480967412, "ratio_low");
  ExpectClose(at90.Cells[0].RatioHigh, 2.8795014552981568, "ratio_high");
  // The tests do not depend on the level.
  EXPECT_EQ(at90.Cells[0].PExact, at95.Cells[0].PExact);
  EXPECT_EQ(at90.Table.Chi2, at95.Table.Chi2);
}

// Tables the tests cannot be made on, worked by hand.
TEST(CrosstabAnalysisTest, UntestableTables) {
  const CrosstabCounts empty = Table(kElementByPolarity, {0, 0, 0, 0, 0, 0, 0, 0});
  const CrosstabCounts one_cell = Table(kElementByPolarity, {0, 0, 0, 5, 0, 0, 0, 0});
  const CrosstabCounts one_row = Table(kElementByPolarity, {0, 0, 2, 5, 0, 0, 0, 0});
  const CrosstabCounts other = Table(kElementByPolarity, {1, 1, 1, 1, 1, 1, 1, 1});

  // n = 0 makes every percent 0 / 0. Expected is absent as well, although n K_ij / K would come to
  // 0, and the control's counts are still reported.
  const CrosstabResult no_records = Analyze(empty, &other);
  EXPECT_EQ(no_records.Table.Test, TableTest::kNoRecords);
  EXPECT_TRUE(std::isnan(no_records.Table.Chi2));
  EXPECT_EQ(no_records.TestedCells, 0);
  for (const CellResult& cell : no_records.Cells) {
    EXPECT_TRUE(std::isnan(cell.Percent));
    EXPECT_TRUE(std::isnan(cell.Expected));
    EXPECT_EQ(cell.ControlObserved, 1u);
  }
  EXPECT_EQ(Analyze(empty, nullptr).Table.Test, TableTest::kNoRecords);

  // K = 0 removes what needs the control; the percent remains, 5 of the group's own 7.
  const CrosstabResult no_control = Analyze(one_row, &empty);
  EXPECT_EQ(no_control.Table.Test, TableTest::kNoControlRecords);
  EXPECT_EQ(no_control.TestedCells, 0);
  ExpectClose(no_control.Cells[3].Percent, 100.0 * 5 / 7, "percent");
  EXPECT_TRUE(std::isnan(no_control.Cells[3].Expected));

  // All of both groups in one cell: a pooled share of 1 there, 0 elsewhere.
  const CrosstabResult same_cell = Analyze(one_cell, &one_cell);
  EXPECT_EQ(same_cell.Table.Test, TableTest::kTooFewCells);
  EXPECT_FALSE(same_cell.Table.LowExpected);
  EXPECT_EQ(same_cell.TestedCells, 0);
  // 5 x 5 / 5 expects 5, so the ratio stands at 1 although z has no variance to divide by.
  ExpectClose(same_cell.Cells[3].Ratio, 1, "ratio");
  EXPECT_TRUE(std::isnan(same_cell.Cells[3].Z));
  EXPECT_TRUE(std::isnan(same_cell.Cells[3].PExact));

  // One row holds every record: no degree of freedom, and 1 - R_i / n = 0.
  const CrosstabResult single_row = Analyze(one_row, nullptr);
  EXPECT_EQ(single_row.Table.Test, TableTest::kTooFewCells);
  EXPECT_EQ(single_row.TestedCells, 0);
  ExpectClose(single_row.Cells[2].Expected, 2, "expected");
  ExpectClose(single_row.Cells[2].Ratio, 1, "ratio");
  EXPECT_TRUE(std::isnan(single_row.Cells[2].Z));

  EXPECT_EQ(NotTestedReason(TableTest::kTested), "");
  EXPECT_EQ(NotTestedReason(TableTest::kNoRecords), "no record with both positions known");
  EXPECT_EQ(NotTestedReason(TableTest::kNoControlRecords),
            "no control record with both positions known");
  EXPECT_EQ(NotTestedReason(TableTest::kTooFewCells),
            "too few levels hold a record: no degree of freedom");
}

TEST(CrosstabAnalysisTest, ASignificantCellAgainstAControl) {
  // 40 of 50 in the first cell against 100 of 1000: Fisher's p is far below
  // 0.05 / 2 whatever its exact value, and the other cell is its mirror.
  const CrosstabAxes axes{{0, Grouping::kPolarity}, {1, Grouping::kPolarity}};
  const CrosstabCounts group = Table(axes, {40, 10, 0, 0});
  const CrosstabCounts control = Table(axes, {100, 900, 0, 0});
  const CrosstabResult result = Analyze(group, &control);
  EXPECT_EQ(result.TestedCells, 2);
  EXPECT_TRUE(result.Cells[0].Significant);
  EXPECT_TRUE(result.Cells[1].Significant);
  EXPECT_LT(result.Cells[0].PExactBonferroni, 1e-20);
  // Swapping the two columns of the 2 x 2 table leaves the hypergeometric probabilities as they
  // were, so cell 1's p must be identical, not merely close.
  EXPECT_EQ(result.Cells[0].PExact, result.Cells[1].PExact);
  EXPECT_FALSE(result.Cells[2].Significant);
}

// Two of Sun, Mercury and Venus are never independent: against independence
// the same table keeps every value but marks no cell; against a control
// they are marked as any other points.
TEST(CrosstabAnalysisTest, PointsThatMoveTogetherAreNotMarkedAgainstIndependence) {
  // Both orders are given, since rows and columns may hold the points either way. A pair with just
  // one of the three, such as 2 and 4, is not bound.
  const struct {
    int a, b;
    bool together;
  } pairs[] = {{0, 2, true},  {2, 0, true},  {0, 3, true}, {3, 2, true},
               {0, 1, false}, {1, 3, false}, {2, 4, false}};
  for (const auto& pair : pairs) {
    EXPECT_EQ(MoveTogether(pair.a, pair.b), pair.together) << pair.a << "-" << pair.b;
  }
  // The modality-by-element table of IndependenceAgainstR, whose cells
  // (0, 0) and (1, 1) stay significant after Bonferroni.
  const std::initializer_list<std::uint64_t> counts = {12, 5, 9, 0, 3, 14, 6, 0, 7, 8, 20, 0};
  const CrosstabResult apart = Analyze(Table(kModalityByElement, counts), nullptr);
  const CrosstabAxes sun_venus{{0, Grouping::kModality}, {3, Grouping::kElement}};
  const CrosstabResult together = Analyze(Table(sun_venus, counts), nullptr);
  EXPECT_TRUE(apart.Marked);
  EXPECT_FALSE(together.Marked);
  EXPECT_TRUE(apart.At(0, 0).Significant);
  EXPECT_TRUE(apart.At(1, 1).Significant);
  for (std::size_t i = 0; i < apart.Cells.size(); ++i) {
    EXPECT_FALSE(together.Cells[i].Significant) << i;
    // ExpectClose rather than EXPECT_EQ, because the empty column's cells hold NaN in both
    // results.
    ExpectClose(together.Cells[i].PBonferroni, apart.Cells[i].PBonferroni, "p_bonferroni");
  }
  EXPECT_EQ(together.Table.Chi2, apart.Table.Chi2);
  const CrosstabAxes sun_mercury{{0, Grouping::kPolarity}, {2, Grouping::kPolarity}};
  // The counts of ASignificantCellAgainstAControl under a bound pair: the control's joint table
  // already carries the tie between the points, so marking stays on.
  const CrosstabCounts control = Table(sun_mercury, {100, 900, 0, 0});
  const CrosstabResult against = Analyze(Table(sun_mercury, {40, 10, 0, 0}), &control);
  EXPECT_TRUE(against.Marked);
  EXPECT_TRUE(against.Cells[0].Significant);
}

}  // namespace
}  // namespace skyl::crosstab
