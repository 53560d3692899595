/*
 * Estimates chi-square p values by simulation. Each input table is checked and turned into a
 * Prepared that holds its observed statistic as a threshold; blocks of random tables are then
 * drawn under the null hypothesis and those that reach the threshold are counted. Simulate cuts
 * the blocks into tasks, runs them on the queue or on the calling thread, and adds up their counts
 * once all are done. The samplers reduce a table to one binomial or hypergeometric draw per level,
 * the last level taking what is left, and use inversion for small means and rejection for larger
 * ones. Tasks refer to the caller's data, so it must outlive them.
 */
#include "count/simulation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <future>
#include <limits>
#include <stdexcept>
#include <string>

namespace skyl::count {

namespace {

// The x of a block's generator, as the header gives it.
std::uint64_t BlockStart(std::uint64_t seed, std::uint64_t stream, std::uint64_t block) {
  using stats::kSplitMix64Gamma;
  using stats::SplitMix64Mix;
  // The block is XORed in last, so for one seed and stream different blocks have different x. A
  // change to this mixing changes the draws, and so the p values, of every seed.
  return SplitMix64Mix((SplitMix64Mix(seed + kSplitMix64Gamma) ^ stream) + kSplitMix64Gamma) ^
         block;
}

// log(sqrt(2 pi))
constexpr double kLogSqrt2Pi = 0.918938533204672741780329736406;

// Below this mean (of the smaller side), inversion from 0 takes fewer steps
// than the rejection methods' setup costs.
constexpr double kInversionMean = 10;

// fc(k) = log(k!) - ((k + 1/2) log(k + 1) - (k + 1) + log(sqrt(2 pi))), the
// error of Stirling's formula at k + 1, that BTRD's final test takes.
double StirlingCorrection(std::uint64_t k) {
  // For k from 0 to 9, where the series below is least exact. For k = 0 the formula gives 1 -
  // log(sqrt(2 pi)) = 0.08106.
  static constexpr double kTable[10] = {
      0.08106146679532726,  0.04134069595540929, 0.02767792568499834, 0.02079067210376509,
      0.01664469118982119,  0.01387612882307075, 0.01189670994589177, 0.01041126526197209,
      0.009255462182712733, 0.008330563433362871};
  if (k < 10) return kTable[k];
  const double inverse = 1 / (static_cast<double>(k) + 1);
  const double square = inverse * inverse;
  // The series 1/12 y - 1/360 y^3 + 1/1260 y^5 with y = 1 / (k + 1), nested. For k = 10 it gives
  // about 0.007574.
  return (1.0 / 12 - (1.0 / 360 - square / 1260) * square) * inverse;
}

// Binomial by inversion from 0, for n p < 10 and p <= 1/2: about n p + 1
// steps of the ratio f(k) / f(k - 1).
std::uint64_t BinomialInversion(SimulationGenerator& generator, std::uint64_t n, double p) {
  const double ratio = p / (1 - p);
  // f(0) = (1 - p)^n; log1p keeps the digits of a small p. With n p < 10 and p <= 1/2 the exponent
  // stays above -14, so f(0) does not underflow.
  const double first = std::exp(static_cast<double>(n) * std::log1p(-p));
  for (;;) {
    double u = generator.Uniform();
    double f = first;
    for (std::uint64_t k = 0;;) {
      // Subtracts one outcome's probability after another until u falls within the current one.
      // For n = 2, p = 1/2 and u = 0.6: 0.6 > 0.25 leaves 0.35, and 0.35 <= f(1) = 0.5 returns 1.
      if (u <= f) return k;
      u -= f;
      // What rounding leaves past the last outcome is drawn again.
      if (k == n || f == 0) break;
      ++k;
      // k is already the new outcome here, hence n - k + 1 over k; the step must stay after the
      // increment.
      f *= ratio * static_cast<double>(n - k + 1) / static_cast<double>(k);
    }
  }
}

// Hormann's BTRD, for n p >= 10 and p <= 1/2 (W. Hormann, The generation of
// binomial random variates, J. Statist. Comput. Simul. 46, 1993), with its
// constants and step numbers.
std::uint64_t Btrd(SimulationGenerator& generator, std::uint64_t n, double p) {
  const double nd = static_cast<double>(n);
  const double q = 1 - p;
  // The mode of the distribution. The tests below work with f(k) / f(m), so the normalising
  // constant is not needed.
  const std::uint64_t m = static_cast<std::uint64_t>(std::floor((nd + 1) * p));
  const double md = static_cast<double>(m);
  const double r = p / q;
  const double nr = (nd + 1) * r;
  const double npq = nd * p * q;
  const double spq = std::sqrt(npq);
  const double b = 1.15 + 2.53 * spq;
  const double a = -0.0873 + 0.0248 * b + 0.01 * p;
  const double c = nd * p + 0.5;
  const double alpha = (2.83 + 5.1 / b) * spq;
  const double vr = 0.92 - 4.2 / b;
  const double urvr = 0.86 * vr;
  for (;;) {
    // 1: the central box, accepted at once.
    double v = generator.Uniform();
    double u;
    if (v <= urvr) {
      // Reuses the same v: v / vr lies in (0, 0.86], so u is uniform in (-0.43, 0.43] and this
      // branch costs one random number.
      u = v / vr - 0.43;
      const double k = std::floor((2 * a / (0.5 - std::fabs(u)) + b) * u + c);
      if (k >= 0 && k <= nd) return static_cast<std::uint64_t>(k);
      continue;
    }
    // 2: a point under the hat outside the box.
    if (v >= vr) {
      u = generator.Uniform() - 0.5;
    } else {
      // Here v / vr lies between 0.86 and 1, which the next line folds onto the two strips 0.43 <
      // |u| < 0.5 beside the box. For v / vr = 0.9, u = -0.03 becomes -0.5 + 0.03 = -0.47. v was
      // used up for this, so a new one is drawn.
      u = v / vr - 0.93;
      u = std::copysign(0.5, u) - u;
      v = generator.Uniform() * vr;
    }
    // 3.0
    const double us = 0.5 - std::fabs(u);
    // us is 0 when the uniform number is exactly 1, which makes kd infinite. The negated range
    // test rejects that, and must come before the cast, which is undefined for values out of
    // range.
    const double kd = std::floor((2 * a / us + b) * u + c);
    if (!(kd >= 0 && kd <= nd)) continue;
    const std::uint64_t k = static_cast<std::uint64_t>(kd);
    // Scales v by the hat at this point, so that it can be compared directly with f(k) / f(m).
    v = v * alpha / (a / (us * us) + b);
    const std::uint64_t km = k > m ? k - m : m - k;
    if (km <= 15) {
      // 3.1: f(k) / f(m) by the recursion.
      double f = 1;
      if (m < k) {
        // Each factor nr / i - r equals r (n + 1 - i) / i, which is f(i) / f(i - 1).
        for (std::uint64_t i = m + 1; i <= k; ++i) f *= nr / static_cast<double>(i) - r;
      } else {
        // Below the mode the product is f(m) / f(k), so it multiplies v instead of dividing f; the
        // test v <= f with f = 1 is then the same.
        for (std::uint64_t i = k + 1; i <= m; ++i) v *= nr / static_cast<double>(i) - r;
      }
      if (v <= f) return k;
      continue;
    }
    // 3.2: the squeeze on log(f(k) / f(m)).
    v = std::log(v);
    const double kmd = static_cast<double>(km);
    const double rho = (kmd / npq) * (((kmd / 3 + 0.625) * kmd + 1.0 / 6) / npq + 0.5);
    // The normal approximation of the log ratio, with rho as the bound on its error. Only a v
    // within rho of t goes on to the costly final test.
    const double t = -kmd * kmd / (2 * npq);
    if (v < t - rho) return k;
    if (v > t + rho) continue;
    // 3.3, 3.4: the final test.
    const double nm = nd - md + 1;
    const double h = (md + 0.5) * std::log((md + 1) / (r * nm)) + StirlingCorrection(m) +
                     StirlingCorrection(n - m);
    const double nk = nd - kd + 1;
    // log(f(k) / f(m)) in full, the factorials written by Stirling's formula with its corrections.
    // v is already a logarithm here.
    if (v <= h + (nd + 1) * std::log(nm / nk) + (kd + 0.5) * std::log(nk * r / (kd + 1)) -
                 StirlingCorrection(k) - StirlingCorrection(n - k)) {
      return k;
    }
  }
}

// Hypergeometric draws of the rarer colour (rare <= other) in a sample no
// larger than half the items, so that every count from 0 to min(sample,
// rare) can occur.

// By inversion from 0, for a mean below kInversionMean.
std::uint64_t HypergeometricInversion(SimulationGenerator& generator, std::uint64_t rare,
                                      std::uint64_t other, std::uint64_t sample) {
  const std::uint64_t total = rare + other;
  const std::uint64_t top = std::min(sample, rare);
  // f(0), the chance of no rare item: other! (total - sample)! / ((other - sample)! total!). With
  // one item of each colour and a sample of 1 it is 1/2. other - sample cannot wrap, since sample
  // <= total / 2 <= other.
  const double first = std::exp(LogFactorial(other) + LogFactorial(total - sample) -
                                LogFactorial(other - sample) - LogFactorial(total));
  for (;;) {
    double u = generator.Uniform();
    double f = first;
    for (std::uint64_t k = 0;;) {
      if (u <= f) return k;
      u -= f;
      if (k == top || f == 0) break;
      // Steps from f(k) to f(k + 1) with the old k, so the increment has to follow;
      // BinomialInversion does it the other way round.
      f *= static_cast<double>(rare - k) * static_cast<double>(sample - k) /
           (static_cast<double>(k + 1) * static_cast<double>(other - sample + k + 1));
      ++k;
    }
  }
}

// Stadlober's HRUA, ratio of uniforms under a table-mountain hat (E.
// Stadlober, The ratio of uniforms approach for generating discrete random
// variates, J. Comput. Appl. Math. 31, 1990), with its names.
std::uint64_t Hrua(SimulationGenerator& generator, std::uint64_t rare, std::uint64_t other,
                   std::uint64_t sample) {
  constexpr double kD1 = 1.7155277699214135;  // 2 sqrt(2 / e)
  constexpr double kD2 = 0.8989161620588988;  // 3 - 2 sqrt(3 / e)
  const double total = static_cast<double>(rare) + static_cast<double>(other);
  const double n = static_cast<double>(sample);
  const double p = static_cast<double>(rare) / total;
  const double q = static_cast<double>(other) / total;
  const double a = n * p + 0.5;
  const double variance = (total - n) * n * p * q / (total - 1);
  const double c = std::sqrt(variance + 0.5);
  const double h = kD1 * c + kD2;
  const std::uint64_t mode = static_cast<std::uint64_t>(
      std::floor((n + 1) * (static_cast<double>(rare) + 1) / (total + 2)));
  // Minus the log of the probability of k, up to a constant that cancels in g - log_weight(k) =
  // log(f(k) / f(mode)).
  const auto log_weight = [&](std::uint64_t k) {
    return LogFactorial(k) + LogFactorial(rare - k) + LogFactorial(sample - k) +
           LogFactorial(other - sample + k);
  };
  const double g = log_weight(mode);
  const double bound = static_cast<double>(std::min(sample, rare)) + 1;
  for (;;) {
    const double u = generator.Uniform();
    const double v = generator.Uniform();
    const double x = a + h * (v - 0.5) / u;
    // Must precede the cast and log_weight: it keeps k <= min(sample, rare), without which the
    // unsigned differences there would wrap.
    if (!(x >= 0 && x < bound)) continue;
    const std::uint64_t k = static_cast<std::uint64_t>(x);
    const double t = g - log_weight(k);
    // The exact test is the last one, 2 log(u) <= t; the two before it bound 2 log(u) from above
    // and below to save the logarithm. For u = 0.5 the bounds are -1.25 and -1.5 around -1.386, so
    // only a t between them needs the logarithm.
    if (u * (4 - u) - 3 <= t) return k;
    if (u * (u - t) >= 1) continue;
    if (2 * std::log(u) <= t) return k;
  }
}

// One table, ready to simulate.
struct Prepared {
  // Chooses the sampler and the statistic, and which vectors are filled: Shares only when false,
  // ControlExpected and Pooled only when true, Expected in both cases.
  bool Homogeneity;
  std::uint64_t N;                      // the total drawn: N, or the group's total
  std::vector<double> Shares;           // goodness of fit: the conditional shares
  std::vector<double> Expected;         // per level: N p, or the group's expected count
  std::vector<double> ControlExpected;  // homogeneity: the control's expected count
  std::vector<std::uint64_t> Pooled;    // homogeneity: group + control, where positive
  std::uint64_t Stream;
  double Threshold;  // (1 - 64 eps) chi2_obs
  bool Trivial;      // chi2_obs = 0: every simulated statistic reaches it
};

// The statistics, in the order of terms of the planet's own chi-square.
double GoodnessOfFitStatistic(std::span<const std::uint64_t> counts,
                              std::span<const double> expected) {
  double chi2 = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double observed = static_cast<double>(counts[i]);
    // The division needs expected > 0, which PrepareGoodnessOfFit ensures by N > 0 and p > 0.
    chi2 += (observed - expected[i]) * (observed - expected[i]) / expected[i];
  }
  return chi2;
}

// Only the group's row is drawn; the control's is the pooled count minus it, since both margins
// are fixed. The observed table goes through this same function, so an equal table gives an equal
// statistic.
double HomogeneityStatistic(std::span<const std::uint64_t> group, const Prepared& table) {
  double chi2 = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    const double observed = static_cast<double>(group[i]);
    const double control = static_cast<double>(table.Pooled[i] - group[i]);
    const double group_expected = table.Expected[i];
    const double control_expected = table.ControlExpected[i];
    chi2 += (observed - group_expected) * (observed - group_expected) / group_expected;
    chi2 += (control - control_expected) * (control - control_expected) / control_expected;
  }
  return chi2;
}

