#include "datafile/record_digest.h"

#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <string_view>
#include <vector>

// Header-only: nothing to link, nothing needed at run time.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace skyl::datafile {

namespace {

constexpr std::size_t kPage = 4096;
// A table's capacity is whole pages, the first one page.
constexpr std::size_t kPageSlots = kPage / sizeof(std::uint64_t);
// Slot indexes are 32-bit products (see Home); 32 GiB of table is past any
// machine this runs on anyway.
constexpr std::size_t kMostCapacity = std::size_t{1} << 32;

// A key's first slot: its high half scaled to the capacity, which need not be
// a power of two, so that the tables can grow by half rather than double.
std::size_t Home(std::uint64_t key, std::size_t capacity) {
  return static_cast<std::size_t>(((key >> 32) * capacity) >> 32);
}

// Four fifths: probes stay short (a new key scans some 13 slots, two cache
// lines, on average at the fullest) and a key takes at most 15 bytes.
std::size_t LimitFor(std::size_t capacity) {
  return capacity * 4 / 5;
}

std::size_t WholePages(std::size_t slots) {
  return (slots + kPageSlots - 1) / kPageSlots * kPageSlots;
}

// Zeroed slots in a mapping of their own, or std::bad_alloc as from operator
// new, the new-handler given its chance first (it may free memory).
std::uint64_t* MapSlots(std::size_t capacity) {
  for (;;) {
    // Populated, each page brought in for writing at once: a page that a
    // lookup found unmapped would map the shared zero page, and the insert
    // after it replace that mapping on every thread of the process, a stall
    // for all of them, page by page.
    void* mapping = ::mmap(nullptr, capacity * sizeof(std::uint64_t), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mapping != MAP_FAILED) return static_cast<std::uint64_t*>(mapping);
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

std::size_t TableOf(const RecordDigest& digest) {
  return static_cast<std::size_t>(digest.High >> (64 - kDigestTableBits));
}

// What a table keeps of a digest; 0 marks an empty slot.
std::uint64_t KeyOf(const RecordDigest& digest) {
  return digest.Low | static_cast<std::uint64_t>(digest.Low == 0);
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

// Appends a value's bytes to a key at size.
template <typename T>
void AppendBytes(unsigned char* key, std::size_t& size, const T& value) {
  std::memcpy(key + size, &value, sizeof value);
  size += sizeof value;
}

// Appends the fields of details, one by one (a struct's padding holds no
// defined bytes), texts up to their terminators and with their lengths.
void AppendDetails(unsigned char* key, std::size_t& size, const chart::ChartDetails& details) {
  const chart::BirthData& birth = details.Birth;
  for (const bool flag : {birth.Known, birth.Daylight, birth.LocalMeanTime}) {
    key[size++] = flag ? 1 : 0;
  }
  for (const std::int32_t field :
       {birth.Year, birth.ZoneMinutes, birth.LongitudeMinutes, birth.LatitudeMinutes}) {
    AppendBytes(key, size, field);
  }
  for (const std::int8_t field : {birth.Month, birth.Day, birth.Hour, birth.Minute}) {
    AppendBytes(key, size, field);
  }
  for (const std::string_view text :
       {std::string_view(birth.Place, ::strnlen(birth.Place, sizeof birth.Place)),
        std::string_view(details.HouseSystem,
                         ::strnlen(details.HouseSystem, sizeof details.HouseSystem))}) {
    std::memcpy(key + size, text.data(), text.size());
    size += text.size();
    key[size++] = static_cast<unsigned char>(text.size());
  }
  for (const chart::PlanetEntry& entry : details.Cusps) AppendBytes(key, size, entry);
  for (const chart::PlanetEntry& entry : details.Angles) AppendBytes(key, size, entry);
  AppendBytes(key, size, details.House);
  AppendBytes(key, size, details.Sector);
}

// The most bytes that AppendDetails appends.
constexpr std::size_t kMostDetailBytes =
    3 + 4 * 4 + 4 + chart::kPlaceSize + chart::kHouseSystemSize +
    sizeof(chart::PlanetEntry) * (chart::kHouseCount + chart::kAngleCount) + 2 * chart::kPointCount;

}  // namespace

RecordDigest DigestRecord(const chart::PersonRecord& person, const chart::ChartDetails* details) {
  // The entries, then the name up to its terminator and its length: bytes
  // after a name's terminator never count. Entries whose fields all fit in a
  // byte, as every entry that the reader makes does, take a byte a field:
  // the key is then short and hashed in a fraction of the time. Equal
  // records take the same form; keys of the two forms differ in length, and
  // a key's length tells where its name ends.
  constexpr std::size_t kFields = chart::PlanetCount * 4;
  static_assert(sizeof(chart::PlanetEntry) == 4 * sizeof(std::int32_t));
  unsigned char key[sizeof person.Planets + chart::kPersonNameMax + 1 + kMostDetailBytes + 1];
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
  // A key with details ends in 0xFF, which no name's length is.
  if (details != nullptr && chart::HasAnyDetail(*details)) {
    AppendDetails(key, size, *details);
    key[size++] = 0xFF;
  }
  const XXH128_hash_t hash = XXH3_128bits_withSeed(key, size, RunSeed());
  return {hash.high64, hash.low64};
}

bool DigestTable::Insert(std::uint64_t key) {
  if (size_ == limit_) Rehash(capacity_ == 0 ? kPageSlots : WholePages(capacity_ + capacity_ / 2));
  for (std::size_t slot = Home(key, capacity_);;) {
    std::uint64_t& held = slots_[slot];
    if (held == key) return false;
    if (held == 0) {
      held = key;
      ++size_;
      return true;
    }
    if (++slot == capacity_) slot = 0;
  }
}

bool DigestTable::Contains(std::uint64_t key) const {
  if (capacity_ == 0) return false;
  for (std::size_t slot = Home(key, capacity_);;) {
    const std::uint64_t held = slots_[slot];
    if (held == key) return true;
    if (held == 0) return false;
    if (++slot == capacity_) slot = 0;
  }
}

void DigestTable::Prefetch(std::uint64_t key) const {
  if (capacity_ != 0) __builtin_prefetch(&slots_[Home(key, capacity_)], 1);
}

std::size_t DigestTable::CapacityFor(std::size_t keys) {
  if (keys >= LimitFor(kMostCapacity)) throw std::bad_alloc();
  std::size_t capacity = keys + keys / 4;
  while (LimitFor(capacity) < keys) ++capacity;
  return WholePages(capacity);
}

void DigestTable::Reserve(std::size_t keys) {
  const std::size_t capacity = CapacityFor(keys);
  if (capacity > capacity_) Rehash(capacity);
}

void DigestTable::UseSlots(std::uint64_t* slots, std::size_t capacity) {
  GiveBackSlots();
  slots_ = slots;
  capacity_ = capacity;
  limit_ = LimitFor(capacity);
  lent_ = true;
}

DigestTable::~DigestTable() {
  if (!lent_) GiveBackSlots();
}

void DigestTable::GiveBackSlots() {
  if (slots_ == nullptr) return;
  // Lent pages stay mapped for their owner, but need no memory behind them.
  if (lent_) {
    ::madvise(slots_, capacity_ * sizeof *slots_, MADV_DONTNEED);
  } else {
    ::munmap(slots_, capacity_ * sizeof *slots_);
  }
  slots_ = nullptr;
}

void DigestTable::Rehash(std::size_t capacity) {
  if (capacity > kMostCapacity) throw std::bad_alloc();
  std::uint64_t* const slots = MapSlots(capacity);
  // In slot order, which Home keeps: the new table is written front to back,
  // not a cache miss a key.
  for (std::size_t i = 0; i < capacity_; ++i) {
    const std::uint64_t key = slots_[i];
    if (key == 0) continue;
    std::size_t slot = Home(key, capacity);
    while (slots[slot] != 0) {
      if (++slot == capacity) slot = 0;
    }
    slots[slot] = key;
  }
  GiveBackSlots();
  slots_ = slots;
  capacity_ = capacity;
  limit_ = LimitFor(capacity);
  lent_ = false;
}

bool DigestSet::Insert(const RecordDigest& digest) {
  const bool fresh = tables_[TableOf(digest)].Insert(KeyOf(digest));
  size_ += fresh ? 1 : 0;
  return fresh;
}

bool DigestSet::Contains(const RecordDigest& digest) const {
  return tables_[TableOf(digest)].Contains(KeyOf(digest));
}

void DigestSet::Prefetch(const RecordDigest& digest) const {
  tables_[TableOf(digest)].Prefetch(KeyOf(digest));
}

void DigestSet::Reserve(std::size_t digests) {
  // A digest's table is as good as random: a table holds its share and some.
  const std::size_t each = digests / kDigestTables + digests / kDigestTables / 16 + 1;
  for (DigestTable& table : tables_) table.Reserve(each);
}

SharedDigestSet::~SharedDigestSet() {
  if (reserved_ != nullptr) ::munmap(reserved_, reserved_size_);
}

void SharedDigestSet::Reserve(std::size_t digests, work::WorkQueue& queue) {
  if (reserved_ != nullptr) return;
  // A digest's table is as good as random: a table holds its share and some
  // (at four million digests, some 500 times the spread of a share). Whole
  // pages each, for the table to give back when it grows out of them.
  const std::size_t share = digests / kDigestTables;
  const std::size_t each = DigestTable::CapacityFor(share + share / 16 + 1);
  const std::size_t size = each * kDigestTables * sizeof(std::uint64_t);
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
  for (std::size_t s = 0; s < kDigestTables; ++s) {
    if (shards_[s].Digests.size() == 0) {
      shards_[s].Digests.UseSlots(reinterpret_cast<std::uint64_t*>(bytes) + s * each, each);
    }
  }
}

bool SharedDigestSet::Insert(const RecordDigest& digest) {
  Shard& shard = shards_[TableOf(digest)];
  std::lock_guard lock(shard.Lock);
  return shard.Digests.Insert(KeyOf(digest));
}

void SharedDigestSet::Insert(std::span<const RecordDigest> digests, std::span<std::uint8_t> fresh) {
  // The digests' indexes sorted by table, keeping their order within each.
  std::uint32_t starts[kDigestTables + 1] = {};
  for (const RecordDigest& digest : digests) ++starts[TableOf(digest) + 1];
  for (std::size_t s = 0; s < kDigestTables; ++s) starts[s + 1] += starts[s];
  std::vector<std::uint32_t> order(digests.size());
  std::uint32_t next[kDigestTables];
  std::memcpy(next, starts, sizeof next);
  for (std::size_t i = 0; i < digests.size(); ++i) {
    order[next[TableOf(digests[i])]++] = static_cast<std::uint32_t>(i);
  }
  // Threads whose batches come at once start at different tables.
  const std::size_t first = digests.empty() ? 0 : TableOf(digests[0]);
  for (std::size_t turn = 0; turn < kDigestTables; ++turn) {
    const std::size_t s = (first + turn) % kDigestTables;
    if (starts[s] == starts[s + 1]) continue;
    Shard& shard = shards_[s];
    std::lock_guard lock(shard.Lock);
    for (std::uint32_t k = starts[s]; k < starts[s + 1]; ++k) {
      shard.Digests.Prefetch(KeyOf(digests[order[k]]));
    }
    for (std::uint32_t k = starts[s]; k < starts[s + 1]; ++k) {
      const std::uint32_t i = order[k];
      fresh[i] = shard.Digests.Insert(KeyOf(digests[i])) ? 1 : 0;
    }
  }
}

bool SharedDigestSet::Contains(const RecordDigest& digest) const {
  return shards_[TableOf(digest)].Digests.Contains(KeyOf(digest));
}

}  // namespace skyl::datafile
