/*
 * Expands one start into generator state. The mix is a bijection and its four inputs differ, so
 * the words differ and are never all zero.
 */
#include "stats/random_generator.h"

namespace skyl::stats {

std::uint64_t SplitMix64Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

Xoshiro256 SplitMix64Started(std::uint64_t x) {
  return Xoshiro256(SplitMix64Mix(x + kSplitMix64Gamma), SplitMix64Mix(x + 2 * kSplitMix64Gamma),
                    SplitMix64Mix(x + 3 * kSplitMix64Gamma),
                    SplitMix64Mix(x + 4 * kSplitMix64Gamma));
}

}  // namespace skyl::stats