[[noreturn]] void Invalid(const char* reason) {
  throw std::invalid_argument(std::string("simulation: ") + reason);
}

// The sum of counts, within kMaxSimulatedCount.
std::uint64_t Total(std::span<const std::uint64_t> counts) {
  std::uint64_t total = 0;
  for (const std::uint64_t count : counts) {
    // Compares with the room that is left, so the sum cannot overflow. A total stays below 2^52
    // and converts to double exactly.
    if (count >= kMaxSimulatedCount - total) Invalid("counts too large");
    total += count;
  }
  return total;
}

// Slightly below 1, so that a simulated statistic that ties with the observed one still counts
// when rounding leaves it a little smaller.
constexpr double kAlmostOne = 1 - 64 * std::numeric_limits<double>::epsilon();

// To be called last in each preparation, when the expected counts that the statistic needs are
// filled in.
void Finish(Prepared& table, double chi2) {
  table.Threshold = kAlmostOne * chi2;
  table.Trivial = chi2 == 0;
}

// Copies what it needs into vectors of its own, so the result does not refer to the input's spans.
// A level with no observations stays in, as its expected count is still positive.
Prepared PrepareGoodnessOfFit(const GoodnessOfFitTable& input) {
  if (input.Observed.empty()) Invalid("no levels");
  if (input.Observed.size() != input.Probabilities.size()) {
    Invalid("observed counts and probabilities differ in length");
  }
  double sum = 0;
  for (const double p : input.Probabilities) {
    // Written as a negation so that a NaN is refused too.
    if (!(p > 0 && p <= 1)) Invalid("a probability is not in (0, 1]");
    sum += p;
  }
  // R's own tolerance for probabilities that should sum to 1.
  if (std::fabs(sum - 1) > std::sqrt(std::numeric_limits<double>::epsilon())) {
    Invalid("probabilities do not sum to 1");
  }
  Prepared table{};
  table.Homogeneity = false;
  table.N = Total(input.Observed);
  if (table.N == 0) Invalid("no observations");
  table.Stream = input.Stream;
  table.Shares = ConditionalShares(input.Probabilities);
  table.Expected.resize(input.Observed.size());
  for (std::size_t i = 0; i < table.Expected.size(); ++i) {
    table.Expected[i] = static_cast<double>(table.N) * input.Probabilities[i];
  }
  Finish(table, GoodnessOfFitStatistic(input.Observed, table.Expected));
  return table;
}

