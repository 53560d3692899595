#include "datafile/record_digest.h"

#include <sys/mman.h>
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
  // The entries, then the name up to its terminator and its length: bytes
  // after a name's terminator never count. Entries whose fields all fit in a
  // byte, as every entry that the reader makes does, take a byte a field:
  // the key is then short and hashed in a fraction of the time. Equal
  // records take the same form; keys of the two forms differ in length, and
  // a key's length tells where its name ends.
  constexpr std::size_t kFields = chart::PlanetCount * 4;
  static_assert(sizeof(chart::PlanetEntry) == 4 * sizeof(std::int32_t));
  unsigned char key[sizeof person.Planets + chart::kPersonNameMax + 1];
  std::int32_t fields[kFields];
  std::memcpy(fields, person.Planets, sizeof fields);
  std::uint32_t wide = 0;  // bits above a byte, once -128 to 127 are moved to 0 to 255
  for (std::size_t i = 0; i < kFields; ++i) {
    wide |= (static_cast<std::uint32_t>(fields[i]) + 128) >> 8;
    key[i] = static_cast<unsigned char>(fields[i]);
  }
  std::size_t size = kFields;
  if (wide != 0) {
    std::memcpy(key, person.Planets, sizeof person.Planets);
    size = sizeof person.Planets;
  }
  const std::size_t name_length = ::strnlen(person.PersonName, chart::kPersonNameMax);
  std::memcpy(key + size, person.PersonName, name_length);
  size += name_length;
  key[size++] = static_cast<unsigned char>(name_length);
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

std::size_t DigestSet::CapacityFor(std::size_t digests) {
  if (digests > std::size_t{1} << 58) throw std::bad_alloc();
  std::size_t capacity = 1024;
  while (digests * 4 > capacity * 3) capacity *= 2;
  return capacity;
}

void DigestSet::Reserve(std::size_t digests) {
  const std::size_t capacity = CapacityFor(digests);
  if (capacity > capacity_) Rehash(capacity);
}

void DigestSet::UseSlots(RecordDigest* slots, std::size_t capacity) {
  owned_.reset();
  slots_ = slots;
  capacity_ = capacity;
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
  owned_ = std::move(slots);
  slots_ = owned_.get();
  capacity_ = capacity;
}

SharedDigestSet::~SharedDigestSet() {
  if (reserved_ != nullptr) ::munmap(reserved_, reserved_size_);
}

void SharedDigestSet::Reserve(std::size_t digests, work::WorkQueue& queue) {
  if (reserved_ != nullptr) return;
  // A digest's shard is as good as random: a shard holds its share and some.
  const std::size_t each = DigestSet::CapacityFor(digests / kShards + digests / kShards / 8 + 1);
  const std::size_t size = each * kShards * sizeof(RecordDigest);
  // Fresh pages, zeroed by the system, in one mapping.
  void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Only a speed-up: without it, the tables grow as they fill.
  if (mapping == MAP_FAILED) return;
  reserved_ = mapping;
  reserved_size_ = size;
  // Each page written once before any lookup, by the workers together:
  // tens of megabytes of pages take one thread tens of milliseconds to bring
  // in, and a page that a lookup found untouched would be replaced at its
  // first insert on every thread at once.
  auto* bytes = static_cast<unsigned char*>(mapping);
  constexpr std::size_t kPage = 4096;
  const std::size_t parts = static_cast<std::size_t>(queue.workers() > 0 ? queue.workers() : 1);
  std::vector<std::future<void>> touched;
  try {
    touched.reserve(parts);
    for (std::size_t part = 0; part < parts; ++part) {
      // A stretch each, not every so many pages: threads that fault pages
      // in the same stretch wait for each other's hold on its page table.
      const std::size_t begin = size / parts * part / kPage * kPage;
      const std::size_t end = part + 1 == parts ? size : size / parts * (part + 1) / kPage * kPage;
      touched.push_back(queue.Submit([bytes, begin, end] {
        for (std::size_t at = begin; at < end; at += kPage) {
          reinterpret_cast<volatile unsigned char*>(bytes)[at] = 0;
        }
      }));
    }
  } catch (const std::bad_alloc&) {
    // The pages left come in as the records do.
  }
  for (std::future<void>& part : touched) part.wait();
  for (std::size_t s = 0; s < kShards; ++s) {
    if (shards_[s].Digests.size() == 0) {
      shards_[s].Digests.UseSlots(reinterpret_cast<RecordDigest*>(bytes) + s * each, each);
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
  // Threads whose batches come at once start at different shards.
  const std::size_t first = digests.empty() ? 0 : ShardIndex(digests[0]);
  for (std::size_t turn = 0; turn < kShards; ++turn) {
    const std::size_t s = (first + turn) % kShards;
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
