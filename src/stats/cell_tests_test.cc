/*
 * Checks the cell tests, the family corrections, the effect sizes and the distribution tails
 * against values computed elsewhere, mostly by R. Each cell case starts from NoStatistics, so a
 * field that the code under test leaves alone shows up as none, and ExpectClose treats none as an
 * expected value in its own right.
 */
#include "stats/cell_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/corrections.h"
#include "stats/distributions.h"
#include "stats/exact_tests.h"
#include "stats/intervals.h"

namespace skyl::stats {
namespace {

// The reference values were printed by cell_tests_reference.R (R 4.2).

void ExpectClose(double actual, double expected, const char* what) {
  // NaN compares unequal to everything, itself included, so none needs its own branch. An expected
  // 0 needs one too, since the last branch divides by the expected value to get a relative
  // tolerance.
  if (IsNone(expected)) {
    EXPECT_TRUE(IsNone(actual)) << what << ": " << actual << " where none is expected";
  } else if (expected == 0) {
    EXPECT_EQ(actual, 0) << what;
  } else {
    EXPECT_NEAR(actual / expected, 1.0, 1e-12) << what << ": " << actual << " against " << expected;
  }
}

const double kZ95 = TwoSidedNormalQuantile(0.95);

TEST(CellTestsTest, AgainstAShareAsBinomTestAndPropTest) {
  // In the second row E = 1067 / 12 = 88.92, so the ratio is 120 / 88.92 = 1.35 and z = 31.08 /
  // sqrt(88.92 * 11 / 12) = 3.443.
  const struct {
    std::uint64_t o, n;
    double share, z, exact, ratio_low, ratio_high;
  } cases[] = {
      {6, 24, 1.0 / 6, 1.0954451150103321, 0.27248838118031499, 0.71996197371570025,
       2.6939666403092399},
      {120, 1067, 1.0 / 12, 3.4429465417712737, 0.0010504353317950124, 1.138574574523411,
       1.593947109004614},
  };
  for (const auto& c : cases) {
    CellStatistics cell = NoStatistics();
    const double expected = static_cast<double>(c.n) * c.share;
    SetRatioOverShare(cell, c.o, c.n, expected, c.share, kZ95);
    SetShareTest(cell, c.o, c.n, expected, c.share, 1 - c.share);
    ExpectClose(cell.Expected, expected, "expected");
    ExpectClose(cell.Ratio, static_cast<double>(c.o) / expected, "ratio");
    ExpectClose(cell.RatioLow, c.ratio_low, "ratio low");
    ExpectClose(cell.RatioHigh, c.ratio_high, "ratio high");
    ExpectClose(cell.Z, c.z, "z");
    // The exact p is a sum of many density terms, so it gets a looser relative tolerance than the
    // closed forms.
    EXPECT_NEAR(cell.PExact, c.exact, 1e-9 * c.exact);
    // The tests leave the family's values to CorrectFamily.
    EXPECT_TRUE(IsNone(cell.P) && IsNone(cell.PBonferroni) && IsNone(cell.PBh));
  }
}

TEST(CellTestsTest, AgainstAControlAsPropTestAndFisherTest) {
  // In the first row E = 100 * 1000 / 10000 = 10 and the ratio is 1.2. In the second E is 0, yet
  // the pooled share is 6 / 31, so z and Fisher's p still exist.
  const struct {
    std::uint64_t o, n, c, cn;
    double expected, z, fisher, katz_low, katz_high;
  } cases[] = {
      {12, 100, 1000, 10000, 10, 0.66277522698354585, 0.50158864780125612, 0.70350084010739322,
       2.0469058711858481},
      // No control in the cell: no ratio, and no bound above it.
      {6, 24, 0, 7, 0, 1.4730919862656238, 0.29283249194261429, 0.26222491503975087, kNone},
      // None of the group: the ratio 0, and its interval from 0.
      {0, 50, 5, 60, 4.166666666666667, -2.0892772350933622, 0.061934616680393961, 0,
       1.9198118571696086},
  };
  for (const auto& c : cases) {
    CellStatistics cell = NoStatistics();
    SetControlTest(cell, c.o, c.n, c.c, c.cn, kZ95);
    ExpectClose(cell.Expected, c.expected, "expected");
    ExpectClose(cell.Ratio, c.expected > 0 ? static_cast<double>(c.o) / c.expected : kNone,
                "ratio");
    ExpectClose(cell.Z, c.z, "z");
    EXPECT_NEAR(cell.PExact, c.fisher, 1e-9 * c.fisher);
    ExpectClose(cell.RatioLow, c.katz_low, "katz low");
    ExpectClose(cell.RatioHigh, c.katz_high, "katz high");
  }
  // A pooled share of 0 or 1: no z, no exact test.
  for (const auto& [o, c] : {std::pair{0, 0}, std::pair{10, 20}}) {
    // 0 of 10 with 0 of 20 pools to 0, and 10 of 10 with 20 of 20 pools to 1.
    CellStatistics cell = NoStatistics();
    SetControlTest(cell, static_cast<std::uint64_t>(o), 10, static_cast<std::uint64_t>(c), 20,
                   kZ95);
    EXPECT_TRUE(IsNone(cell.Z) && IsNone(cell.PExact)) << o;
  }
  // Past 2^32 trials in all, no exact sum: the z alone.
  CellStatistics huge = NoStatistics();
  // n alone is still within kMostExact; only together with the control's 2 does it pass the limit,
  // so this checks that both groups are counted.
  SetControlTest(huge, 1, kMostExact, 1, 2, kZ95);
  EXPECT_FALSE(IsNone(huge.Z));
  EXPECT_TRUE(IsNone(huge.PExact));
}

TEST(CellTestsTest, CorrectionsAsPAdjust) {
  // p.adjust(c(0.01, NA, 0.04, 0.03, 0.005, NA, 0.2), ...).
  const std::vector<double> p = {0.01, kNone, 0.04, 0.03, 0.005, kNone, 0.2};
  // With m = 5, smallest first: 0.005 * 5 = 0.025, 0.01 * 4 = 0.04, 0.03 * 3 = 0.09, then 0.04 * 2
  // = 0.08, which the running maximum lifts to 0.09, and 0.2 * 1 = 0.2.
  const std::vector<double> holm = {
      0.040000000000000001, kNone, 0.089999999999999997, 0.089999999999999997,
      0.025000000000000001, kNone, 0.20000000000000001};
  // Largest first: 0.2 * 5/5 = 0.2, 0.04 * 5/4 = 0.05, 0.03 * 5/3 = 0.05, 0.01 * 5/2 = 0.025,
  // 0.005 * 5/1 = 0.025.
  const std::vector<double> bh = {
      0.025000000000000001, kNone, 0.050000000000000003, 0.050000000000000003,
      0.025000000000000001, kNone, 0.20000000000000001};
  const std::vector<double> bonferroni = {0.050000000000000003,
                                          kNone,
                                          0.20000000000000001,
                                          0.14999999999999999,
                                          0.025000000000000001,
                                          kNone,
                                          1};
  std::vector<double> adjusted(p.size());
  Holm(p, adjusted);
  for (std::size_t i = 0; i < p.size(); ++i) ExpectClose(adjusted[i], holm[i], "holm");
  BenjaminiHochberg(p, adjusted);
  for (std::size_t i = 0; i < p.size(); ++i) ExpectClose(adjusted[i], bh[i], "bh");
  for (std::size_t i = 0; i < p.size(); ++i) {
    // The 5 is the number of entries that are not NaN; Bonferroni takes m from its caller, where
    // the other two count it themselves.
    ExpectClose(Bonferroni(p[i], 5), bonferroni[i], "bonferroni");
  }

  // A family: the cells with a z are its m; each one's normal p, and both
  // corrections over them.
  std::vector<CellStatistics> cells(4, NoStatistics());
  // The second cell has neither a z nor an exact p, so m is 3, not 4.
  const double z[] = {2.5758293035489004, kNone, 1.959963984540054, 0.5};
  const double exact[] = {0.01, kNone, 0.04, 0.7};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].Z = z[i];
    cells[i].PExact = exact[i];
  }
  // The family points into cells, which must not grow or move while these pointers are in use.
  std::vector<CellStatistics*> family;
  for (CellStatistics& cell : cells) family.push_back(&cell);
  EXPECT_EQ(CorrectFamily(family), 3);
  ExpectClose(cells[0].P, NormalTwoSided(z[0]), "p");
  EXPECT_NEAR(cells[0].P, 0.01, 1e-12);
  EXPECT_NEAR(cells[2].P, 0.05, 1e-12);
  EXPECT_NEAR(cells[0].PBonferroni, 0.03, 1e-12);
  ExpectClose(cells[2].PExactBonferroni, 0.12, "exact bonferroni");
  // 0.7 * 3 = 2.1 is capped at 1.
  ExpectClose(cells[3].PExactBonferroni, 1, "exact bonferroni");
  // p.adjust(c(0.01, 0.04, 0.7), "BH"): 0.03, 0.06, 0.7.
  ExpectClose(cells[0].PBh, 0.03, "bh");
  // The second smallest of three: 0.04 * 3/2 = 0.06, below the 0.7 that comes before it in the
  // running minimum.
  ExpectClose(cells[2].PBh, 0.06, "bh");
  ExpectClose(cells[3].PBh, 0.7, "bh");
  EXPECT_TRUE(IsNone(cells[1].P) && IsNone(cells[1].PBonferroni) && IsNone(cells[1].PBh));
}

