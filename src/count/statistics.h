// The significance of a group's planets-in-signs counts, over the signs or
// the levels of another grouping of them (elements, modalities, polarities,
// decans): expected counts against a uniform baseline, given proportions or a
// control; per planet and level a Wilson interval of the percent, an interval
// of the ratio, a z test and an exact test, with Bonferroni's correction and
// Benjamini-Hochberg's over all the tested cells; per planet a chi-square
// test with Holm's correction over the tested planets, its effect sizes and,
// when asked for, its Monte Carlo p with Holm's correction of it; and the
// marks, each made only by a p value valid at its counts (none against the
// uniform baseline unless asked). The result is one flat record that every
// output format reads. Analyze runs on its caller's thread, and the Monte
// Carlo blocks on the queue it is given.
#ifndef SKYL_COUNT_STATISTICS_H_
#define SKYL_COUNT_STATISTICS_H_

#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/person.h"
#include "chart/sign_groups.h"
#include "count/counts.h"
#include "count/given_proportions.h"
#include "work/work_queue.h"

namespace skyl::count {

// The level at which a corrected p value is significant (p < kAlpha).
inline constexpr double kAlpha = 0.05;

// A real value that does not apply ("none"): NaN, never a result.
inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline bool IsNone(double value) {
  return std::isnan(value);
}

enum class Baseline {
  kUniform,  // E = N_p / k, each of the k levels an equal share of the zodiac
  kGiven,    // E = N_p * P_pl, the proportions given for the planet
  kControl,  // E = N_p * C_pl / C_p
};

// Why a planet's chi-square test was not made.
enum class PlanetTest {
  kTested,
  kNoPositions,         // N_p = 0
  kNoControlPositions,  // C_p = 0
  kTooFewSigns,         // with a control: fewer than two levels hold a position
  kNotGiven,            // given proportions: none for this planet
  kInZeroLevel,         // given proportions: a position in a level of weight 0
  kOneGivenLevel,       // given proportions: fewer than two levels of positive weight
};

enum class LowExpected : std::uint8_t {
  kNotTested,
  kNo,
  kYes,  // an expected count of the test table is below 5 (R's warning rule)
};

struct CellResult {
  std::uint64_t Observed;         // O_pl
  std::uint64_t ControlObserved;  // C_pl; 0 without a control
  double Percent;                 // 100 O / N, none where N = 0
  double PercentLow;              // the Wilson interval of Percent, none with it
  double PercentHigh;
  double Expected;  // E_pl or none
  double Ratio;     // O / E, none where E is none or 0
  // Its interval: Wilson's over the expected share, none with Ratio; or with
  // a control Katz's, which holds Ratio: its low bound is 0 at O = 0, and at
  // C_pl = 0, where Ratio is none, its high bound is none.
  double RatioLow;
  double RatioHigh;
  double Z;                 // none where the test is undefined
  double P;                 // two-sided
  double PBonferroni;       // min(1, P m)
  double PExact;            // binomial or Fisher, two-sided; none with Z, or past 2^32 positions
  double PExactBonferroni;  // min(1, PExact m)
  double PBh;               // Benjamini-Hochberg's over the same m cells
  bool Significant;         // PExactBonferroni < kAlpha, where the result is marked
};

struct PlanetResult {
  std::uint64_t N;         // N_p
  std::uint64_t ControlN;  // C_p; 0 without a control
  PlanetTest Test;
  double Chi2;  // none unless tested
  int Df;       // 0 unless tested
  double P;     // upper tail
  double PHolm;
  LowExpected Low;
  // Marked: with simulations PMonteCarloHolm < kAlpha; without, PHolm <
  // kAlpha where no expected count is low, the chi-square's p being no valid
  // one there. Never where the result is not marked.
  bool Significant;
  // Cohen's w: sqrt(chi2 / N) against uniform or given proportions; against
  // a control, of the group's shares against the control's, sqrt(sum (O/N -
  // C/C_p)^2 / (C/C_p)) over the levels where C > 0, which does not shrink as
  // the control grows. None unless tested.
  double CohenW;
  double CramerV;                       // sqrt(chi2 / (N + C_p)) against a control; none otherwise
  double PMonteCarlo;                   // none unless tested and simulated
  double PMonteCarloHolm;               // Holm's over the planets' PMonteCarlo; none with it
  CellResult Cells[chart::MostLevels];  // the result's first Levels; the rest none
};

struct CountResult {
  chart::Grouping By;
  int Levels;  // LevelCount(By): k
  Baseline Base;
  // Whether cells and planets are marked significant: not against the
  // uniform baseline unless asked, since the slow planets crowd a few signs
  // in any group born within some decades, and the marks would be theirs.
  bool Marked;
  double Confidence;          // the level of the intervals
  std::uint64_t Simulations;  // B of the Monte Carlo p; 0 for none
  std::uint64_t Seed;         // S of the Monte Carlo p
  int TestedCells;            // m of the Bonferroni and Benjamini-Hochberg corrections
  int TestedPlanets;          // m of the Holm correction
  PlanetResult Planets[chart::PlanetCount];
};

// A group's counts over the levels of a grouping: the sign counts summed
// over each level's signs, or the decan counts.
struct LevelCounts {
  int Levels;
  std::uint64_t Observed[chart::PlanetCount][chart::MostLevels];
  std::uint64_t Known[chart::PlanetCount];
};
LevelCounts CountsBy(const Counts& counts, chart::Grouping by);

// What Analyze computes beside the defaults.
struct AnalysisOptions {
  chart::Grouping By = chart::Grouping::kSign;
  double Confidence = 0.95;  // 0 < Confidence < 1
  // The expected proportions, for By (given->By == By), in place of the
  // uniform baseline; never with a control.
  const GivenProportions* Given = nullptr;
  std::uint64_t Simulations = 0;  // B of the Monte Carlo p; 0 for none
  std::uint64_t Seed = 1;
  // Marks against the uniform baseline too, for a grouping where the user
  // knows that it holds.
  bool MarkUniform = false;
  // Where the planets' tests and the simulations run; null: on the caller.
  work::WorkQueue* Queue = nullptr;
};

// Computes every value from the group's counts over the levels of by and,
// when control is not null, the control's. Options that break the
// conditions above throw std::invalid_argument; std::bad_alloc may come
// through.
CountResult Analyze(const Counts& group, const Counts* control, const AnalysisOptions& options);
CountResult Analyze(const Counts& group, const Counts* control,
                    chart::Grouping by = chart::Grouping::kSign);
// The same into result, which may stand anywhere: a CountResult is some
// 90 KB, too much for a small stack.
void Analyze(const Counts& group, const Counts* control, const AnalysisOptions& options,
             CountResult& result);

// The upper tail of the chi-square distribution with df degrees of freedom.
double ChiSquareUpperTail(double chi2, int df);
// The two-sided tail of the standard normal distribution, P(|Z| >= |z|).
double NormalTwoSided(double z);

}  // namespace skyl::count

#endif  // SKYL_COUNT_STATISTICS_H_
