/*
 * Checks the random samplers and the Monte Carlo p values built on them, from the bottom up: first
 * the generator's words and the log-factorial, then the distributions of the draws, then the p
 * values of whole tables. Draws are binned and compared with exact probabilities through
 * FitPValue. The p values are compared with full enumeration of small tables, with reference
 * simulations for medium ones and with the chi-square distribution for tables of up to a million.
 * Seeds and streams are fixed, so a failure repeats on the next run and does not come and go by
 * chance.
 */
#include "count/simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "count/statistics.h"
#include "stats/distributions.h"
#include "stats/exact_tests.h"
#include "work/work_queue.h"

namespace skyl::count {
namespace {

using Counts = std::vector<std::uint64_t>;
using Shares = std::vector<double>;

// One twelfth has no exact binary value, so twelve copies add up to 1 only within rounding. The
// tests that pass twelve of them as probabilities rely on the sum check allowing for that.
constexpr double kTwelfth = 1.0 / 12;
// Slack for ties, about 1.4e-14 below 1. Two tables with the same statistic on paper can differ in
// the last bits when their terms are added in another order, and the enumerations must count such
// a tie as reaching the observed value.
constexpr double kAlmostOne = 1 - 64 * std::numeric_limits<double>::epsilon();

// The generator's words, from simulation_reference.py.
TEST(SimulationTest, GeneratorMatchesItsDefinition) {
  struct Case {
    std::uint64_t seed, stream, block;
    std::uint64_t words[3];
  } cases[] = {
      {1u, 0u, 0u, {0x6082e9993631e7d5u, 0xe9acc0d447272233u, 0x05fef1147bb626b9u}},
      {1u, 3u, 2u, {0x1b52d64aef3fd9a8u, 0x8d023af29ee9778eu, 0x9f5f740d35ca1245u}},
      {0u, 0u, 0u, {0x8c4986f3f0e565d5u, 0xf4547fdf5c2f56b6u, 0x6a9e0d6a14f022fbu}},
      {18446744073709551615u,
       18u,
       39u,
       {0x8f768a91ae94362cu, 0x19865b6e04f2673au, 0xebd5df8e0f6aeea2u}},
      {12345u, 7u, 1u, {0x0b391fcdb369bb9fu, 0x374ef0b580ac110au, 0x043ca2e68ce42afcu}},
  };
  for (const Case& c : cases) {
    // Seed, stream and block together fix the sequence, so each case starts a new generator and
    // reads three words in a row; the second and third also check how the state moves on.
    SimulationGenerator generator(c.seed, c.stream, c.block);
    for (const std::uint64_t word : c.words) EXPECT_EQ(generator.Next(), word) << c.seed;
  }
  // A new generator is needed here because the expected value comes from the first word of (1, 0,
  // 0): 0x6082e9993631e7d5 divided by 2^64 is 0.376997566...
  SimulationGenerator generator(1, 0, 0);
  EXPECT_EQ(generator.Uniform(), 0.37699756613273616);
}

TEST(SimulationTest, LogFactorialMatchesLogGamma) {
  for (const std::uint64_t k : {0u, 1u, 2u, 10u, 100u, 255u, 256u, 257u, 1000u, 83333u, 1000000u}) {
    // The log-gamma of k + 1 is log k!. It is taken in long double so that the reference adds as
    // little rounding of its own as the platform allows.
    const double expected = static_cast<double>(std::lgamma(static_cast<long double>(k) + 1));
    // 0! and 1! are both 1, so their logarithm is exactly 0 and the ratio below would divide by
    // zero.
    if (k < 2) {
      EXPECT_EQ(LogFactorial(k), 0) << k;
    } else {
      // The error is relative because the values grow large: log(1000000!) is about 1.28e7, where
      // neighbouring doubles are already some 2e-9 apart and an absolute bound of 1e-14 could not
      // be met.
      EXPECT_NEAR(LogFactorial(k) / expected, 1, 1e-14) << k;
    }
  }
}

// The chi-square goodness-of-fit p of draws against the exact pmf, over bins
// of consecutive outcomes that each expect at least 20 draws, the tails past
// 12 standard deviations joined to the outer bins. Draws outside [low, high]
// fail the test.
double FitPValue(const std::function<std::uint64_t(SimulationGenerator&)>& draw,
                 const std::function<double(std::uint64_t)>& pmf, std::uint64_t low,
                 std::uint64_t high, double mean, double sd, std::uint64_t stream) {
  constexpr int kDraws = 100000;
  // The window keeps the loop short for large cases: a million trials at 0.5 have mean 500000 and
  // sd 500, so the pmf is evaluated from 494000 to 506000 and not a million times. Clamping to low
  // also keeps the cast to unsigned below from seeing a negative number.
  const double from = std::max(static_cast<double>(low), std::floor(mean - 12 * sd));
  const double to = std::min(static_cast<double>(high), std::ceil(mean + 12 * sd));
  std::vector<std::uint64_t> tops;  // each bin's last outcome
  std::vector<double> expected;
  // open gathers the expected draws of the bin being filled; window gathers those of the whole
  // range, to find out afterwards how much lies outside it.
  double open = 0, window = 0;
  for (auto k = static_cast<std::uint64_t>(from); k <= static_cast<std::uint64_t>(to); ++k) {
    const double e = kDraws * pmf(k);
    open += e;
    window += e;
    // The chi-square approximation is poor for bins with small expected counts, so a bin closes
    // only once it expects 20 draws.
    if (open >= 20) {
      tops.push_back(k);
      expected.push_back(open);
      open = 0;
    }
  }
  // One bin would leave zero degrees of freedom and nothing to compare. The 0 returned lies below
  // kFitFloor, so the caller's check fails as well.
  if (expected.size() < 2) {
    ADD_FAILURE() << "fewer than two bins";
    return 0;
  }
  // Outcomes after the last closed bin expect fewer than 20 draws together, so they join that bin,
  // and its top moves to the window's end to match.
  expected.back() += open;
  tops.back() = static_cast<std::uint64_t>(to);
  // What the window misses, half to each side: it is far below one draw.
  expected.front() += (kDraws - window) / 2;
  // With both halves added, the expected counts sum to kDraws as the observed ones do, which the
  // degrees of freedom below depend on.
  expected.back() += (kDraws - window) / 2;

  std::vector<double> observed(expected.size(), 0);
  // The caller picks the stream, so that cases do not share their random numbers; seed and block
  // are the same throughout.
  SimulationGenerator generator(2024, stream, 0);
  for (int i = 0; i < kDraws; ++i) {
    const std::uint64_t x = draw(generator);
    if (x < low || x > high) {
      ADD_FAILURE() << x << " outside " << low << ".." << high;
      return 0;
    }
    // The first top that is not below x marks its bin. With tops 3, 5 and 9, a draw of 4 goes to
    // bin 1 and a draw of 3 to bin 0. Draws below the window fall into bin 0 by themselves.
    const auto bin = std::lower_bound(tops.begin(), tops.end(), x) - tops.begin();
    // A draw above the window is past the last top, where the search returns tops.size(); the
    // clamp puts it in the last bin, whose expected count includes that tail.
    observed[std::min<std::size_t>(bin, tops.size() - 1)] += 1;
  }
  double chi2 = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    chi2 += (observed[i] - expected[i]) * (observed[i] - expected[i]) / expected[i];
  }
  // The counts must sum to kDraws, which takes away one degree of freedom; no parameter is
  // estimated from the draws.
  return stats::ChiSquareUpperTail(chi2, static_cast<int>(expected.size()) - 1);
}

// A p this small would be a fault, not chance: the seeds are fixed.
constexpr double kFitFloor = 1e-6;

// The cases mix small and large n with p near 0, in the middle and near 1, so that means range
// from 0.5 to nearly a million. The smallest, one trial at 0.5, still gives two bins of 50000
// expected draws each.
TEST(SimulationTest, BinomialFollowsItsPmf) {
  struct Case {
    std::uint64_t n;
    double p;
  } cases[] = {
      {1, 0.5},        {20, 0.3},          {1000, 0.005},       {100, 0.1},
      {100, 0.5},      {1000, 0.3},        {11, 0.95},          {1000000, kTwelfth},
      {1000000, 0.5},  {1000000, 1e-6},    {1000000, 1 - 1e-6}, {100000, 0.999},
      {1000000, 0.97}, {916667, 1.0 / 11}, {19, 0.5},           {21, 0.5},
  };
  // Streams 0 to 15 are used here, 100 to 111 for the hypergeometric cases and 200 and 201 for the
  // joint samplers, so no two fits under the shared seed use the same stream.
  std::uint64_t stream = 0;
  for (const Case& c : cases) {
    const double mean = static_cast<double>(c.n) * c.p;
    const double sd = std::sqrt(mean * (1 - c.p));
    const double p = FitPValue([&](SimulationGenerator& g) { return SampleBinomial(g, c.n, c.p); },
                               [&](std::uint64_t k) { return stats::BinomialDensity(k, c.n, c.p); },
                               0, c.n, mean, sd, stream++);
    EXPECT_GT(p, kFitFloor) << c.n << " trials at " << c.p;
  }
}

// The logarithm of a choose b. It needs b <= a, since a - b is unsigned and would wrap around. The
// three log-gammas are subtracted in long double because they nearly cancel: for two million each
// is as large as 2.7e7, and rounding them first would cost digits of the small difference.
double LogChoose(std::uint64_t a, std::uint64_t b) {
  const auto log_gamma = [](std::uint64_t x) {
    return std::lgamma(static_cast<long double>(x) + 1);
  };
  return static_cast<double>(log_gamma(a) - log_gamma(b) - log_gamma(a - b));
}

TEST(SimulationTest, HypergeometricFollowsItsPmf) {
  struct Case {
    std::uint64_t good, bad, sample;
  } cases[] = {
      {10, 20, 7},
      {500, 500, 500},
      {30, 1000000, 500000},
      {3, 1000000, 500000},
      {1, 999, 500},
      {100, 100, 150},
      {2, 3, 4},
      {166667, 1833333, 1000000},
      {900000, 100000, 999000},
      {83333, 1916667, 1000000},
      {40, 60, 30},
      {5000, 20, 400},
  };
  std::uint64_t stream = 100;
  for (const Case& c : cases) {
    const std::uint64_t total = c.good + c.bad;
    // When the sample is larger than the number of bad items, the rest must be good. For {5000,
    // 20, 400} at least 380 of the 400 are good, so the range is 380 to 400. The comparison comes
    // first because the unsigned difference would wrap.
    const std::uint64_t low = c.sample > c.bad ? c.sample - c.bad : 0;
    const std::uint64_t high = std::min(c.sample, c.good);
    const double share = static_cast<double>(c.good) / static_cast<double>(total);
    const double mean = static_cast<double>(c.sample) * share;
    // The binomial variance times (total - sample) / (total - 1), the correction for drawing
    // without replacement. It shrinks to 0 as the sample nears the whole pool.
    const double sd = std::sqrt(mean * (1 - share) * static_cast<double>(total - c.sample) /
                                static_cast<double>(total - 1));
    const double p = FitPValue(
        [&](SimulationGenerator& g) { return SampleHypergeometric(g, c.good, c.bad, c.sample); },
        [&](std::uint64_t k) {
          // FitPValue asks for outcomes within low to high only, so c.sample - k neither wraps nor
          // exceeds c.bad. For {2, 3, 4} this gives 2/5 for one good item and 3/5 for two.
          return std::exp(LogChoose(c.good, k) + LogChoose(c.bad, c.sample - k) -
                          LogChoose(total, c.sample));
        },
        low, high, mean, sd, stream++);
    EXPECT_GT(p, kFitFloor) << c.good << ", " << c.bad << ", " << c.sample;
  }
}

TEST(SimulationTest, SamplersAtTheEdges) {
  // One generator serves the whole test: the outcomes in the tables below are forced by their
  // parameters, so its state does not matter to them.
  SimulationGenerator generator(7, 0, 0);
  // A p outside [0, 1] is expected to act like the nearer end: -0.5 gives no successes and 1.5
  // gives n.
  struct Binomial {
    std::uint64_t n;
    double p;
    std::uint64_t expected;
  } binomials[] = {{0, 0.3, 0},   {0, 1, 0},     {10, 0, 0},           {10, 1, 10},
                   {10, -0.5, 0}, {10, 1.5, 10}, {1000000, 1, 1000000}};
  for (const Binomial& c : binomials) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(SampleBinomial(generator, c.n, c.p), c.expected);
  }
  // The count is certain when one kind is absent, when nothing is drawn, or when the sample is the
  // whole pool; {3, 4, 7} must return all 3 good items.
  struct Hypergeometric {
    std::uint64_t good, bad, sample, expected;
  } hypergeometrics[] = {{0, 10, 5, 0}, {10, 0, 5, 5}, {5, 5, 0, 0}, {5, 5, 10, 5},
                         {3, 4, 7, 3},  {7, 0, 0, 0},  {0, 0, 0, 0}, {1000000, 0, 999999, 999999}};
  for (const Hypergeometric& c : hypergeometrics) {
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(SampleHypergeometric(generator, c.good, c.bad, c.sample), c.expected);
    }
  }

  // The output has one slot per level. With a single level the whole sample must land in it,
  // whichever sampler is used.
  Counts counts(1);
  SampleMultinomial(generator, 12345, ConditionalShares(Shares{1.0}), counts);
  EXPECT_EQ(counts, Counts{12345});
  SampleMultivariateHypergeometric(generator, 17, Counts{40}, counts);
  EXPECT_EQ(counts, Counts{17});
  // Filled with 99 first, so that a sampler which adds to the old values or leaves a slot
  // untouched would be noticed.
  counts.assign(3, 99);
  SampleMultinomial(generator, 0, ConditionalShares(Shares{0.2, 0.3, 0.5}), counts);
  EXPECT_EQ(counts, (Counts{0, 0, 0}));
  SampleMultivariateHypergeometric(generator, 0, Counts{4, 0, 6}, counts);
  EXPECT_EQ(counts, (Counts{0, 0, 0}));
  // Drawing all 10 items must give back the pool itself, including the empty level in the middle.
  SampleMultivariateHypergeometric(generator, 10, Counts{4, 0, 6}, counts);
  EXPECT_EQ(counts, (Counts{4, 0, 6}));
  // Shares near 0 and 1: the counts still add up and stay within bounds.
  const Shares shares = ConditionalShares(Shares{1 - 2e-9, 1e-9, 1e-9});
  // The two rare levels together expect 1e6 * 2e-9 = 0.002 records a draw, so 20 is far out of
  // reach unless the conditional shares go wrong at the edges.
  for (int i = 0; i < 1000; ++i) {
    SampleMultinomial(generator, 1000000, shares, counts);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 1000000u);
    EXPECT_LE(counts[1] + counts[2], 20u);
  }
}

