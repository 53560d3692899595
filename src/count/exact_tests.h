// The small-count statistics of the counts: exact two-sided binomial and
// Fisher p values as R's binom.test and fisher.test compute them, Wilson
// score intervals for a proportion, Katz log intervals for a ratio of two
// proportions, and Benjamini-Hochberg adjusted p values. Pure functions, safe
// on any thread.
#ifndef SKYL_COUNT_EXACT_TESTS_H_
#define SKYL_COUNT_EXACT_TESTS_H_

#include <cstdint>
#include <span>

namespace skyl::count {

struct Interval {
  double Low;
  double High;
};

// The standard normal quantile for a two-sided interval at level (0 < level
// < 1): z with P(|Z| <= z) = level.
double TwoSidedNormalQuantile(double level);

// The Wilson score interval of successes / trials (trials > 0), without a
// continuity correction, clamped to [0, 1] as R's prop.test gives it: the
// low bound is exactly 0 at 0 successes and the high bound exactly 1 at
// trials successes.
Interval WilsonInterval(std::uint64_t successes, std::uint64_t trials, double z);

// The Katz log interval of (o / n) / (cs / c), with standard error
// sqrt(1/o - 1/n + 1/cs - 1/c); when o or cs is 0, 0.5 is added to each of
// the four cells of the 2x2 table first. So that the interval holds the
// ratio of the counts, its low bound is 0 at o = 0, and at cs = 0, where that
// ratio is none, its high bound is NaN (none). n and c must be positive.
Interval KatzRatioInterval(std::uint64_t o, std::uint64_t n, std::uint64_t cs, std::uint64_t c,
                           double z);

// The probability of exactly x successes in n trials of probability p.
double BinomialDensity(std::uint64_t x, std::uint64_t n, double p);

// The two-sided exact binomial p of x successes in n trials at probability p
// (0 < p < 1): the probability of the outcomes no more likely than x, with a
// relative tolerance of 1e-7, as binom.test takes it.
double BinomialTwoSided(std::uint64_t x, std::uint64_t n, double p);
// The same with q = 1 - p given apart, for a p so near 1 that 1 - p rounds to
// 0 while q is the exact rest.
double BinomialTwoSided(std::uint64_t x, std::uint64_t n, double p, double q);

// The two-sided Fisher exact p of the 2x2 table (a, b; c, d): the
// probability, with both margins fixed, of the tables no more likely than
// this one, with a relative tolerance of 1e-7, as fisher.test takes it.
double FisherTwoSided(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d);

// Benjamini-Hochberg adjusted p values, as R's p.adjust(method = "BH"), over
// the entries of p that are not NaN; NaN entries stay NaN. adjusted has the
// size of p.
void BenjaminiHochberg(std::span<const double> p, std::span<double> adjusted);

}  // namespace skyl::count

#endif  // SKYL_COUNT_EXACT_TESTS_H_
