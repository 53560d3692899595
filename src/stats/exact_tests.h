// The exact tests of small and large counts alike: two-sided binomial and
// Fisher p values as R's binom.test and fisher.test compute them. Pure
// functions, safe on any thread.
#ifndef SKYL_STATS_EXACT_TESTS_H_
#define SKYL_STATS_EXACT_TESTS_H_

#include <cstdint>

namespace skyl::stats {

// The most trials (of a group, and its control's with it) for which the
// exact tests are summed: their sums take about the square root of the
// count in steps, a fraction of a second here, and no datafile that can be
// read comes near it. Beyond it a cell's exact p stays none.
inline constexpr std::uint64_t kMostExact = std::uint64_t{1} << 32;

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

}  // namespace skyl::stats

#endif  // SKYL_STATS_EXACT_TESTS_H_