TEST(SimulationTest, ConditionalSharesDivideByWhatIsLeft) {
  // Each share is divided by what the earlier levels leave: 0.5 / 1, 0.25 / 0.5, 0.125 / 0.25 and
  // 0.125 / 0.125. Powers of two are exact in binary, so the results can be compared without a
  // tolerance.
  const Shares shares = ConditionalShares(Shares{0.5, 0.25, 0.125, 0.125});
  EXPECT_EQ(shares, (Shares{0.5, 0.5, 0.5, 1.0}));
}

// A level's count under the multinomial is binomial, and under the
// multivariate hypergeometric hypergeometric: checked for a level in the
// middle of the chain of conditional draws.
TEST(SimulationTest, JointSamplersHaveTheirMarginals) {
  const Shares uniform(12, kTwelfth);
  const Shares shares = ConditionalShares(uniform);
  // Working space that both draw functions below write to on every call; its length must match the
  // number of levels.
  Counts counts(12);
  const double mean = 1e6 * kTwelfth, sd = std::sqrt(mean * (1 - kTwelfth));
  EXPECT_GT(FitPValue(
                [&](SimulationGenerator& g) {
                  SampleMultinomial(g, 1000000, shares, counts);
                  return counts[7];
                },
                [](std::uint64_t k) { return stats::BinomialDensity(k, 1000000, kTwelfth); }, 0,
                1000000, mean, sd, 200),
            kFitFloor);

  // The levels add up to 2000000 and half of them are drawn. Level 5 holds 171000, so its mean
  // count is 85500.
  Counts pooled = {166000, 170000, 160000, 168000, 165000, 171000,
                   162000, 169000, 167000, 166000, 163000, 173000};
  const std::uint64_t total = std::accumulate(pooled.begin(), pooled.end(), std::uint64_t{0});
  const std::uint64_t sample = 1000000;
  // Seen from one level, its own records are the good items and the other levels' together are the
  // bad ones, which turns the joint draw into a plain hypergeometric.
  const std::uint64_t good = pooled[5];
  const double share = static_cast<double>(good) / static_cast<double>(total);
  const double hmean = sample * share;
  const double hsd = std::sqrt(hmean * (1 - share) * static_cast<double>(total - sample) /
                               static_cast<double>(total - 1));
  EXPECT_GT(FitPValue(
                [&](SimulationGenerator& g) {
                  SampleMultivariateHypergeometric(g, sample, pooled, counts);
                  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::uint64_t{0}),
                            sample);
                  return counts[5];
                },
                [&](std::uint64_t k) {
                  return std::exp(LogChoose(good, k) + LogChoose(total - good, sample - k) -
                                  LogChoose(total, sample));
                },
                0, good, hmean, hsd, 201),
            kFitFloor);
}