// Builds the 2 x k table with its empty levels left out, so Pooled may be shorter than the input.
Prepared PrepareHomogeneity(const HomogeneityTable& input) {
  if (input.Group.empty()) Invalid("no levels");
  if (input.Group.size() != input.Control.size()) {
    Invalid("group and control counts differ in length");
  }
  const std::uint64_t group_total = Total(input.Group);
  const std::uint64_t control_total = Total(input.Control);
  if (group_total == 0) Invalid("no group observations");
  if (control_total == 0) Invalid("no control observations");
  // control_total is below the limit already, so the subtraction cannot wrap.
  if (group_total >= kMaxSimulatedCount - control_total) Invalid("counts too large");
  Prepared table{};
  table.Homogeneity = true;
  table.N = group_total;
  table.Stream = input.Stream;
  const double n = static_cast<double>(group_total);
  const double control_n = static_cast<double>(control_total);
  const double total = n + control_n;
  std::vector<std::uint64_t> observed;
  for (std::size_t i = 0; i < input.Group.size(); ++i) {
    const std::uint64_t pooled = input.Group[i] + input.Control[i];
    // Such a level has an expected count of 0 and would make the statistic 0 / 0. observed skips
    // it too, to stay in step with Pooled.
    if (pooled == 0) continue;
    table.Pooled.push_back(pooled);
    observed.push_back(input.Group[i]);
    // Row total times column total over the grand total. Group {3, 1} and control {1, 1} pool to
    // {4, 2}, which gives the group 8/3 and 4/3, the control 4/3 and 2/3, and a statistic of
    // 0.375.
    table.Expected.push_back(n * static_cast<double>(pooled) / total);
    table.ControlExpected.push_back(control_n * static_cast<double>(pooled) / total);
  }
  Finish(table, HomogeneityStatistic(observed, table));
  return table;
}

