// The random numbers of count's Monte Carlo tests and of shuffle's
// permutations: xoshiro256** (Blackman and Vigna), its four state words
// started from SplitMix64 (Vigna). Each user derives the start x of a
// generator from its seed and its numbers of stream and block in its own way;
// the state words are then the first four outputs of SplitMix64 started at
// x: z(x + G), z(x + 2G), z(x + 3G) and z(x + 4G), with G = 0x9e3779b97f4a7c15,
// sums modulo 2^64 and z the output function of SplitMix64:
//   z ^= z >> 30; z *= 0xbf58476d1ce4e5b9; z ^= z >> 27;
//   z *= 0x94d049bb133111eb; z ^= z >> 31.
// Values; a generator is for one thread at a time.
#ifndef SKYL_STATS_RANDOM_GENERATOR_H_
#define SKYL_STATS_RANDOM_GENERATOR_H_

#include <cstdint>

namespace skyl::stats {

// G above: SplitMix64's increment, 2^64 divided by the golden ratio.
inline constexpr std::uint64_t kSplitMix64Gamma = 0x9e3779b97f4a7c15;

// SplitMix64's output function z, as above.
std::uint64_t SplitMix64Mix(std::uint64_t z);

class Xoshiro256 {
 public:
  // Started with the four state words given (not all zero).
  Xoshiro256(std::uint64_t s0, std::uint64_t s1, std::uint64_t s2, std::uint64_t s3)
      : state_{s0, s1, s2, s3} {}

  // Inline: the samplers and the shuffles call it in their inner loops.
  std::uint64_t Next() {
    const std::uint64_t result = Rotate(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotate(state_[3], 45);
    return result;
  }

 private:
  static std::uint64_t Rotate(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t state_[4];
};

// The generator whose state words are the first four outputs of SplitMix64
// started at x, as above.
Xoshiro256 SplitMix64Started(std::uint64_t x);

}  // namespace skyl::stats

#endif  // SKYL_STATS_RANDOM_GENERATOR_H_