// The exact p values, by enumerating every table: a model apart from the
// samplers.

double GoodnessStatistic(const Counts& x, const Shares& p) {
  // The total is taken from x itself, so the function fits the observed table and an enumerated
  // one alike. It needs a positive total and positive shares, or an expected count of 0 would
  // divide.
  const double n = std::accumulate(x.begin(), x.end(), 0.0);
  double chi2 = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double e = n * p[i];
    chi2 += (static_cast<double>(x[i]) - e) * (static_cast<double>(x[i]) - e) / e;
  }
  return chi2;
}

// Adds up the probability of every table of n records whose statistic reaches the observed one.
// For {6, 2} at equal shares the statistic is 2, reached by 0, 1, 2, 6, 7 or 8 in the first level,
// which gives 74/256 = 0.289. The number of tables grows fast with n and the levels, so this suits
// small cases.
double ExactGoodnessOfFit(const Counts& observed, const Shares& p) {
  const std::uint64_t n = std::accumulate(observed.begin(), observed.end(), std::uint64_t{0});
  const double threshold = kAlmostOne * GoodnessStatistic(observed, p);
  Counts x(observed.size());
  double total = 0;
  // A std::function, because the lambda has to call itself by name; it captures the variable by
  // reference and is called only after that is set.
  const std::function<void(std::size_t, std::uint64_t)> fill = [&](std::size_t i,
                                                                   std::uint64_t left) {
    // The last level has no choice left: it takes the remainder, so each full table sums to n and
    // is visited once.
    if (i + 1 == x.size()) {
      x[i] = left;
      if (GoodnessStatistic(x, p) < threshold) return;
      // The multinomial probability, n! times the product of p^x / x!, kept in logarithms until
      // the end so that the factorials cannot overflow.
      double log_probability = std::lgamma(static_cast<double>(n) + 1);
      for (std::size_t j = 0; j < x.size(); ++j) {
        log_probability +=
            static_cast<double>(x[j]) * std::log(p[j]) - std::lgamma(static_cast<double>(x[j]) + 1);
      }
      total += std::exp(log_probability);
      return;
    }
    for (std::uint64_t k = 0; k <= left; ++k) {
      x[i] = k;
      fill(i + 1, left - k);
    }
  };
  fill(0, n);
  return total;
}

