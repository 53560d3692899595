// The test of one cell that count, aspects and crosstab make alike: O of N
// against an expected share of N (a binomial z and exact test), or against
// a control's C of M (the two-proportion z and Fisher's exact test), with the
// percent and the ratio O/E and their intervals; the corrections of a family
// of cells; and the effect sizes of a table. The values that every command's
// cell carries are one flat record. Pure functions, safe on any thread.
#ifndef SKYL_STATS_CELL_TESTS_H_
#define SKYL_STATS_CELL_TESTS_H_

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

#include "stats/intervals.h"

namespace skyl::stats {

// The level at which a corrected p value is significant (p < kAlpha).
inline constexpr double kAlpha = 0.05;

// A real value that does not apply ("none"): NaN, never a result.
inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline bool IsNone(double value) {
  return std::isnan(value);
}

// What a cell's tests come to. Every value is none where it does not apply.
struct CellStatistics {
  double Percent;     // 100 O / N, none where N = 0
  double PercentLow;  // its Wilson interval
  double PercentHigh;
  double Expected;  // E
  double Ratio;     // O / E, none where E is none or 0
  // Its interval: Wilson's over the expected share, or against a control
  // Katz's, whose low bound is 0 at O = 0, and whose high bound at C = 0,
  // where the ratio is none, is none.
  double RatioLow;
  double RatioHigh;
  double Z;                 // none where the test is undefined
  double P;                 // two-sided, of Z
  double PExact;            // binomial or Fisher, two-sided; none with Z, or past kMostExact
  double PBonferroni;       // min(1, P m) over the family's m cells with a Z
  double PExactBonferroni;  // min(1, PExact m)
  double PBh;               // Benjamini-Hochberg's over the same cells' exact p
  bool Significant;         // as the command marks it
};

// Every value none, and nothing significant.
CellStatistics NoStatistics();

// The percent of successes in trials (trials > 0) and its Wilson interval
// at the normal quantile z.
void SetPercent(CellStatistics& cell, std::uint64_t successes, std::uint64_t trials, double z);

// Against an expected share of N (0 < share), with rest the other levels'
// share (apart, since beside tiny shares share may round to 1) and expected
// E as the caller computed it from N and share:
//   the ratio O / E and its interval, Wilson's bounds over the share;
void SetRatioOverShare(CellStatistics& cell, std::uint64_t o, std::uint64_t n, double expected,
                       double share, double z);
//   and the binomial z, (O - E) / sqrt(N share rest), and the exact p.
void SetShareTest(CellStatistics& cell, std::uint64_t o, std::uint64_t n, double expected,
                  double share, double rest);

// Against a control's c of cn (n > 0 and cn > 0): E = n c / cn, the ratio
// and its Katz interval, and where the pooled share is neither 0 nor 1 the
// two-proportion z with the pooled share in its standard error and Fisher's
// exact p of (o, n - o; c, cn - c).
void SetControlTest(CellStatistics& cell, std::uint64_t o, std::uint64_t n, std::uint64_t c,
                    std::uint64_t cn, double z);

// The normal p of each cell's Z, and the corrections over the family of the
// cells that have one (m of them): Bonferroni's of P and of PExact, and
// Benjamini-Hochberg's of PExact. Returns m. Significant is the caller's.
int CorrectFamily(std::span<CellStatistics* const> cells);

// Cohen's w of a goodness-of-fit chi-square over n: sqrt(chi2 / n).
double CohenW(double chi2, double n);
// One level's part of Cohen's w squared of observed shares against
// expected ones: (observed - expected)^2 / expected.
double CohenWTerm(double observed_share, double expected_share);
// Cramer's V of a table's chi-square over n records whose smaller side
// less one is k: sqrt(chi2 / (n k)).
double CramerV(double chi2, double n, int k = 1);

}  // namespace skyl::stats

#endif  // SKYL_STATS_CELL_TESTS_H_
