// The significance of a group's planets-in-signs counts, over the signs or
// the levels of another grouping of them (elements, modalities, polarities,
// decans): expected counts against a uniform or a control baseline, a z test
// per planet and level with a Bonferroni correction over all the tested
// cells, and a chi-square test per planet with Holm's correction over the
// tested planets. The result is one flat record that every output format
// reads.
#ifndef SKYL_COUNT_STATISTICS_H_
#define SKYL_COUNT_STATISTICS_H_

#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/person.h"
#include "chart/sign_groups.h"
#include "count/counts.h"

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
  kControl,  // E = N_p * C_pl / C_p
};

// Why a planet's chi-square test was not made.
enum class PlanetTest {
  kTested,
  kNoPositions,         // N_p = 0
  kNoControlPositions,  // C_p = 0
  kTooFewSigns,         // fewer than two levels hold a position: df < 1
};

enum class LowExpected : std::uint8_t {
  kNotTested,
  kNo,
  kYes,  // an expected count of the test table is below 5
};

struct CellResult {
  std::uint64_t Observed;         // O_pl
  std::uint64_t ControlObserved;  // C_pl; 0 without a control
  double Percent;                 // 100 O / N, none where N = 0
  double Expected;                // E_pl or none
  double Ratio;                   // O / E, none where E is none or 0
  double Z;                       // none where the test is undefined
  double P;                       // two-sided
  double PBonferroni;             // min(1, P m)
  bool Significant;               // PBonferroni < kAlpha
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
  bool Significant;                     // PHolm < kAlpha
  CellResult Cells[chart::MostLevels];  // the result's first Levels; the rest none
};

struct CountResult {
  chart::Grouping By;
  int Levels;  // LevelCount(By): k
  Baseline Base;
  int TestedCells;    // m of the Bonferroni correction
  int TestedPlanets;  // m of the Holm correction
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

// Computes every value from the group's counts over the levels of by and,
// when control is not null, the control's.
CountResult Analyze(const Counts& group, const Counts* control,
                    chart::Grouping by = chart::Grouping::kSign);

// The upper tail of the chi-square distribution with df degrees of freedom.
double ChiSquareUpperTail(double chi2, int df);
// The two-sided tail of the standard normal distribution, P(|Z| >= |z|).
double NormalTwoSided(double z);

}  // namespace skyl::count

#endif  // SKYL_COUNT_STATISTICS_H_