// Chi-square of a two-row table, with expected counts from the pooled levels. Both rows need a
// positive total; an empty row would give an expected count of 0 to divide by.
double HomogeneityStatistic(const Counts& group, const Counts& control) {
  const double n = std::accumulate(group.begin(), group.end(), 0.0);
  const double c = std::accumulate(control.begin(), control.end(), 0.0);
  double chi2 = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const double t = static_cast<double>(group[i] + control[i]);
    // A level empty in both rows has expected counts of 0 and would add 0/0, turning the sum into
    // NaN.
    if (t == 0) continue;
    const double eg = n * t / (n + c), ec = c * t / (n + c);
    chi2 += (static_cast<double>(group[i]) - eg) * (static_cast<double>(group[i]) - eg) / eg;
    chi2 += (static_cast<double>(control[i]) - ec) * (static_cast<double>(control[i]) - ec) / ec;
  }
  return chi2;
}

// Over every table with the margins of the observed one.
double ExactHomogeneity(const Counts& group, const Counts& control) {
  Counts pooled(group.size());
  for (std::size_t i = 0; i < group.size(); ++i) pooled[i] = group[i] + control[i];
  // The group's size and the pooled level counts are the fixed margins; the control's counts
  // follow from them, so only x has to be enumerated.
  const std::uint64_t n = std::accumulate(group.begin(), group.end(), std::uint64_t{0});
  const std::uint64_t total = std::accumulate(pooled.begin(), pooled.end(), std::uint64_t{0});
  const double threshold = kAlmostOne * HomogeneityStatistic(group, control);
  Counts x(group.size()), y(group.size());
  double sum = 0;
  const std::function<void(std::size_t, std::uint64_t)> fill = [&](std::size_t i,
                                                                   std::uint64_t left) {
    if (i == x.size()) {
      // Running out of levels with records left means that x does not reach the group's size, so
      // it is no valid table.
      if (left != 0 || HomogeneityStatistic(x, y) < threshold) return;
      // The probability of x given the margins is the product of pooled[j] choose x[j], over total
      // choose n. For {5, 0} against {0, 5} only the two extreme tables reach the statistic, so p
      // is 2/252 = 0.0079.
      double log_probability = -LogChoose(total, n);
      for (std::size_t j = 0; j < x.size(); ++j) log_probability += LogChoose(pooled[j], x[j]);
      sum += std::exp(log_probability);
      return;
    }
    // Both bounds matter: k <= pooled[i] keeps y[i] from wrapping and k <= left keeps the
    // remainder from wrapping.
    for (std::uint64_t k = 0; k <= std::min(left, pooled[i]); ++k) {
      x[i] = k;
      y[i] = pooled[i] - k;
      fill(i + 1, left - k);
    }
  };
  fill(0, n);
  return sum;
}