// The number of simulated statistics >= the threshold in count simulations
// of one block.
std::uint64_t SimulateBlock(const Prepared& table, std::uint64_t seed, std::uint64_t block,
                            std::uint64_t count, std::vector<std::uint64_t>& counts) {
  // The simulations of a block share this generator in turn, so a short last block draws the first
  // part of what a full one would.
  SimulationGenerator generator(seed, table.Stream, block);
  std::uint64_t reached = 0;
  for (std::uint64_t s = 0; s < count; ++s) {
    double chi2;
    if (table.Homogeneity) {
      SampleMultivariateHypergeometric(generator, table.N, table.Pooled, counts);
      chi2 = HomogeneityStatistic(counts, table);
    } else {
      SampleMultinomial(generator, table.N, table.Shares, counts);
      chi2 = GoodnessOfFitStatistic(counts, table.Expected);
    }
    if (chi2 >= table.Threshold) ++reached;
  }
  return reached;
}

// A run of blocks of one table, that one task simulates.
struct Task {
  std::size_t Table;
  std::uint64_t FirstBlock;
  std::uint64_t Blocks;
  std::uint64_t Reached;
};

// Writes only to its own task, so tasks can run at once without a lock. The buffer counts is
// reused by all its simulations.
void RunTask(const Prepared& table, std::uint64_t simulations, std::uint64_t seed, Task& task) {
  std::vector<std::uint64_t> counts(table.Homogeneity ? table.Pooled.size() : table.Shares.size());
  task.Reached = 0;
  for (std::uint64_t block = task.FirstBlock; block < task.FirstBlock + task.Blocks; ++block) {
    const std::uint64_t first = block * kSimulationBlock;
    // The last block may be short: of 1000 simulations, block 3 starts at 768 and has 232.
    const std::uint64_t count = std::min(kSimulationBlock, simulations - first);
    task.Reached += SimulateBlock(table, seed, block, count, counts);
  }
}

