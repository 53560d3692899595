// Planets-in-signs counts of a group of records: how many records have each
// planet in each sign, and how many have a known position of each planet,
// gathered record by record without keeping the records. Duplicates (same
// name, same 19 entries) are told by 128-bit digests. A counter is used on
// one thread; its parts each on one thread of their own.
#ifndef SKYL_COUNT_COUNTS_H_
#define SKYL_COUNT_COUNTS_H_

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "chart/person.h"
#include "chart/sign_groups.h"
#include "datafile/record_digest.h"
#include "datafile/record_reader.h"

namespace skyl::count {

struct Counts {
  std::uint64_t Observed[chart::PlanetCount][chart::SignCount];  // [planet][SignCode - 1]
  std::uint64_t Known[chart::PlanetCount];                       // records with sign code 1 to 12
  // The same by decan, [planet][chart::LevelOf(kDecan, entry)]: a position
  // whose degree is outside 0 to 29 is known for its sign but not its decan.
  std::uint64_t DecanObserved[chart::PlanetCount][chart::MostLevels];
  std::uint64_t DecanKnown[chart::PlanetCount];
};

// Counts person's known positions. An entry whose sign code is not 1 to 12
// has no position and is not counted, as the report lists it under no sign.
// The other groupings of the signs follow from the sign counts, the decans
// from their own.
void AddRecord(Counts& counts, const chart::PersonRecord& person);

// What a group's records came to, beside the counts.
struct GroupTally {
  std::uint64_t Records = 0;     // records read
  std::uint64_t Duplicates = 0;  // exact duplicates of an earlier record of the group
  std::uint64_t Overlap = 0;     // counted records that also occur in the other group
  std::uint64_t Counted = 0;     // records that went into the counts
};

// Counts the records of one group as the reader hands them over. With
// leave_out_duplicates, a duplicate of an earlier record of the group is
// tallied but not counted. With other, each counted record found in other's
// digests is tallied as overlap. The counts do not depend on the order of the
// records (equal records count alike), so the counter hands out parts that
// count on worker threads; other must not change while they do. A part
// adds its records' digests to the group's before it is joined: after a read
// that failed, a record that the reader hands over again may be found a
// duplicate, and so a failed read ends a count without its output.
class GroupCounter final : public datafile::RecordConsumer {
 public:
  GroupCounter(bool leave_out_duplicates, const datafile::SharedDigestSet* other);

  // Prepares for datafiles of bytes bytes in all, as far as that is cheap:
  // room for their digests is made at once, with the workers of queue,
  // rather than as they come.
  void ExpectBytes(std::uint64_t bytes, work::WorkQueue& queue);

  bool Record(const chart::PersonRecord& person, const datafile::RecordPlace& place) override;
  // Warnings are the caller's to print; the counter has no use for them.
  void Warn(datafile::Warning, const datafile::RecordPlace&) override {}
  std::unique_ptr<datafile::RecordConsumer> NewPart() override;
  void FinishPart() override;
  void JoinPart(datafile::RecordConsumer& part, long long lines_before) override;

  const Counts& counts() const { return counts_; }
  const GroupTally& tally() const { return tally_; }
  // The digests of every record seen, for the overlap with another group.
  const datafile::SharedDigestSet& digests() const { return *digests_; }

 private:
  // A part: its own counts, the whole group's digests. A part looks its
  // records up in batches, each shard of the digests locked once a batch:
  // a lock a record kept the threads waiting on each other.
  explicit GroupCounter(const GroupCounter& whole);
  void Settle();
  void Tally(const datafile::RecordDigest& digest, bool fresh, const std::int8_t* signs);

  bool leave_out_duplicates_;
  const datafile::SharedDigestSet* other_;
  Counts counts_{};
  GroupTally tally_;
  std::shared_ptr<datafile::SharedDigestSet> digests_;
  bool is_part_ = false;
  // A part's records not yet looked up: their digests and, when duplicates
  // are left out, their positions' codes (signs and decans; 0 for none), to
  // be counted once found new.
  std::vector<datafile::RecordDigest> pending_;
  std::vector<std::array<std::int8_t, chart::PlanetCount>> pending_signs_;
  std::vector<std::uint8_t> fresh_;
};

}  // namespace skyl::count

#endif  // SKYL_COUNT_COUNTS_H_