// Within 4.5 standard errors of Monte Carlo, of this test's draws and of the
// reference's (reference_draws; 0 for an exact reference).
void ExpectWithinMonteCarloError(double p, double reference, double draws, double reference_draws,
                                 const std::string& what) {
  // The floor of 1e-4 stands in for p(1 - p) when the reference is close to 0 or 1, where the
  // tolerance would otherwise shrink to almost nothing.
  double variance = std::max(reference * (1 - reference), 1e-4) / draws;
  if (reference_draws > 0)
    variance += std::max(reference * (1 - reference), 1e-4) / reference_draws;
  // At a reference of 0.5 and 20000 exact-reference draws the standard error is 0.0035, so p may
  // differ by about 0.016. The term 2 / draws allows for a shift of two counts in the tally.
  EXPECT_NEAR(p, reference, 4.5 * std::sqrt(variance) + 2 / draws) << what;
}

// The text for failure messages: {3, 1} and {2, 4} become "3 1 / 2 4 ", and the slash is left out
// when there is no second table.
std::string Describe(const Counts& a, const Counts& b = {}) {
  std::string text;
  for (const std::uint64_t x : a) text += std::to_string(x) + " ";
  if (!b.empty()) text += "/ ";
  for (const std::uint64_t x : b) text += std::to_string(x) + " ";
  return text;
}

// Draws for the p values. FitPValue has a local constant of the same name, set to 100000, for its
// samples.
constexpr std::uint64_t kDraws = 20000;

TEST(SimulationTest, GoodnessOfFitAgainstEnumeration) {
  struct Case {
    Counts observed;
    Shares p;
  } cases[] = {
      {{3, 0, 1, 2}, {0.25, 0.25, 0.25, 0.25}},
      {{5, 0, 0}, {0.5, 0.3, 0.2}},
      {{0, 1, 2, 7}, {0.1, 0.2, 0.3, 0.4}},
      {{3, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 0}, Shares(12, kTwelfth)},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, Shares(12, kTwelfth)},
      {{0, 7}, {0.9, 0.1}},
      {{6, 2}, {0.5, 0.5}},
  };
  // These cases run on a queue with workers, while the comparisons with R further down pass no
  // queue, so both ways are held to outside references.
  work::WorkQueue queue(3);
  std::uint64_t stream = 0;
  for (const Case& c : cases) {
    const double exact = ExactGoodnessOfFit(c.observed, c.p);
    const double p = MonteCarloGoodnessOfFit(c.observed, c.p, kDraws, 5, stream++, &queue);
    ExpectWithinMonteCarloError(p, exact, kDraws, 0, Describe(c.observed));
  }
  // One record: every table is as far from uniform as the observed one.
  EXPECT_EQ(MonteCarloGoodnessOfFit(Counts{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                    Shares(12, kTwelfth), 999, 1, 0, nullptr),
            1.0);
}