// Waits for every future before any exception leaves, since the tasks use
// the caller's data.
void WaitForAll(work::WorkQueue& queue, std::vector<std::future<void>>& done) {
  // A get() in this loop could throw while later tasks still run, hence two passes.
  for (const std::future<void>& future : done) queue.Wait(future);
  for (std::future<void>& future : done) future.get();
}

// Returns or throws only after every submitted task is done, since the tasks hold references to
// tables and to the local tasks vector.
void Simulate(std::span<const Prepared> tables, std::uint64_t simulations, std::uint64_t seed,
              work::WorkQueue* queue, std::span<double> p) {
  if (simulations == 0) Invalid("no simulations");
  if (p.size() != tables.size()) Invalid("p and tables differ in length");
  const std::uint64_t blocks =
      simulations / kSimulationBlock + (simulations % kSimulationBlock != 0 ? 1 : 0);

  // Some tasks for every worker, so that they finish together; how the
  // blocks are grouped does not change what each one draws.
  double all_blocks = 0;
  for (const Prepared& table : tables) {
    if (!table.Trivial) all_blocks += static_cast<double>(blocks);
  }
  const int workers = queue != nullptr ? queue->workers() : 0;
  const double target = workers > 0 ? 4.0 * (workers + 1) : 1.0;
  // At least 1, so that the loop below advances, and at most blocks, since a task belongs to one
  // table. With 3 workers the target is 16 tasks: two tables of 40 blocks give 80 / 16 = 5 blocks
  // each. Without workers each table is one task.
  const std::uint64_t per_task = static_cast<std::uint64_t>(
      std::min(static_cast<double>(blocks), std::max(1.0, std::ceil(all_blocks / target))));
  std::vector<Task> tasks;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].Trivial) continue;
    for (std::uint64_t first = 0; first < blocks; first += per_task) {
      tasks.push_back(Task{i, first, std::min(per_task, blocks - first), 0});
    }
  }

  if (workers == 0) {
    for (Task& task : tasks) RunTask(tables[task.Table], simulations, seed, task);
  } else {
    std::vector<std::future<void>> done;
    done.reserve(tasks.size());
    try {
      for (Task& task : tasks) {
        // The lambda keeps a reference to an element of tasks, so that vector must not grow from
        // here on.
        done.push_back(queue->Submit([&tables, simulations, seed, &task] {
          RunTask(tables[task.Table], simulations, seed, task);
        }));
      }
    } catch (...) {
      // Submit failed part way: the tasks already queued still use tables and tasks, which
      // unwinding would destroy.
      for (const std::future<void>& future : done) queue->Wait(future);
      throw;
    }
    WaitForAll(*queue, done);
  }

  std::vector<std::uint64_t> reached(tables.size(), 0);
  // Read only after all the waits, when each Reached is final.
  for (const Task& task : tasks) reached[task.Table] += task.Reached;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // 49 of 999 simulations reaching the threshold give 50 / 1000 = 0.05; p is never 0. A trivial
    // table gets what the formula would give if all reached it, without drawing.
    p[i] = tables[i].Trivial
               ? 1.0
               : (1.0 + static_cast<double>(reached[i])) / (static_cast<double>(simulations) + 1.0);
  }
}

}  // namespace

