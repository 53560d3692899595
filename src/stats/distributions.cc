/*
 * Computes tail probabilities with Boost.Math under a policy that returns a value on domain, range
 * and evaluation errors instead of throwing.
 */
#include "stats/distributions.h"

#include <cmath>

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/distributions/normal.hpp>

namespace skyl::stats {

namespace {

using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>>;

}  // namespace

double ChiSquareUpperTail(double chi2, int df) {
  const boost::math::chi_squared_distribution<double, Policy> distribution(df);
  // The complement computes the upper tail itself; 1 - cdf would round to 0 for a large chi2.
  return boost::math::cdf(boost::math::complement(distribution, chi2));
}

double NormalTwoSided(double z) {
  const boost::math::normal_distribution<double, Policy> distribution;
  // By symmetry both tails are twice the one above |z|, so z and -z agree.
  return 2 * boost::math::cdf(boost::math::complement(distribution, std::fabs(z)));
}

}  // namespace skyl::stats
