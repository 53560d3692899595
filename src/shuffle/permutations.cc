#include "shuffle/permutations.h"

#include <cassert>
#include <numeric>
#include <utility>

namespace skyl::shuffle {

namespace {

// The x of a draw's generator, as the header gives it.
std::uint64_t DrawStart(std::uint64_t seed, std::uint64_t copy, Draw draw) {
  using stats::kSplitMix64Gamma;
  using stats::SplitMix64Mix;
  return SplitMix64Mix(SplitMix64Mix(seed + kSplitMix64Gamma) ^ copy) ^
         static_cast<std::uint64_t>(draw);
}

}  // namespace

Generator::Generator(std::uint64_t seed, std::uint64_t copy, Draw draw)
    : core_(stats::SplitMix64Started(DrawStart(seed, copy, draw))) {}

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
