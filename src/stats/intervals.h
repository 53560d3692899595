// Intervals of a proportion and of a ratio of two proportions, at a
// confidence level given as a normal quantile: Wilson's score interval as
// R's prop.test gives it, and Katz's log interval. Pure functions, safe on
// any thread.
#ifndef SKYL_STATS_INTERVALS_H_
#define SKYL_STATS_INTERVALS_H_

#include <cstdint>

namespace skyl::stats {

// The level of the intervals unless one is asked for.
inline constexpr double kDefaultConfidence = 0.95;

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

}  // namespace skyl::stats

#endif  // SKYL_STATS_INTERVALS_H_
