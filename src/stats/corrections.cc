/*
 * Adjusts p values for the size of their family. Holm and BenjaminiHochberg sort indices rather
 * than values, so each result lands at its input's position, and a running extreme keeps the
 * adjusted values in the order of the raw ones.
 */
#include "stats/corrections.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace skyl::stats {

double Bonferroni(double p, double m) {
  // std::min(1.0, NaN) would return 1.0 and turn none into a result.
  return std::isnan(p) ? p : std::min(1.0, p * m);
}

void Holm(std::span<const double> p, std::span<double> adjusted) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.size(); ++i) {
    adjusted[i] = p[i];
    // NaN must stay out of the sort, since it breaks the ordering that the comparison has to give.
    if (!std::isnan(p[i])) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return p[x] < p[y]; });
  const std::size_t m = order.size();
  double running = 0;
  for (std::size_t rank = 0; rank < m; ++rank) {
    running = std::max(running, std::min(1.0, p[order[rank]] * static_cast<double>(m - rank)));
    adjusted[order[rank]] = running;
  }
}

void BenjaminiHochberg(std::span<const double> p, std::span<double> adjusted) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < p.size(); ++i) {
    adjusted[i] = p[i];
    if (!std::isnan(p[i])) order.push_back(i);
  }
  // Largest first, ties in their original order, as R's order() breaks them.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t x, std::size_t y) { return p[x] > p[y]; });
  const double m = static_cast<double>(order.size());
  double running = std::numeric_limits<double>::infinity();
  for (std::size_t r = 0; r < order.size(); ++r) {
    // Ranks count from the smallest, so the largest p has rank m and factor 1.
    const double rank = m - static_cast<double>(r);
    running = std::min(running, m / rank * p[order[r]]);
    adjusted[order[r]] = std::min(1.0, running);
  }
}

}  // namespace skyl::stats
