#include "datafile/record_digest.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <vector>

// Header-only: nothing to link, nothing needed at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace skyl::datafile {

namespace {

// A digest of {0, 0} would read as an empty slot.
constexpr RecordDigest kEmpty{0, 0};

std::size_t SlotOf(const RecordDigest& digest, std::size_t capacity) {
  return static_cast<std::size_t>(digest.Low) & (capacity - 1);
}

// Digests are compared within one run only, so each run draws its own seed:
// names cannot be made up to collide.
std::uint64_t RunSeed() {
  static const std::uint64_t seed = [] {
    std::uint64_t value = 0;
    if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) {
      value =
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
          (static_cast<std::uint64_t>(::getpid()) << 32);
    }
    return value;
  }();
  return seed;
}

}  // namespace

RecordDigest DigestRecord(const chart::PersonRecord& person) {
  // The name up to its terminator, then its length and the entries: bytes
  // after a name's terminator never count.
  constexpr std::size_t kLengthAt = chart::kPersonNameSize;
  constexpr std::size_t kPlanetsAt = kLengthAt + sizeof(std::uint64_t);
  unsigned char key[kPlanetsAt + sizeof person.Planets] = {};
  const std::uint64_t name_length = ::strnlen(person.PersonName, chart::kPersonNameMax);
  std::memcpy(key, person.PersonName, name_length);
  std::memcpy(key + kLengthAt, &name_length, sizeof name_length);
  // Entries whose fields all fit in a byte, as every entry that the reader
  // makes does, a byte a field: the key is then less than half as long, and
  // is hashed in a fraction of the time. Equal records take the same form,
  // and keys of the two forms differ in length.
  std::size_t size = kPlanetsAt;
  bool small = true;
  for (const chart::PlanetEntry& entry : person.Planets) {
    for (const std::int32_t field :
         {entry.SignCode, entry.Degree, entry.Minute, entry.Retrograde}) {
      small &= field >= -128 && field <= 127;
      key[size++] = static_cast<unsigned char>(field);
    }
  }
  if (!small) {
    std::memcpy(key + kPlanetsAt, person.Planets, sizeof person.Planets);
    size = sizeof key;
  }
  const XXH128_hash_t hash = XXH3_128bits_withSeed(key, size, RunSeed());
  RecordDigest digest{hash.high64, hash.low64};
  if (digest == kEmpty) digest.Low = 1;
  return digest;
}

bool DigestSet::Insert(const RecordDigest& digest) {
  if ((size_ + 1) * 4 > capacity_ * 3) Grow();
  for (std::size_t slot = SlotOf(digest, capacity_);; slot = (slot + 1) & (capacity_ - 1)) {
    RecordDigest& held = slots_[slot];
    if (held == digest) return false;
    if (held == kEmpty) {
      held = digest;
      ++size_;
      return true;
    }
  }
}

bool DigestSet::Contains(const RecordDigest& digest) const {
  if (capacity_ == 0) return false;
  for (std::size_t slot = SlotOf(digest, capacity_);; slot = (slot + 1) & (capacity_ - 1)) {
    const RecordDigest& held = slots_[slot];
    if (held == digest) return true;
    if (held == kEmpty) return false;
  }
}

void DigestSet::Prefetch(const RecordDigest& digest) const {
  if (capacity_ != 0) __builtin_prefetch(&slots_[SlotOf(digest, capacity_)], 1);
}

void DigestSet::Grow() {
  Rehash(capacity_ == 0 ? 1024 : capacity_ * 2);
}

void DigestSet::Reserve(std::size_t digests) {
  if (digests > std::size_t{1} << 58) throw std::bad_alloc();
  std::size_t capacity = capacity_ == 0 ? 1024 : capacity_;
  while (digests * 4 > capacity * 3) capacity *= 2;
  if (capacity != capacity_) Rehash(capacity);
}

void DigestSet::Rehash(std::size_t capacity) {
  // Zeroed here rather than taken zeroed from calloc (nor from malloc and
  // memset, which the compiler turns into calloc): a lookup would map the
  // shared zero page, and the insert after it replace that mapping on every
  // thread of the process, a stall for all of them, page by page.
  auto slots = std::make_unique<RecordDigest[]>(capacity);
  for (std::size_t i = 0; i < capacity_; ++i) {
    const RecordDigest& digest = slots_[i];
    if (digest == kEmpty) continue;
    std::size_t slot = SlotOf(digest, capacity);
    while (!(slots[slot] == kEmpty)) slot = (slot + 1) & (capacity - 1);
    slots[slot] = digest;
  }
  slots_ = std::move(slots);
  capacity_ = capacity;
}

void SharedDigestSet::Reserve(std::size_t digests, work::WorkQueue& queue) {
  // A digest's shard is as good as random: a shard holds its share and some.
  const std::size_t each = digests / kShards + digests / kShards / 8 + 1;
  // Made on the workers, a few shards each: tens of megabytes of pages to
  // fault in and clear take one thread tens of milliseconds.
  std::vector<std::future<void>> made;
  try {
    made.reserve(kShards);
    for (Shard& shard : shards_) {
      made.push_back(queue.Submit([&shard, each] {
        std::lock_guard lock(shard.Lock);
        shard.Digests.Reserve(each);
      }));
    }
  } catch (const std::bad_alloc&) {
    // Only a speed-up: the tables grow as they fill instead.
  }
  for (std::future<void>& table : made) {
    try {
      table.get();
    } catch (const std::bad_alloc&) {
    }
  }
}

bool SharedDigestSet::Insert(const RecordDigest& digest) {
  Shard& shard = shards_[ShardIndex(digest)];
  std::lock_guard lock(shard.Lock);
  return shard.Digests.Insert(digest);
}

void SharedDigestSet::Insert(std::span<const RecordDigest> digests, std::span<std::uint8_t> fresh) {
  // The digests' indexes sorted by shard, keeping their order within each.
  std::uint32_t starts[kShards + 1] = {};
  for (const RecordDigest& digest : digests) ++starts[ShardIndex(digest) + 1];
  for (std::size_t s = 0; s < kShards; ++s) starts[s + 1] += starts[s];
  std::vector<std::uint32_t> order(digests.size());
  std::uint32_t next[kShards];
  std::memcpy(next, starts, sizeof next);
  for (std::size_t i = 0; i < digests.size(); ++i) {
    order[next[ShardIndex(digests[i])]++] = static_cast<std::uint32_t>(i);
  }
  for (std::size_t s = 0; s < kShards; ++s) {
    if (starts[s] == starts[s + 1]) continue;
    Shard& shard = shards_[s];
    std::lock_guard lock(shard.Lock);
    for (std::uint32_t k = starts[s]; k < starts[s + 1]; ++k) {
      shard.Digests.Prefetch(digests[order[k]]);
    }
    for (std::uint32_t k = starts[s]; k < starts[s + 1]; ++k) {
      const std::uint32_t i = order[k];
      fresh[i] = shard.Digests.Insert(digests[i]) ? 1 : 0;
    }
  }
}

bool SharedDigestSet::Contains(const RecordDigest& digest) const {
  return shards_[ShardIndex(digest)].Digests.Contains(digest);
}

}  // namespace skyl::datafile