SimulationGenerator::SimulationGenerator(std::uint64_t seed, std::uint64_t stream,
                                         std::uint64_t block)
    : core_(stats::SplitMix64Started(BlockStart(seed, stream, block))) {}

double LogFactorial(std::uint64_t k) {
  // Built on the first call; C++ guarantees that this happens once even when several workers
  // arrive together. Entries 0 and 1 stay 0, as log(0!) = log(1!) = 0.
  static const std::array<double, 256> kTable = [] {
    std::array<double, 256> table{};
    for (std::size_t i = 2; i < table.size(); ++i) {
      table[i] = table[i - 1] + std::log(static_cast<double>(i));
    }
    return table;
  }();
  if (k < kTable.size()) return kTable[k];
  const double x = static_cast<double>(k);
  const double inverse = 1 / x;
  const double square = inverse * inverse;
  // Stirling's series, used from k = 256 on, where the terms left out are negligible.
  return (x + 0.5) * std::log(x) - x + kLogSqrt2Pi +
         (1.0 / 12 - (1.0 / 360 - square / 1260) * square) * inverse;
}

std::uint64_t SampleBinomial(SimulationGenerator& generator, std::uint64_t n, double p) {
  if (n == 0 || !(p > 0)) return 0;
  if (p >= 1) return n;
  // Both samplers need p <= 1/2, so the failures are drawn instead when p is larger. For n = 10
  // and p = 0.75, 2 failures drawn at 0.25 give 8.
  const bool flip = p > 0.5;
  const double smaller = flip ? 1 - p : p;
  const std::uint64_t k = static_cast<double>(n) * smaller < kInversionMean
                              ? BinomialInversion(generator, n, smaller)
                              : Btrd(generator, n, smaller);
  return flip ? n - k : k;
}

std::uint64_t SampleHypergeometric(SimulationGenerator& generator, std::uint64_t good,
                                   std::uint64_t bad, std::uint64_t sample) {
  const std::uint64_t total = good + bad;
  // These exits use no random number and leave both colours and the sample positive for the
  // samplers.
  if (sample >= total) return good;
  if (sample == 0 || good == 0) return 0;
  if (bad == 0) return sample;
  // The rarer colour in the smaller of the sample and its complement.
  const std::uint64_t n = std::min(sample, total - sample);
  const std::uint64_t rare = std::min(good, bad);
  const std::uint64_t other = total - rare;
  const double mean =
      static_cast<double>(n) * static_cast<double>(rare) / static_cast<double>(total);
  std::uint64_t k = mean < kInversionMean ? HypergeometricInversion(generator, rare, other, n)
                                          : Hrua(generator, rare, other, n);
  // Undoes the two swaps in this order: first from rare to good items, then from the items left
  // out to the sample. With 7 good, 3 bad and a sample of 8, n is 2; one bad item drawn means one
  // good left out, so 6 are in the sample.
  if (good > bad) k = n - k;
  if (n < sample) k = good - k;
  return k;
}