TEST(CellTestsTest, EffectSizesAsChisqTestGivesThem) {
  // chisq.test(c(10, 20, 30)): chi2 10 over 60 records.
  ExpectClose(CohenW(10, 60), 0.40824829046386302, "w");
  // The 2 x 3 table (10, 20, 30; 20, 20, 20): chi2 5.333 over 120 records.
  ExpectClose(CramerV(16.0 / 3, 120, 1), 0.21081851067789195, "V");
  // (0.3 - 0.2)^2 / 0.2 = 0.05.
  ExpectClose(CohenWTerm(0.3, 0.2), 0.05, "w term");
}

TEST(DistributionsTest, TailsMatchKnownValues) {
  // The tolerance scales with the expected value; a fixed one would accept 0 for a tail near
  // 1e-26.
  const auto Near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b); };
  // SciPy 1.10: chi2.sf(19.675, 11), chi2.sf(150, 11), 2 * norm.sf(z).
  EXPECT_TRUE(Near(ChiSquareUpperTail(19.675, 11), 0.05000206180091301));
  EXPECT_TRUE(Near(ChiSquareUpperTail(150, 11), 1.4904699581360082e-26));
  EXPECT_TRUE(Near(NormalTwoSided(1.959963984540054), 0.05));
  EXPECT_TRUE(Near(NormalTwoSided(-1.959963984540054), 0.05));
  // So far out, 1 minus the lower tail would keep hardly a correct digit, so this shows that the
  // upper tail is computed directly.
  EXPECT_TRUE(Near(NormalTwoSided(8), 1.244192114854348e-15));
  EXPECT_DOUBLE_EQ(NormalTwoSided(0), 1);
  EXPECT_DOUBLE_EQ(ChiSquareUpperTail(0, 11), 1);
}

}  // namespace
}  // namespace skyl::stats
