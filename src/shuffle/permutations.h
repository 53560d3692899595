// The random permutations of shuffle: which member each birth of a copy takes
// its date, its time or its place from. Every permutation is drawn from a
// generator of its own, started from the seed, the copy's number and what
// the permutation draws alone, so that a copy is the same whichever thread
// draws it, in whatever order, and on every run.
//
// The generator is xoshiro256** (Blackman and Vigna), stats::Xoshiro256.
// For seed S, copy c (1 for the first) and draw k (0 dates, 1 times, 2
// places), its four state words are z(x + G), z(x + 2G), z(x + 3G) and
// z(x + 4G), with x = z(z(S + G) ^ c) ^ k, G = 0x9e3779b97f4a7c15, sums
// modulo 2^64 and z the output function of SplitMix64:
//   z ^= z >> 30; z *= 0xbf58476d1ce4e5b9; z ^= z >> 27;
//   z *= 0x94d049bb133111eb; z ^= z >> 31.
// A number below n (n < 2^32) is Lemire's multiply-and-reject draw from the
// upper 32 bits of the next words: m = (w >> 32) n, taken as m >> 32 unless
// the low 32 bits of m fall below 2^32 mod n, when the next word is tried;
// every number below n is then equally likely. A permutation is the
// Fisher-Yates shuffle of 0, 1, ..., n - 1: for i from n - 1 down to 1, the
// entries at i and at a number below i + 1 are swapped. A derangement (no
// entry left at its own index) is drawn by shuffling until a shuffle has
// none, each shuffle abandoned as soon as an entry settles at its own index,
// which leaves every derangement equally likely.
//
// Pure functions and values; a generator is for one thread at a time.
#ifndef SKYL_SHUFFLE_PERMUTATIONS_H_
#define SKYL_SHUFFLE_PERMUTATIONS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "stats/random_generator.h"

namespace skyl::shuffle {

// What a permutation of a copy draws; the number is its k above.
enum class Draw : std::uint64_t { kDates = 0, kTimes = 1, kPlaces = 2 };

class Generator {
 public:
  // Started for one draw of one copy under seed, as above.
  Generator(std::uint64_t seed, std::uint64_t copy, Draw draw);

  std::uint64_t Next() { return core_.Next(); }

  // A number below n, n > 0, each equally likely.
  std::uint32_t Below(std::uint32_t n);

 private:
  stats::Xoshiro256 core_;
};

// Sets order to a permutation of 0 to order.size() - 1, each as likely.
void Shuffle(Generator& generator, std::span<std::uint32_t> order);

// Sets order to a derangement of 0 to order.size() - 1, each as likely; at
// least two entries.
void Derange(Generator& generator, std::span<std::uint32_t> order);

}  // namespace skyl::shuffle

#endif  // SKYL_SHUFFLE_PERMUTATIONS_H_
