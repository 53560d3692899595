#include "stats/exact_tests.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include <boost/math/special_functions/gamma.hpp>

namespace skyl::stats {
namespace {

// The relative tolerance by which R's exact tests take outcomes as no more
// likely than the one observed.
constexpr double kRelativeError = 1 + 1e-7;

constexpr double kLnSqrt2Pi = 0.918938533204672741780329736406;  // log(sqrt(2 pi))
constexpr double kLn2Pi = 1.837877066409345483560659472811;      // log(2 pi)

// log(n!) - log(sqrt(2 pi n) (n/e)^n), the error of Stirling's formula,
// from its series for large n.
double StirlingError(double n) {
  constexpr double kS0 = 1.0 / 12, kS1 = 1.0 / 360, kS2 = 1.0 / 1260, kS3 = 1.0 / 1680,
                   kS4 = 1.0 / 1188;
  if (n <= 15) {
    if (n == 0) return 0;
    return boost::math::lgamma(n + 1) - (n + 0.5) * std::log(n) + n - kLnSqrt2Pi;
  }
  const double nn = n * n;
  if (n > 500) return (kS0 - kS1 / nn) / n;
  if (n > 80) return (kS0 - (kS1 - kS2 / nn) / nn) / n;
  if (n > 35) return (kS0 - (kS1 - (kS2 - kS3 / nn) / nn) / nn) / n;
  return (kS0 - (kS1 - (kS2 - (kS3 - kS4 / nn) / nn) / nn) / nn) / n;
}

// x log(x / np) + np - x, the deviance term, without the cancellation of
// its plain form when x is near np.
double DevianceTerm(double x, double np) {
  if (std::fabs(x - np) < 0.1 * (x + np)) {
    double v = (x - np) / (x + np);
    double s = (x - np) * v;
    if (std::fabs(s) < std::numeric_limits<double>::min()) return s;
    double ej = 2 * x * v;
    v = v * v;
    for (int j = 1; j < 1000; ++j) {
      ej *= v;
      const double next = s + ej / (2 * j + 1);
      if (next == s) return next;
      s = next;
    }
  }
  return x * std::log(x / np) + np - x;
}

// The binomial density by Loader's saddle-point form, accurate in relative
// terms far into the tails; q = 1 - p, given so that neither loses digits.
double BinomialRaw(double x, double n, double p, double q) {
  if (p == 0) return x == 0 ? 1 : 0;
  if (q == 0) return x == n ? 1 : 0;
  if (x == 0) {
    if (n == 0) return 1;
    return std::exp(p < 0.1 ? -DevianceTerm(n, n * q) - n * p : n * std::log(q));
  }
  if (x == n) return std::exp(q < 0.1 ? -DevianceTerm(n, n * p) - n * q : n * std::log(p));
  if (x < 0 || x > n) return 0;
  const double lc = StirlingError(n) - StirlingError(x) - StirlingError(n - x) -
                    DevianceTerm(x, n * p) - DevianceTerm(n - x, n * q);
  const double lf = kLn2Pi + std::log(x) + std::log1p(-x / n);
  return std::exp(lc - 0.5 * lf);
}

// The hypergeometric density of x white balls among k drawn from m white and
// n black.
double HypergeometricDensity(double x, double m, double n, double k) {
  const double p = k / (m + n);
  const double q = (m + n - k) / (m + n);
  return BinomialRaw(x, m, p, q) * BinomialRaw(k - x, n, p, q) / BinomialRaw(k, m + n, p, q);
}

// The sum of a unimodal density's terms from start (whose term is first)
// outward by step to bound, away from the mode, next(i) giving the ratio of
// the term after i to i's. The ratios fall as the terms do, so once the rest
// can add no more than a relative 1e-17 the sum stops.
template <typename Ratio>
double SumTail(double first, std::int64_t start, std::int64_t bound, std::int64_t step,
               Ratio next) {
  double sum = first;
  double term = first;
  for (std::int64_t i = start; i != bound && term > 0; i += step) {
    const double ratio = next(i);
    term *= ratio;
    sum += term;
    if (ratio < 1 && term * ratio / (1 - ratio) <= sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

double BinomialDensity(std::uint64_t x, std::uint64_t n, double p) {
  return BinomialRaw(static_cast<double>(x), static_cast<double>(n), p, 1 - p);
}

double BinomialTwoSided(std::uint64_t x, std::uint64_t n, double p) {
  return BinomialTwoSided(x, n, p, 1 - p);
}

double BinomialTwoSided(std::uint64_t x, std::uint64_t n, double p, double q) {
  const double nd = static_cast<double>(n);
  const auto density = [&](std::int64_t i) {
    return BinomialRaw(static_cast<double>(i), nd, p, q);
  };
  const auto up = [&](std::int64_t i) {
    return (nd - static_cast<double>(i)) / static_cast<double>(i + 1) * (p / q);
  };
  const auto down = [&](std::int64_t i) {
    return static_cast<double>(i) / (nd - static_cast<double>(i) + 1) * (q / p);
  };
  const double observed = density(static_cast<std::int64_t>(x));
  const double limit = observed * kRelativeError;
  const double mean = nd * p;
  const auto xi = static_cast<std::int64_t>(x);
  const auto ni = static_cast<std::int64_t>(n);
  double total = 0;
  if (static_cast<double>(x) == mean) return 1;
  if (static_cast<double>(x) < mean) {
    // Above the mean the density falls: the outcomes no more likely than x
    // there are those from the first j on.
    std::int64_t lo = static_cast<std::int64_t>(std::ceil(mean)), hi = ni + 1;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (density(mid) <= limit) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    // Every outcome no more likely than x: the whole support, which the
    // tails' sums would give as a rounded 1.
    if (lo == xi + 1) return 1;
    total = SumTail(observed, xi, 0, -1, down);
    if (lo <= ni) total += SumTail(density(lo), lo, ni, 1, up);
  } else {
    // Below the mean the density rises: those up to y - 1.
    std::int64_t lo = 0, hi = static_cast<std::int64_t>(std::floor(mean)) + 1;
    while (lo < hi) {
      const std::int64_t mid = lo + (hi - lo) / 2;
      if (density(mid) <= limit) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == xi) return 1;
    total = SumTail(observed, xi, ni, 1, up);
    if (lo > 0) total += SumTail(density(lo - 1), lo - 1, 0, -1, down);
  }
  return std::min(1.0, total);
}

double FisherTwoSided(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  // x = a white among k = a + b drawn from m = a + c white and n = b + d black.
  const auto m = static_cast<std::int64_t>(a + c);
  const auto n = static_cast<std::int64_t>(b + d);
  const auto k = static_cast<std::int64_t>(a + b);
  const std::int64_t lo = std::max<std::int64_t>(0, k - n);
  const std::int64_t hi = std::min(k, m);
  if (lo == hi) return 1;
  const double md = static_cast<double>(m), nd = static_cast<double>(n),
               kd = static_cast<double>(k);
  const auto density = [&](std::int64_t i) {
    return HypergeometricDensity(static_cast<double>(i), md, nd, kd);
  };
  const auto up = [&](std::int64_t i) {
    const double x = static_cast<double>(i);
    return (md - x) * (kd - x) / ((x + 1) * (nd - kd + x + 1));
  };
  const auto down = [&](std::int64_t i) {
    const double x = static_cast<double>(i);
    return x * (nd - kd + x) / ((md - x + 1) * (kd - x + 1));
  };
  const double limit = density(static_cast<std::int64_t>(a)) * kRelativeError;
  std::int64_t mode = static_cast<std::int64_t>(std::floor((kd + 1) * (md + 1) / (md + nd + 2)));
  mode = std::clamp(mode, lo, hi);
  if (density(mode) <= limit) return 1;
  // The outcomes more likely than the one observed form one run around the
  // mode, [first, last]; the p value is what lies outside it.
  std::int64_t first_lo = lo, first_hi = mode;
  while (first_lo < first_hi) {
    const std::int64_t mid = first_lo + (first_hi - first_lo) / 2;
    if (density(mid) > limit) {
      first_hi = mid;
    } else {
      first_lo = mid + 1;
    }
  }
  std::int64_t last_lo = mode, last_hi = hi;
  while (last_lo < last_hi) {
    const std::int64_t mid = last_hi - (last_hi - last_lo) / 2;
    if (density(mid) > limit) {
      last_lo = mid;
    } else {
      last_hi = mid - 1;
    }
  }
  double total = 0;
  if (first_lo > lo) total += SumTail(density(first_lo - 1), first_lo - 1, lo, -1, down);
  if (last_lo < hi) total += SumTail(density(last_lo + 1), last_lo + 1, hi, 1, up);
  return std::min(1.0, total);
}

}  // namespace skyl::stats