TEST(SimulationTest, HomogeneityAgainstEnumeration) {
  struct Case {
    Counts group, control;
  } cases[] = {
      {{3, 1, 0, 2}, {1, 4, 2, 1}},
      {{5, 0}, {0, 5}},
      {{2, 0, 1, 0, 0, 3, 0, 0, 1, 0, 0, 0}, {0, 1, 1, 2, 0, 0, 1, 0, 0, 2, 1, 0}},
      {{1, 0, 0}, {0, 1, 0}},
      {{10, 2, 3}, {4, 8, 6}},
  };
  work::WorkQueue queue(3);
  std::uint64_t stream = 0;
  for (const Case& c : cases) {
    const double exact = ExactHomogeneity(c.group, c.control);
    const double p = MonteCarloHomogeneity(c.group, c.control, kDraws, 5, stream++, &queue);
    ExpectWithinMonteCarloError(p, exact, kDraws, 0, Describe(c.group, c.control));
  }
}

// R's chisq.test(simulate.p.value = TRUE, B = 1e6), from
// simulation_reference.R, for tables too large to enumerate.
constexpr double kReferenceDraws = 1e6;

TEST(SimulationTest, GoodnessOfFitAgainstR) {
  struct Case {
    Counts observed;
    Shares p;
    double expected;
  } cases[] = {
      {{14, 9, 12, 6, 11, 8, 15, 10, 7, 13, 5, 10}, Shares(12, kTwelfth), 0.45195654804345198},
      {{30, 22, 18, 10, 20}, {0.3, 0.25, 0.2, 0.1, 0.15}, 0.69711530288469714},
      {{4, 0, 1, 3, 0, 2, 0, 1, 0, 0, 3, 0}, Shares(12, kTwelfth), 0.050690949309050694},
  };
  std::uint64_t stream = 0;
  for (const Case& c : cases) {
    // The reference is itself simulated, so its own variance is added to the tolerance; with a
    // million draws against 20000 that is 2 percent more.
    const double p = MonteCarloGoodnessOfFit(c.observed, c.p, kDraws, 11, stream++, nullptr);
    ExpectWithinMonteCarloError(p, c.expected, kDraws, kReferenceDraws, Describe(c.observed));
  }
}

TEST(SimulationTest, HomogeneityAgainstR) {
  struct Case {
    Counts group, control;
    double expected;
  } cases[] = {
      {{14, 9, 12, 6, 11, 8, 15, 10, 7, 13, 5, 10},
       {10, 12, 9, 11, 8, 13, 7, 12, 10, 9, 14, 5},
       0.18582181417818583},
      {{3, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 1},
       {1, 2, 0, 0, 1, 3, 0, 0, 2, 1, 0, 0},
       0.10504689495310504},
      {{40, 25, 35}, {20, 30, 10}, 0.0026219973780026219},
  };
  std::uint64_t stream = 0;
  for (const Case& c : cases) {
    const double p = MonteCarloHomogeneity(c.group, c.control, kDraws, 11, stream++, nullptr);
    ExpectWithinMonteCarloError(p, c.expected, kDraws, kReferenceDraws,
                                Describe(c.group, c.control));
  }
}

// A million people: the chi-square distribution is a close enough
// reference, and the samplers run at the sizes that matter.
Counts MillionAround(std::uint64_t base, std::uint64_t total, int scale) {
  // The eleven deltas add up to 10, so the twelfth level takes nearly the same share as the rest.
  // With base 83333, total 1000000 and scale 2 the first eleven sum to 916683 and the last gets
  // 83317.
  const int deltas[11] = {150, -120, 0, -230, 260, -30, 70, -80, 120, -180, 50};
  Counts counts;
  std::uint64_t sum = 0;
  for (const int d : deltas) {
    // Computed in signed numbers because scale * d may be negative. The base must be larger than
    // the largest downward step, or the cast back would wrap.
    counts.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(base) + scale * d));
    sum += counts.back();
  }
  counts.push_back(total - sum);
  return counts;
}

