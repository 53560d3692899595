// Record digests: a 128-bit fingerprint of a person record's name and 19
// entries, and compact sets of them, so that duplicates of earlier records
// are told apart without keeping the records. DigestSet is not thread-safe;
// SharedDigestSet may be used from many threads at once.
#ifndef SKYL_DATAFILE_RECORD_DIGEST_H_
#define SKYL_DATAFILE_RECORD_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "chart/person.h"
#include "work/work_queue.h"

namespace skyl::datafile {

struct RecordDigest {
  std::uint64_t High;
  std::uint64_t Low;

  bool operator==(const RecordDigest&) const = default;
};

// Equal for records with the same name (up to its terminator) and the same 19
// entries; different otherwise but with a chance of about 2^-128. XXH3's
// 128-bit hash with a seed drawn for each run: digests of one run compare,
// those of different runs do not.
RecordDigest DigestRecord(const chart::PersonRecord& person);

// A set of digests in one open-addressed table: 16 bytes a slot, at most three
// quarters full, so about 21 to 43 bytes per digest held. Throws
// std::bad_alloc when the table cannot grow.
class DigestSet {
 public:
  DigestSet() = default;
  DigestSet(const DigestSet&) = delete;
  DigestSet& operator=(const DigestSet&) = delete;

  // Adds digest. Returns true when it was not in the set before.
  bool Insert(const RecordDigest& digest);
  bool Contains(const RecordDigest& digest) const;
  // Asks the processor to fetch digest's slot, for an Insert or Contains soon
  // after: a table larger than the caches costs a memory access a digest.
  void Prefetch(const RecordDigest& digest) const;
  std::size_t size() const { return size_; }
  // Makes room for digests digests in all, so that the set need not grow
  // (and copy itself) on the way there. Throws std::bad_alloc.
  void Reserve(std::size_t digests);
  // The table capacity that Reserve(digests) makes: a power of two.
  static std::size_t CapacityFor(std::size_t digests);
  // Takes zeroed slots that the caller keeps until the set is gone or has
  // grown out of them; only while the set is empty.
  void UseSlots(RecordDigest* slots, std::size_t capacity);

 private:
  void Grow();
  void Rehash(std::size_t capacity);

  std::unique_ptr<RecordDigest[]> owned_;  // the slots, unless lent by UseSlots
  RecordDigest* slots_ = nullptr;
  std::size_t capacity_ = 0;  // a power of two, or 0
  std::size_t size_ = 0;
};

// A DigestSet cut into shards by the digests' high bits, each with a lock of
// its own, for records counted on several threads. Which of several equal
// digests is inserted first depends on the threads; that exactly one of them
// is, does not.
class SharedDigestSet {
 public:
  SharedDigestSet() = default;
  SharedDigestSet(const SharedDigestSet&) = delete;
  SharedDigestSet& operator=(const SharedDigestSet&) = delete;
  ~SharedDigestSet();

  // Makes room for about digests digests, as far as memory allows, the
  // pages brought in by the workers of queue: the tables are then made
  // once, before the records come, rather than grown and given back as they
  // do. Not to be called while another thread uses the set.
  void Reserve(std::size_t digests, work::WorkQueue& queue);
  // Adds digest. Returns true when it was not in the set before.
  bool Insert(const RecordDigest& digest);
  // Adds each of digests; fresh[i] becomes 1 where digests[i] was not in the
  // set before (nor earlier in digests), else 0. Each shard is locked once
  // for the lot. Throws std::bad_alloc, having added some or none.
  void Insert(std::span<const RecordDigest> digests, std::span<std::uint8_t> fresh);
  // Takes no lock: many threads may look up at once, but only while no
  // thread inserts.
  bool Contains(const RecordDigest& digest) const;

 private:
  static constexpr int kShardBits = 6;
  static constexpr std::size_t kShards = std::size_t{1} << kShardBits;
  struct Shard {
    std::mutex Lock;
    DigestSet Digests;
  };

  static std::size_t ShardIndex(const RecordDigest& digest) {
    return static_cast<std::size_t>(digest.High >> (64 - kShardBits));
  }

  Shard shards_[kShards];
  // The shards' tables as Reserve made them, in one mapping.
  void* reserved_ = nullptr;
  std::size_t reserved_size_ = 0;
};

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_DIGEST_H_
