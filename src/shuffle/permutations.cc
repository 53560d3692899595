#include "shuffle/permutations.h"

#include <cassert>
#include <numeric>
#include <utility>

namespace skyl::shuffle {

namespace {

constexpr std::uint64_t kGolden = 0x9e3779b97f4a7c15;

}  // namespace

std::uint64_t SplitMix64Mix(std::uint64_t z) {
  z ^= z >> 30;
  z *= 0xbf58476d1ce4e5b9;
  z ^= z >> 27;
  z *= 0x94d049bb133111eb;
  z ^= z >> 31;
  return z;
}

Generator::Generator(std::uint64_t seed, std::uint64_t copy, Draw draw) {
  const std::uint64_t x =
      SplitMix64Mix(SplitMix64Mix(seed + kGolden) ^ copy) ^ static_cast<std::uint64_t>(draw);
  for (std::uint64_t j = 0; j < 4; ++j) state_[j] = SplitMix64Mix(x + (j + 1) * kGolden);
}

std::uint32_t Generator::Below(std::uint32_t n) {
  assert(n > 0);
  std::uint64_t m = (Next() >> 32) * n;
  auto low = static_cast<std::uint32_t>(m);
  if (low < n) {
    // 2^32 mod n: the low parts below it would favour some numbers.
    const std::uint32_t threshold = (0u - n) % n;
    while (low < threshold) {
      m = (Next() >> 32) * n;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<std::uint32_t>(m >> 32);
}

void Shuffle(Generator& generator, std::span<std::uint32_t> order) {
  std::iota(order.begin(), order.end(), 0u);
  for (std::size_t i = order.size(); i > 1; --i) {
    std::swap(order[i - 1], order[generator.Below(static_cast<std::uint32_t>(i))]);
  }
}

void Derange(Generator& generator, std::span<std::uint32_t> order) {
  assert(order.size() >= 2);
  for (;;) {
    std::iota(order.begin(), order.end(), 0u);
    bool fixed = false;
    // Entry i - 1 is settled once the step of i is done.
    for (std::size_t i = order.size(); i > 1 && !fixed; --i) {
      std::swap(order[i - 1], order[generator.Below(static_cast<std::uint32_t>(i))]);
      fixed = order[i - 1] == i - 1;
    }
    if (!fixed && order[0] != 0) return;
  }
}

}  // namespace skyl::shuffle
