// Record digests: a 128-bit fingerprint of a person record's name and 19
// entries, and compact sets of them, so that duplicates of earlier records
// are told apart without keeping the records. DigestTable and DigestSet are
// not thread-safe; SharedDigestSet may be used from many threads at once.
#ifndef SKYL_DATAFILE_RECORD_DIGEST_H_
#define SKYL_DATAFILE_RECORD_DIGEST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "work/work_queue.h"

namespace skyl::datafile {

struct RecordDigest {
  std::uint64_t High;
  std::uint64_t Low;

  bool operator==(const RecordDigest&) const = default;
};

// Equal for records with the same name (up to its terminator) and the same 19
// entries, and the same details where a record has any (null or all zero:
// none); different otherwise but with a chance of about 2^-128. XXH3's
// 128-bit hash with a seed drawn for each run: digests of one run compare,
// those of different runs do not. A record without details has the digest
// it always had; records whose details differ are no duplicates, so that
// which of them is counted never depends on the order they come in.
RecordDigest DigestRecord(const chart::PersonRecord& person,
                          const chart::ChartDetails* details = nullptr);

// The sets below keep 70 of a digest's 128 bits, in 8 bytes: the top 6 bits
// of High pick one of 64 tables, which keeps Low (0 taken as 1). A set takes
// two digests that differ in those 70 bits for two, and two that agree in
// them for one: among n different records, the chance that any two are
// taken for one is at most n(n-1)/2 * 2^-70, below n^2 / 2^71 (4e-10 at a
// million records, 7e-9 at four million, 4e-6 at a hundred million).
inline constexpr int kDigestTableBits = 6;
inline constexpr std::size_t kDigestTables = std::size_t{1} << kDigestTableBits;

// One open-addressed table of 64-bit keys other than 0 (which marks an empty
// slot), 8 bytes a slot, probed from the slot that a key's high half picks.
// It grows by half when four fifths full, so past its first few pages a key
// takes 10 to 15 bytes, and at most 25 while the table is copied into a
// larger one. Its slots are whole pages of their own, mapped for it: a table
// that grows gives its old pages back at once, leaving no free heap behind.
// Throws std::bad_alloc when it cannot grow.
class DigestTable {
 public:
  DigestTable() = default;
  DigestTable(const DigestTable&) = delete;
  DigestTable& operator=(const DigestTable&) = delete;
  ~DigestTable();

  // Adds key. Returns true when it was not in the table before.
  bool Insert(std::uint64_t key);
  bool Contains(std::uint64_t key) const;
  // Asks the processor to fetch key's slot, for an Insert or Contains soon
  // after: a table larger than the caches costs a memory access a key.
  void Prefetch(std::uint64_t key) const;
  std::size_t size() const { return size_; }
  // Makes room for keys keys in all, so that the table need not grow (and
  // copy itself) on the way there. Throws std::bad_alloc.
  void Reserve(std::size_t keys);
  // The capacity that Reserve(keys) makes, in slots: whole pages.
  static std::size_t CapacityFor(std::size_t keys);
  // Takes zeroed slots that the caller keeps mapped until the table is gone;
  // only while the table is empty. They must be whole pages, page-aligned:
  // once the table grows out of them, their pages are given back to the
  // system (their contents then read as zero).
  void UseSlots(std::uint64_t* slots, std::size_t capacity);

 private:
  void Rehash(std::size_t capacity);
  void GiveBackSlots();

  std::uint64_t* slots_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t limit_ = 0;  // the size at which the table grows
  bool lent_ = false;      // slots_ came from UseSlots
};

// A set of digests in 64 tables, as above: each grows on its own, so that
// only a 64th of the set is copied at a time (and the set takes 256 KiB once
// each table holds a digest).
class DigestSet {
 public:
  DigestSet() = default;
  DigestSet(const DigestSet&) = delete;
  DigestSet& operator=(const DigestSet&) = delete;

  // Adds digest. Returns true when it was not in the set before.
  bool Insert(const RecordDigest& digest);
  bool Contains(const RecordDigest& digest) const;
  void Prefetch(const RecordDigest& digest) const;
  std::size_t size() const { return size_; }
  // Makes room for about digests digests in all. Throws std::bad_alloc.
  void Reserve(std::size_t digests);

 private:
  DigestTable tables_[kDigestTables];
  std::size_t size_ = 0;
};

// A set of digests in 64 tables as above, each with a lock of its own, for
// records counted on several threads. Which of several equal digests is
// inserted first depends on the threads; that exactly one of them is, does
// not.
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
  // set before (nor earlier in digests), else 0. Each table is locked once
  // for the lot. Throws std::bad_alloc, having added some or none.
  void Insert(std::span<const RecordDigest> digests, std::span<std::uint8_t> fresh);
  // Takes no lock: many threads may look up at once, but only while no
  // thread inserts.
  bool Contains(const RecordDigest& digest) const;

 private:
  struct Shard {
    std::mutex Lock;
    DigestTable Digests;
  };

  Shard shards_[kDigestTables];
  // The shards' tables as Reserve made them, in one mapping.
  void* reserved_ = nullptr;
  std::size_t reserved_size_ = 0;
};

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_DIGEST_H_