TEST(SimulationTest, LargeTablesAgainstTheChiSquareDistribution) {
  constexpr std::uint64_t kLargeDraws = 2000;
  work::WorkQueue queue(4);
  const Counts group = MillionAround(83333, 1000000, 2);
  const Shares uniform(12, kTwelfth);
  // Twelve levels with a fixed total leave 11 degrees of freedom; the two-row table below has (2 -
  // 1) * (12 - 1), also 11.
  const double fit = stats::ChiSquareUpperTail(GoodnessStatistic(group, uniform), 11);
  ExpectWithinMonteCarloError(MonteCarloGoodnessOfFit(group, uniform, kLargeDraws, 3, 0, &queue),
                              fit, kLargeDraws, 0, "goodness of fit");

  const Counts control = MillionAround(41667, 500000, -1);
  const double homogeneity = stats::ChiSquareUpperTail(HomogeneityStatistic(group, control), 11);
  ExpectWithinMonteCarloError(MonteCarloHomogeneity(group, control, kLargeDraws, 3, 0, &queue),
                              homogeneity, kLargeDraws, 0, "homogeneity");
  // Both references well inside (0, 1), so that the test says something.
  EXPECT_GT(fit, 0.05);
  EXPECT_LT(fit, 0.95);
  EXPECT_GT(homogeneity, 0.05);
  EXPECT_LT(homogeneity, 0.95);
}

TEST(SimulationTest, SameSeedSameResultOnAnyNumberOfWorkers) {
  const Counts observed = {450, 380, 410, 420, 395, 405, 430, 400, 415, 390, 455, 450};
  const Shares uniform(12, kTwelfth);
  // The ninth level is empty in both rows, so the homogeneity runs also cover a level that can
  // receive no records.
  const Counts group = {30, 25, 20, 35, 28, 22, 31, 26, 0, 24, 29, 30};
  const Counts control = {20, 25, 30, 15, 22, 28, 19, 24, 0, 26, 21, 20};
  std::vector<GoodnessOfFitTable> fits;
  std::vector<HomogeneityTable> homogeneities;
  // Nineteen copies of the same tables that differ in their stream alone, so entry 6 of a batch
  // can be compared with a single call on stream 6.
  for (std::uint64_t planet = 0; planet < 19; ++planet) {
    fits.push_back({observed, uniform, planet});
    homogeneities.push_back({group, control, planet});
  }
  for (const std::uint64_t draws : {1u, 255u, 256u, 1000u, 3001u}) {
    const double fit = MonteCarloGoodnessOfFit(observed, uniform, draws, 42, 6, nullptr);
    const double homogeneity = MonteCarloHomogeneity(group, control, draws, 42, 6, nullptr);
    // Zero is excluded: even when no simulated table reaches the observed one, p must stay
    // positive.
    EXPECT_GT(fit, 0);
    EXPECT_LE(fit, 1);
    std::vector<double> fit_reference(19), homogeneity_reference(19);
    MonteCarloGoodnessOfFit(fits, draws, 42, nullptr, fit_reference);
    MonteCarloHomogeneity(homogeneities, draws, 42, nullptr, homogeneity_reference);
    // A batch gives each table what it gives alone with the same stream.
    EXPECT_EQ(fit_reference[6], fit) << draws;
    EXPECT_EQ(homogeneity_reference[6], homogeneity) << draws;
    // A queue without workers is included; it has to finish and agree too.
    for (const int workers : {0, 1, 2, 8}) {
      work::WorkQueue queue(workers);
      // Compared exactly, with no tolerance: which worker runs which draws, and in what order they
      // end, must not change a single bit of p.
      EXPECT_EQ(MonteCarloGoodnessOfFit(observed, uniform, draws, 42, 6, &queue), fit) << workers;
      EXPECT_EQ(MonteCarloHomogeneity(group, control, draws, 42, 6, &queue), homogeneity)
          << workers;
      std::vector<double> fit_p(19), homogeneity_p(19);
      MonteCarloGoodnessOfFit(fits, draws, 42, &queue, fit_p);
      MonteCarloHomogeneity(homogeneities, draws, 42, &queue, homogeneity_p);
      EXPECT_EQ(fit_p, fit_reference) << workers << " workers, " << draws;
      EXPECT_EQ(homogeneity_p, homogeneity_reference) << workers << " workers, " << draws;
    }
  }
  // One simulation: the observed table is reached or not.
  const double one = MonteCarloGoodnessOfFit(observed, uniform, 1, 42, 0, nullptr);
  // With one draw, p can take two values: (0 + 1) / (1 + 1) = 0.5 when the simulated table falls
  // short and (1 + 1) / (1 + 1) = 1 when it reaches the observed one.
  EXPECT_TRUE(one == 0.5 || one == 1.0) << one;
}

TEST(SimulationTest, StreamsAndSeedsDrawApart) {
  // p near 1/2 at 3001 draws: equal values across seeds or streams would
  // mean the generator ignored them.
  const Counts observed = {450, 380, 410, 420, 395, 405, 430, 400, 415, 390, 455, 450};
  const Shares uniform(12, kTwelfth);
  std::vector<double> seen;
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    seen.push_back(MonteCarloGoodnessOfFit(observed, uniform, 3001, seed, 0, nullptr));
  }
  for (std::uint64_t stream = 1; stream <= 3; ++stream) {
    seen.push_back(MonteCarloGoodnessOfFit(observed, uniform, 3001, 1, stream, nullptr));
  }
  std::sort(seen.begin(), seen.end());
  // The six runs use six different pairs of seed and stream. Their p values come from tallies of
  // 3001 draws, so two may coincide by chance; four different values are enough. std::unique drops
  // neighbouring repeats only, hence the sort before it.
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 4);
}

