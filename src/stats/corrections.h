// The corrections of a family of p values for its size: Bonferroni's,
// Holm's step-down and Benjamini and Hochberg's false discovery rate, as R's
// p.adjust computes them, over the entries that are not NaN (none). Pure
// functions, safe on any thread.
#ifndef SKYL_STATS_CORRECTIONS_H_
#define SKYL_STATS_CORRECTIONS_H_

#include <span>

namespace skyl::stats {

// min(1, p m); NaN for a p that is NaN.
double Bonferroni(double p, double m);

// Holm's adjusted p values, as p.adjust(method = "holm"): smallest first
// (ties in their order), each the running maximum of min(1, p (m - rank));
// NaN entries stay NaN and are no part of m. adjusted has the size of p.
void Holm(std::span<const double> p, std::span<double> adjusted);

// Benjamini-Hochberg adjusted p values, as p.adjust(method = "BH"), over
// the entries of p that are not NaN; NaN entries stay NaN. adjusted has the
// size of p.
void BenjaminiHochberg(std::span<const double> p, std::span<double> adjusted);

}  // namespace skyl::stats

#endif  // SKYL_STATS_CORRECTIONS_H_
