// The tails of the distributions that the tests refer to: the chi-square's
// upper tail and the standard normal's two tails. Pure functions, safe on
// any thread; results at the edges come back as values (0, or what the
// series reached), never as exceptions.
#ifndef SKYL_STATS_DISTRIBUTIONS_H_
#define SKYL_STATS_DISTRIBUTIONS_H_

namespace skyl::stats {

// The upper tail of the chi-square distribution with df degrees of freedom.
double ChiSquareUpperTail(double chi2, int df);
// The two-sided tail of the standard normal distribution, P(|Z| >= |z|).
double NormalTwoSided(double z);

}  // namespace skyl::stats

#endif  // SKYL_STATS_DISTRIBUTIONS_H_