TEST(SimulationTest, ObservedStatisticOfZeroGivesOne) {
  work::WorkQueue queue(2);
  // The observed counts equal the expected ones here, and no table can have a statistic below 0,
  // so every draw reaches it and p is exactly 1. The single-level cases allow just one table.
  EXPECT_EQ(MonteCarloGoodnessOfFit(Counts{3, 3, 3, 3}, Shares(4, 0.25), 100, 1, 0, &queue), 1.0);
  EXPECT_EQ(MonteCarloGoodnessOfFit(Counts{2, 6}, Shares{0.25, 0.75}, 100, 1, 0, &queue), 1.0);
  EXPECT_EQ(MonteCarloGoodnessOfFit(Counts{5}, Shares{1.0}, 100, 1, 0, &queue), 1.0);
  // The rows are in the ratio 2 to 1 on each filled level, so expected and observed counts agree;
  // the empty third level must not disturb that.
  EXPECT_EQ(MonteCarloHomogeneity(Counts{2, 4, 0}, Counts{1, 2, 0}, 100, 1, 0, &queue), 1.0);
  EXPECT_EQ(MonteCarloHomogeneity(Counts{0, 7}, Counts{0, 3}, 100, 1, 0, &queue), 1.0);
}

TEST(SimulationTest, InvalidInputSaysWhy) {
  const Counts four = {1, 2, 3, 4};
  const Shares quarters(4, 0.25);
  // The full message is compared, so rewording one in the simulation code means changing it here
  // too.
  struct Case {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { MonteCarloGoodnessOfFit(four, quarters, 0, 1, 0, nullptr); },
       "simulation: no simulations"},
      {[&] { MonteCarloGoodnessOfFit(Counts{}, Shares{}, 10, 1, 0, nullptr); },
       "simulation: no levels"},
      {[&] { MonteCarloGoodnessOfFit(four, Shares(3, 1.0 / 3), 10, 1, 0, nullptr); },
       "simulation: observed counts and probabilities differ in length"},
      {[&] {
         // The four shares do sum to 1, so it must be the zeros that are refused and not the
         // total.
         MonteCarloGoodnessOfFit(four, Shares{0.5, 0.5, 0, 0}, 10, 1, 0, nullptr);
       },
       "simulation: a probability is not in (0, 1]"},
      {[&] {
         // NaN fails every ordered comparison, so a check written as p <= 0 || p > 1 would let it
         // through.
         MonteCarloGoodnessOfFit(four, Shares{0.5, 0.5, std::nan(""), 0.1}, 10, 1, 0, nullptr);
       },
       "simulation: a probability is not in (0, 1]"},
      {[&] {
         MonteCarloGoodnessOfFit(four, Shares{0.25, 0.25, 0.25, 0.2}, 10, 1, 0, nullptr);
       },
       "simulation: probabilities do not sum to 1"},
      {[&] { MonteCarloGoodnessOfFit(Counts(4, 0), quarters, 10, 1, 0, nullptr); },
       "simulation: no observations"},
      {[&] {
         // Neither count exceeds the limit alone, so it is their sum that has to be refused.
         MonteCarloGoodnessOfFit(Counts{kMaxSimulatedCount / 2, kMaxSimulatedCount / 2, 0, 0},
                                 quarters, 10, 1, 0, nullptr);
       },
       "simulation: counts too large"},
      {[&] { MonteCarloHomogeneity(Counts{}, Counts{}, 10, 1, 0, nullptr); },
       "simulation: no levels"},
      {[&] {
         MonteCarloHomogeneity(four, Counts{1, 2}, 10, 1, 0, nullptr);
       },
       "simulation: group and control counts differ in length"},
      {[&] { MonteCarloHomogeneity(Counts(4, 0), four, 10, 1, 0, nullptr); },
       "simulation: no group observations"},
      {[&] { MonteCarloHomogeneity(four, Counts(4, 0), 10, 1, 0, nullptr); },
       "simulation: no control observations"},
      {[&] {
         // Each row stays within the limit by itself; only the two rows together pass it.
         MonteCarloHomogeneity(Counts{kMaxSimulatedCount / 2, 1}, Counts{kMaxSimulatedCount / 2, 1},
                               10, 1, 0, nullptr);
       },
       "simulation: counts too large"},
      {[&] { MonteCarloHomogeneity(four, four, 0, 1, 0, nullptr); }, "simulation: no simulations"},
      {[&] {
         // One table against two slots for p: the batch form needs exactly one output per table.
         const HomogeneityTable table{four, four, 0};
         std::vector<double> p(2);
         MonteCarloHomogeneity(std::span(&table, 1), 10, 1, nullptr, p);
       },
       "simulation: p and tables differ in length"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returns normally. An exception of another type is not caught
      // here and is left for the test framework to report.
      ADD_FAILURE() << "no exception; expected " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace skyl::count
