// Planets-in-signs counts of a group of records: how many records have each
// planet in each sign, and how many have a known position of each planet,
// gathered batch by batch without keeping the records. Duplicates (same
// name, same 19 entries) are told by digests of the records. A counter's steps run
// on any thread, beside each other; the rest of it on one.
#ifndef SKYL_COUNT_COUNTS_H_
#define SKYL_COUNT_COUNTS_H_

#include <cstddef>
#include <cstdint>

#include "chart/person.h"
#include "chart/sign_groups.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "datafile/record_steps.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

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
  std::uint64_t Duplicates = 0;  // selected exact duplicates of an earlier selected record
  std::uint64_t Overlap = 0;     // counted records that also occur in the other group
  std::uint64_t Counted = 0;     // records that went into the counts
  std::uint64_t Selected = 0;    // records read that hold the group's conditions (--where)
};

// Counts the records of one group as the reader hands them over, in
// batches: each batch is counted on a worker and the counts added up in file
// order. A record that a step before the repeats step left out (a filter
// of --where) is not selected; the group's repeats step tells the
// duplicates among the selected records: a duplicate of an earlier selected
// record of the group is tallied, and with leave_out_duplicates not
// counted. With other, each counted record found in other's digests is
// tallied as overlap. The counts do not depend on the order of the records
// (equal records count alike); other must not change while a read runs.
// The repeats step adds each batch's digests to the group's before the batch
// is joined: after a read that failed, a record that the reader hands over
// again may be found a duplicate, and so a failed read ends a count without
// its output.
class GroupCounter {
 public:
  struct Result {
    // Each known position once: by its decan, or where its degree is out
    // of range by its sign alone. The join makes the counts from them.
    std::uint64_t Decans[chart::PlanetCount][chart::MostLevels];
    std::uint64_t SignsOnly[chart::PlanetCount][chart::SignCount];
    GroupTally Tally;
  };
  // The join adds up what the steps counted.
  static constexpr bool kJoinReadsRecords = false;

  GroupCounter(bool leave_out_duplicates, const datafile::SharedDigestSet* other,
               const work::Tuning& tune = {});

  // Prepares for datafiles of bytes bytes in all, as far as that is cheap:
  // room for their digests is made at once, with the workers of queue,
  // rather than as they come.
  void ExpectBytes(std::uint64_t bytes, work::WorkQueue& queue);

  // The step that every read of the group must apply; it marks repeats
  // (and leaves them out with leave_out_duplicates).
  datafile::RecordStep& repeats() { return repeats_; }

  // Counts a batch that the group's repeats step has marked.
  void Step(const datafile::RecordBatch& batch, Result& result) const;
  std::size_t Join(datafile::RecordBatch& batch, Result& result);

  const Counts& counts() const { return counts_; }
  const GroupTally& tally() const { return tally_; }
  // The digests of every record seen, for the overlap with another group.
  const datafile::SharedDigestSet& digests() const { return repeats_.digests(); }

 private:
  const datafile::SharedDigestSet* other_;
  datafile::SharedRepeats repeats_;
  Counts counts_{};
  GroupTally tally_;
};

}  // namespace skyl::count

#endif  // SKYL_COUNT_COUNTS_H_
