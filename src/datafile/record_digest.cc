#include "datafile/record_digest.h"

#include <bit>
#include <cstring>
#include <new>

namespace skyl::datafile {

namespace {

__extension__ typedef unsigned __int128 Wide;

// The two halves of a full 64 x 64-bit product folded together: every input
// bit reaches every output bit.
std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Two lanes with unrelated constants; a record is the same to both only if
// it is the same record.
constexpr std::uint64_t kSeeds[6] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull,
                                     0x8ebc6af09c88c6e3ull, 0x589965cc75374cc3ull,
                                     0x1d8e4e27c47d124full, 0xeb44accab455d165ull};

// A digest of {0, 0} would read as an empty slot.
constexpr RecordDigest kEmpty{0, 0};

std::size_t SlotOf(const RecordDigest& digest, std::size_t capacity) {
  return static_cast<std::size_t>(digest.Low) & (capacity - 1);
}

}  // namespace

RecordDigest DigestRecord(const chart::PersonRecord& person) {
  // The name up to its terminator, zero-padded to whole words, then the
  // entries: bytes after a name's terminator never count.
  constexpr std::size_t kNameWords = (chart::kPersonNameSize + 7) / 8;
  constexpr std::size_t kWords = kNameWords + sizeof person.Planets / 8;
  std::uint64_t words[kWords] = {};
  const std::size_t name_length = ::strnlen(person.PersonName, chart::kPersonNameMax);
  std::memcpy(words, person.PersonName, name_length);
  std::memcpy(words + kNameWords, person.Planets, sizeof person.Planets);

  std::uint64_t high = kSeeds[0] ^ name_length;
  std::uint64_t low = kSeeds[2] ^ (name_length << 32);
  for (const std::uint64_t word : words) {
    high = Mix(word ^ kSeeds[0], high ^ kSeeds[1]);
    low = Mix(word ^ kSeeds[2], low ^ kSeeds[3]) + std::rotl(word, 29);
  }
  RecordDigest digest{Mix(high, kSeeds[4]), Mix(low, kSeeds[5])};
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

void DigestSet::Grow() {
  const std::size_t capacity = capacity_ == 0 ? 1024 : capacity_ * 2;
  // Zeroed pages straight from the system: an untouched slot costs nothing.
  std::unique_ptr<RecordDigest[], Free> slots(
      static_cast<RecordDigest*>(std::calloc(capacity, sizeof(RecordDigest))));
  if (slots == nullptr) throw std::bad_alloc();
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

bool SharedDigestSet::Insert(const RecordDigest& digest) {
  Shard& shard = ShardOf(digest);
  std::lock_guard lock(shard.Lock);
  return shard.Digests.Insert(digest);
}

bool SharedDigestSet::Contains(const RecordDigest& digest) const {
  Shard& shard = ShardOf(digest);
  std::lock_guard lock(shard.Lock);
  return shard.Digests.Contains(digest);
}

}  // namespace skyl::datafile