std::vector<double> ConditionalShares(std::span<const double> probabilities) {
  std::vector<double> shares(probabilities.size());
  // Summed from the end, so that the last levels' shares keep their digits.
  double rest = 0;
  for (std::size_t i = probabilities.size(); i-- > 0;) {
    rest += probabilities[i];
    // {0.5, 0.25, 0.25} gives {0.5, 0.5, 1}. The test on rest avoids 0 / 0 when the last levels
    // are all 0.
    shares[i] = rest > 0 ? std::min(1.0, probabilities[i] / rest) : 0;
  }
  return shares;
}

void SampleMultinomial(SimulationGenerator& generator, std::uint64_t n,
                       std::span<const double> conditional_shares,
                       std::span<std::uint64_t> counts) {
  std::uint64_t left = n;
  const std::size_t last = counts.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    counts[i] = SampleBinomial(generator, left, conditional_shares[i]);
    left -= counts[i];
  }
  // The last level takes the remainder without a draw, so the counts sum to n exactly whatever the
  // rounding of the shares.
  counts[last] = left;
}

void SampleMultivariateHypergeometric(SimulationGenerator& generator, std::uint64_t sample,
                                      std::span<const std::uint64_t> pooled,
                                      std::span<std::uint64_t> counts) {
  std::uint64_t rest = 0;
  for (const std::uint64_t count : pooled) rest += count;
  std::uint64_t left = sample;
  const std::size_t last = counts.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    // rest must lose this level before the draw: it is then the number of items in the later
    // levels, the "bad" ones of SampleHypergeometric.
    rest -= pooled[i];
    counts[i] = SampleHypergeometric(generator, pooled[i], rest, left);
    left -= counts[i];
  }
  counts[last] = left;
}

double MonteCarloGoodnessOfFit(std::span<const std::uint64_t> observed,
                               std::span<const double> probabilities, std::uint64_t simulations,
                               std::uint64_t seed, std::uint64_t stream, work::WorkQueue* queue) {
  const GoodnessOfFitTable table{observed, probabilities, stream};
  double p = 0;
  // A batch of one, so a single table and a batch with the same stream get the same p.
  MonteCarloGoodnessOfFit(std::span(&table, 1), simulations, seed, queue, std::span(&p, 1));
  return p;
}

double MonteCarloHomogeneity(std::span<const std::uint64_t> group,
                             std::span<const std::uint64_t> control, std::uint64_t simulations,
                             std::uint64_t seed, std::uint64_t stream, work::WorkQueue* queue) {
  const HomogeneityTable table{group, control, stream};
  double p = 0;
  MonteCarloHomogeneity(std::span(&table, 1), simulations, seed, queue, std::span(&p, 1));
  return p;
}

void MonteCarloGoodnessOfFit(std::span<const GoodnessOfFitTable> tables, std::uint64_t simulations,
                             std::uint64_t seed, work::WorkQueue* queue, std::span<double> p) {
  std::vector<Prepared> prepared;
  prepared.reserve(tables.size());
  // All tables are checked before anything is simulated, so invalid input throws with p untouched.
  for (const GoodnessOfFitTable& table : tables) prepared.push_back(PrepareGoodnessOfFit(table));
  Simulate(prepared, simulations, seed, queue, p);
}

void MonteCarloHomogeneity(std::span<const HomogeneityTable> tables, std::uint64_t simulations,
                           std::uint64_t seed, work::WorkQueue* queue, std::span<double> p) {
  std::vector<Prepared> prepared;
  prepared.reserve(tables.size());
  for (const HomogeneityTable& table : tables) prepared.push_back(PrepareHomogeneity(table));
  // prepared can be a local, as Simulate waits for its tasks before it returns.
  Simulate(prepared, simulations, seed, queue, p);
}

}  // namespace skyl::count
