// Monte Carlo p values of a planet's chi-square test, as R's
// chisq.test(simulate.p.value = TRUE) computes them: B tables are drawn
// under the null hypothesis, and p = (1 + b) / (B + 1), where b counts the
// simulated statistics >= (1 - 64 eps) times the observed one (eps the
// double's epsilon). Goodness of fit draws N over the levels from the
// multinomial distribution of the given probabilities; homogeneity draws the
// group's counts from the multivariate hypergeometric distribution of the
// pooled group and control counts (both margins fixed, as r2dtable does for
// two rows). Pure functions: they run blocks of simulations on the given
// queue and wait for them on the calling thread (the queue's owner).
//
// Random numbers: xoshiro256** (Blackman and Vigna), stats::Xoshiro256. The
// simulations of one test are numbered from 0 and cut into blocks of 256;
// block j of the test with stream number t (a planet's index) under seed S
// has a generator of its own, whose four state words are z(x + G),
// z(x + 2G), z(x + 3G) and z(x + 4G), with x = z(z(S + G) ^ t + G) ^ j,
// G = 0x9e3779b97f4a7c15, sums modulo 2^64 and z the output function of
// SplitMix64:
//   z ^= z >> 30; z *= 0xbf58476d1ce4e5b9; z ^= z >> 27;
//   z *= 0x94d049bb133111eb; z ^= z >> 31.
// A block's simulations take their numbers from its generator in turn; a
// uniform number is ((w >> 11) + 1) 2^-53, in (0, 1], for the generator's
// next word w. Streams split by blocks of simulations, never by thread, so
// the p value depends on S, t, B and the counts alone: the same on any
// number of workers and on every run.
//
// Samplers, all exact up to rounding: binomial by inversion from 0 when
// n min(p, 1 - p) < 10, else Hormann's BTRD (transformed rejection with
// decomposition); hypergeometric by inversion from 0 when its mean (after
// taking the smaller of the colours and of the sample and its complement) is
// below 10, else Stadlober's HRUA (ratio of uniforms); multinomial by
// conditional binomials and multivariate hypergeometric by conditional
// hypergeometrics, level by level in the order given.
#ifndef SKYL_COUNT_SIMULATION_H_
#define SKYL_COUNT_SIMULATION_H_

#include <cstdint>
#include <span>
#include <vector>

#include "stats/random_generator.h"
#include "work/work_queue.h"

namespace skyl::count {

// The number of simulations that share one generator.
inline constexpr std::uint64_t kSimulationBlock = 256;

// The largest count (of a level or in all) that the samplers take.
inline constexpr std::uint64_t kMaxSimulatedCount = std::uint64_t{1} << 52;

// One goodness-of-fit test: the observed counts over the tested levels
// (N > 0 in all) and one positive probability per level, summing to 1
// within sqrt(eps).
struct GoodnessOfFitTable {
  std::span<const std::uint64_t> Observed;
  std::span<const double> Probabilities;
  std::uint64_t Stream;
};

// One 2 x k homogeneity test over the levels where group + control > 0, as
// in the planet's chi-square against a control; both totals positive.
struct HomogeneityTable {
  std::span<const std::uint64_t> Group;
  std::span<const std::uint64_t> Control;
  std::uint64_t Stream;
};

// The Monte Carlo p of one table with simulations >= 1 draws. queue may be
// null (every block runs on the caller). Input that breaks the conditions
// above throws std::invalid_argument; std::bad_alloc may come through.
double MonteCarloGoodnessOfFit(std::span<const std::uint64_t> observed,
                               std::span<const double> probabilities, std::uint64_t simulations,
                               std::uint64_t seed, std::uint64_t stream, work::WorkQueue* queue);
double MonteCarloHomogeneity(std::span<const std::uint64_t> group,
                             std::span<const std::uint64_t> control, std::uint64_t simulations,
                             std::uint64_t seed, std::uint64_t stream, work::WorkQueue* queue);

// The same for many tables at once, so that the blocks of every planet share
// the workers: p[i] is the p of tables[i] (p has the size of tables), the
// same as one table's call with its stream would give.
void MonteCarloGoodnessOfFit(std::span<const GoodnessOfFitTable> tables, std::uint64_t simulations,
                             std::uint64_t seed, work::WorkQueue* queue, std::span<double> p);
void MonteCarloHomogeneity(std::span<const HomogeneityTable> tables, std::uint64_t simulations,
                           std::uint64_t seed, work::WorkQueue* queue, std::span<double> p);

// The building blocks, for the tests.

// xoshiro256** started for one block of one stream, as above.
class SimulationGenerator {
 public:
  SimulationGenerator(std::uint64_t seed, std::uint64_t stream, std::uint64_t block);

  std::uint64_t Next() { return core_.Next(); }
  // A uniform number in (0, 1].
  double Uniform() { return static_cast<double>((Next() >> 11) + 1) * 0x1.0p-53; }

 private:
  stats::Xoshiro256 core_;
};

// log(k!).
double LogFactorial(std::uint64_t k);

// A binomial draw of n < kMaxSimulatedCount trials of probability p (p <= 0
// gives 0, p >= 1 gives n).
std::uint64_t SampleBinomial(SimulationGenerator& generator, std::uint64_t n, double p);

// The number of good items in a sample drawn without replacement from good
// and bad items (good + bad < kMaxSimulatedCount; a sample larger than good
// + bad takes them all).
std::uint64_t SampleHypergeometric(SimulationGenerator& generator, std::uint64_t good,
                                   std::uint64_t bad, std::uint64_t sample);

// The shares p_i / (p_i + ... + p_k-1) by which SampleMultinomial draws the
// levels in turn.
std::vector<double> ConditionalShares(std::span<const double> probabilities);

// A multinomial draw of n over the levels of the conditional shares
// (counts has their size, at least 1).
void SampleMultinomial(SimulationGenerator& generator, std::uint64_t n,
                       std::span<const double> conditional_shares, std::span<std::uint64_t> counts);

// A draw of sample items without replacement from the pooled counts per
// level (sample <= their sum; counts has their size, at least 1).
void SampleMultivariateHypergeometric(SimulationGenerator& generator, std::uint64_t sample,
                                      std::span<const std::uint64_t> pooled,
                                      std::span<std::uint64_t> counts);

}  // namespace skyl::count

#endif  // SKYL_COUNT_SIMULATION_H_
