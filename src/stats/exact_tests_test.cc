/*
 * Checks the binomial and Fisher p values, the Wilson and Katz intervals and the
 * Benjamini-Hochberg adjustment against values from R, and the binomial once more by plain
 * summation. Each comparison with R walks a table of inputs and expected results, where NaN stands
 * for a result that is none. The tests share no changing state, so their order is free.
 */
#include "stats/exact_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stats/corrections.h"
#include "stats/intervals.h"

namespace skyl::stats {
namespace {

// The reference values were printed by exact_tests_reference.R (R 4.2).
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Chooses the comparison by the expected value: NaN equals nothing, itself included, so it needs
// isnan, while 0 and 1 must be hit exactly.
void ExpectClose(double actual, double expected, const char* what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual << " where none is expected";
  } else if (expected == 0 || expected == 1) {
    EXPECT_EQ(actual, expected) << what;
  } else {
    // The tolerance is relative, so a wrong 0 in place of 3.38e-41 fails, which an absolute 1e-9
    // would let pass.
    EXPECT_NEAR(actual / expected, 1.0, 1e-9) << what << ": " << actual << " against " << expected;
  }
}

// One row by hand: 0 of 5 at 0.5 has density 1/32, 5 of 5 ties with it, and together they give
// 0.0625.
TEST(ExactTestsTest, BinomialAgainstR) {
  struct Case {
    std::uint64_t x, n;
    double p, expected;
  } cases[] = {
      {1, 1, 0.083333333333333329, 0.083333333333333329},
      {0, 10, 0.083333333333333329, 1},
      {3, 10, 0.083333333333333329, 0.044483693750845904},
      {50, 600, 0.083333333333333329, 1},
      {2, 1000, 0.083333333333333329, 1.4197038404774666e-34},
      {120, 1067, 0.083333333333333329, 0.0010504353317950124},
      {9, 12, 0.25, 0.00039166212081909185},
      {5, 10, 0.5, 1},
      {0, 5, 0.5, 0.0625},
      {83500, 1000000, 0.083333333333333329, 0.54569185209704718},
      {10, 36, 0.027777777777777776, 3.5820835077161549e-08},
      {30, 36, 0.027777777777777776, 3.3842818757704053e-41},
      {84300, 1000000, 0.083333333333333329, 0.00048029422463992312},
      {7, 7, 0.999, 1},
      {0, 6, 0.083333333333333329, 1},  // every outcome: exactly 1, not a rounded sum
      {6, 6, 0.91666666666666663, 1},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.x) + " of " + std::to_string(c.n);
    ExpectClose(BinomialTwoSided(c.x, c.n, c.p), c.expected, what.c_str());
  }
}

// In (1, 0; 5, 1000) the first row's single member falls in a column of 6 among 1006, so p = 6 /
// 1006 = 0.00596. An empty row or column allows one table only, hence 1.
TEST(ExactTestsTest, FisherAgainstR) {
  struct Case {
    std::uint64_t a, b, c, d;
    double expected;
  } cases[] = {
      {3, 5, 10, 2, 0.062332301341589215},
      {0, 10, 5, 5, 0.032507739938080538},
      {1, 0, 0, 1, 1},
      {12, 88, 1000, 9000, 0.50158864780125612},
      {500, 9500, 400, 9600, 0.00072529721737581068},
      {1, 5, 0, 0, 1},
      {2, 0, 3, 0, 1},
      {100000, 900000, 49000, 451000, 0.00011226948721825357},
      {1, 0, 5, 1000, 0.0059642147117296204},
      {3, 3, 3, 3, 1},
      {40, 60, 20, 80, 0.0031918168259287769},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.a) + " " + std::to_string(c.b) + " " +
                             std::to_string(c.c) + " " + std::to_string(c.d);
    ExpectClose(FisherTwoSided(c.a, c.b, c.c, c.d), c.expected, what.c_str());
  }
}

