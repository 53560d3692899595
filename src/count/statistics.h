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
#include "stats/cell_tests.h"
#include "work/work_queue.h"

namespace skyl::count {

using stats::IsNone;
using stats::kAlpha;
using stats::kNone;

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

// A planet in a level: its counts and its cell's tests (stats/cell_tests.h):
// the percent with N; E, against a uniform baseline or given proportions
// N times the level's share, with a control N C_pl / C_p; the binomial or
// with a control Fisher's exact test, none past 2^32 positions; Significant,
// PExactBonferroni < kAlpha where the result is marked.
struct CellResult : stats::CellStatistics {
  std::uint64_t Observed;         // O_pl
  std::uint64_t ControlObserved;  // C_pl; 0 without a control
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

// The points of a result, the planets first: the 19 planets always, a point
// of the details only where a record of the group or the control has a value
// for it in the grouping (so that a result of records without details is
// the planets' alone).
inline constexpr int kResultPoints = chart::kPointCount;

struct CountResult {
  chart::Grouping By;
  int Levels;                   // LevelCount(By): k
  chart::SectorSet KeySectors;  // the key sectors, for kKeySectors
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
  PlanetResult Planets[kResultPoints];
  bool Listed[kResultPoints];  // the points that the outputs show
};

// A group's counts over the levels of a grouping: the sign counts summed
// over each level's signs, or the decan counts.
struct LevelCounts {
  int Levels;
  std::uint64_t Observed[chart::kPointCount][chart::MostLevels];
  std::uint64_t Known[chart::kPointCount];
};
LevelCounts CountsBy(const Counts& counts, chart::Grouping by,
                     chart::SectorSet key_sectors = chart::kGauquelinSectors);

// What Analyze computes beside the defaults.
struct AnalysisOptions {
  chart::Grouping By = chart::Grouping::kSign;
  // The key sectors of kKeySectors (neither none nor all 36).
  chart::SectorSet KeySectors = chart::kGauquelinSectors;
  double Confidence = stats::kDefaultConfidence;  // 0 < Confidence < 1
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

}  // namespace skyl::count

#endif  // SKYL_COUNT_STATISTICS_H_
