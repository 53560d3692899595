#include "stats/intervals.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <boost/math/distributions/normal.hpp>

namespace skyl::stats {

double TwoSidedNormalQuantile(double level) {
  const boost::math::normal_distribution<double> normal;
  // Near 1, 1 - tail rounds to 1, whose quantile overflows: the lower tail
  // keeps the level's last bits (z is 8.29 for the largest level below 1).
  const double tail = (1 - level) / 2;
  const double upper = 1 - tail;
  return upper < 1 ? boost::math::quantile(normal, upper) : -boost::math::quantile(normal, tail);
}

Interval WilsonInterval(std::uint64_t successes, std::uint64_t trials, double z) {
  // In the order of R's prop.test, so that the bounds agree to the last bit
  // wherever they can.
  const double n = static_cast<double>(trials);
  const double estimate = static_cast<double>(successes) / n;
  const double z22n = z * z / (2 * n);
  const double spread = z * std::sqrt(estimate * (1 - estimate) / n + z22n / (2 * n));
  const double high = estimate >= 1 ? 1 : (estimate + z22n + spread) / (1 + 2 * z22n);
  const double low = estimate <= 0 ? 0 : (estimate + z22n - spread) / (1 + 2 * z22n);
  return {std::max(low, 0.0), std::min(high, 1.0)};
}

Interval KatzRatioInterval(std::uint64_t o, std::uint64_t n, std::uint64_t cs, std::uint64_t c,
                           double z) {
  double a = static_cast<double>(o), an = static_cast<double>(n);
  double b = static_cast<double>(cs), bn = static_cast<double>(c);
  if (o == 0 || cs == 0) {
    a += 0.5;
    an += 1;
    b += 0.5;
    bn += 1;
  }
  const double log_ratio = std::log((a / an) / (b / bn));
  const double se = std::sqrt(1 / a - 1 / an + 1 / b - 1 / bn);
  Interval interval{std::exp(log_ratio - z * se), std::exp(log_ratio + z * se)};
  // The corrected table's interval need not hold the ratio of the counts
  // themselves: at o = 0 that ratio is 0, and at cs = 0 it has no bound.
  if (o == 0) interval.Low = 0;
  if (cs == 0) interval.High = std::numeric_limits<double>::quiet_NaN();
  return interval;
}

}  // namespace skyl::stats