TEST(ExactTestsTest, IntervalsAgainstR) {
  struct Wilson {
    std::uint64_t x, n;
    double level, low, high;
  } wilson[] = {
      {0, 10, 0.95, 0, 0.27753279986288915},
      {10, 10, 0.95, 0.72246720013711085, 1},
      {3, 17, 0.95, 0.061911266376209959, 0.41029458568834115},
      {1, 1, 0.95, 0.2065493143772375, 1},
      {500, 6000, 0.99, 0.074596267146402023, 0.092990895038309165},
      {1, 3, 0.5, 0.18281725015861314, 0.5277418231406088},
  };
  for (const Wilson& c : wilson) {
    const Interval interval = WilsonInterval(c.x, c.n, TwoSidedNormalQuantile(c.level));
    ExpectClose(interval.Low, c.low, "wilson low");
    ExpectClose(interval.High, c.high, "wilson high");
  }
  struct Katz {
    std::uint64_t o, n, cs, c;
    double level, low, high;
  } katz[] = {
      {12, 100, 30, 400, 0.95, 0.84995486858046509, 3.0119246263928487},
      // The interval holds the ratio: 0 at o = 0, none at cs = 0.
      {0, 50, 7, 70, 0.95, 0, 1.5885456274692771},
      {5, 5, 0, 9, 0.9, 1.882168220059478, kNone},
      {0, 8, 0, 10, 0.95, 0, kNone},
  };
  // With no zero count the bounds lie evenly about the ratio in logs: 12/100 over 30/400 is 1.6,
  // and low times high is 1.6 squared, 2.56.
  for (const Katz& c : katz) {
    const Interval interval =
        KatzRatioInterval(c.o, c.n, c.cs, c.c, TwoSidedNormalQuantile(c.level));
    ExpectClose(interval.Low, c.low, "katz low");
    ExpectClose(interval.High, c.high, "katz high");
  }
  ExpectClose(TwoSidedNormalQuantile(0.95), 1.9599639845400536, "z 0.95");
  ExpectClose(TwoSidedNormalQuantile(0.99), 2.5758293035488999, "z 0.99");
  // The largest levels below 1, from R's qnorm(2^-54, lower.tail = FALSE)
  // and qnorm(2^-53, lower.tail = FALSE).
  ExpectClose(TwoSidedNormalQuantile(0.9999999999999999), 8.2923610758135951, "z 1 - 2^-53");
  // Here the tail is 2^-53 and 1 - tail stays below 1, so the upper quantile is used; one step
  // nearer 1 it rounds to 1 and the lower tail takes over.
  ExpectClose(TwoSidedNormalQuantile(0.9999999999999998), 8.2095361516013856, "z 1 - 2^-52");
}

// The NaN is left out of the count, so m is 6: 0.001 * 6 / 1 = 0.006. The third smallest, 0.03,
// would give 0.06 but takes the lower 0.04 * 6 / 5 = 0.048 of a larger p.
TEST(ExactTestsTest, BenjaminiHochbergAgainstR) {
  const std::vector<double> p = {0.01, 0.04, 0.03, kNone, 0.04, 0.5, 0.001};
  const std::vector<double> expected = {0.03, 0.048, 0.048, kNone, 0.048, 0.5, 0.006};
  std::vector<double> adjusted(p.size());
  BenjaminiHochberg(p, adjusted);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(adjusted[i])) << i;
    } else {
      ExpectClose(adjusted[i], expected[i], "bh");
    }
  }
}

TEST(ExactTestsTest, DensitiesSumToOne) {
  // A model written differently: the densities of every outcome add to 1,
  // and a table's p value is the sum of those no more likely than it.
  double total = 0;
  for (std::uint64_t x = 0; x <= 40; ++x) total += BinomialDensity(x, 40, 0.3);
  EXPECT_NEAR(total, 1.0, 1e-14);
  const double observed = BinomialDensity(3, 40, 0.3);
  double p = 0;
  for (std::uint64_t x = 0; x <= 40; ++x) {
    const double d = BinomialDensity(x, 40, 0.3);
    // The factor must match the tolerance BinomialTwoSided uses, or outcomes tied but for rounding
    // could be counted on one side only.
    if (d <= observed * (1 + 1e-7)) p += d;
  }
  EXPECT_NEAR(BinomialTwoSided(3, 40, 0.3) / p, 1.0, 1e-12);
}

}  // namespace
}  // namespace skyl::stats
