// The counter of a group's records that count, aspects and crosstab share:
// the repeats step, the duplicates, the selected records and the overlap
// with another group, each record counted by a counting of the command's
// own. A counter's steps run on any thread, beside each other; the rest of
// it on one.
#ifndef SKYL_COUNT_TALLY_COUNTER_H_
#define SKYL_COUNT_TALLY_COUNTER_H_

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "query/record_steps.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::count {

// What a group's records came to, beside the counts.
struct GroupTally {
  std::uint64_t Records = 0;     // records read
  std::uint64_t Duplicates = 0;  // selected exact duplicates of an earlier selected record
  // Records found in the other group's digests: counted ones, or those left
  // out for it (TallyCounter's leave_out_other).
  std::uint64_t Overlap = 0;
  std::uint64_t Counted = 0;   // records that went into the counts
  std::uint64_t Selected = 0;  // records read that hold the group's conditions (--where)
};

// How a command counts one record: into a tally of its own, which Reset
// empties (keeping its room), Add counts a record and its details (null for
// a record without them) in and Merge adds to another. Its functions are
// const: workers call them beside each other.
template <class C>
concept RecordCounting = std::default_initializable<typename C::Tally> &&
    requires(const C& counting, typename C::Tally& tally, const typename C::Tally& part,
             const chart::PersonRecord& person, const chart::ChartDetails* details) {
  counting.Reset(tally);
  counting.Add(tally, person, details);
  counting.Merge(tally, part);
};

// Counts the records of one group as the reader hands them over, in
// batches: each batch is counted on a worker into a counting's tally and the
// tallies added up in file order. A record that a step before the repeats
// step left out (a filter of --where) is not selected; the group's repeats
// step tells the duplicates among the selected records: a duplicate of an
// earlier selected record of the group is tallied, and with
// leave_out_duplicates not counted. With other, each record that would be
// counted and is found in other's digests is tallied as overlap, and with
// leave_out_other not counted. The counts do not depend on the
// order of the records (equal records count alike); other must not change
// while a read runs. The repeats step adds each batch's digests to the
// group's before the batch is joined: after a read that failed, a record
// that the reader hands over again may be found a duplicate, and so a failed
// read ends a count without its output.
template <RecordCounting Counting>
class TallyCounter {
 public:
  struct Result {
    typename Counting::Tally Counted;
    GroupTally Tally;
  };
  // The join adds up what the steps counted.
  static constexpr bool kJoinReadsRecords = false;

  TallyCounter(Counting counting, bool leave_out_duplicates, const datafile::SharedDigestSet* other,
               const work::Tuning& tune, bool leave_out_other = false)
      : counting_(std::move(counting)),
        other_(other),
        leave_out_other_(leave_out_other),
        repeats_(leave_out_duplicates, tune.CountBatch) {
    counting_.Reset(total_);
  }

  // Prepares for datafiles of bytes bytes in all, as far as that is cheap:
  // room for their digests is made at once, with the workers of queue,
  // rather than as they come. A record as the writer makes it takes some
  // 300 bytes. Files of damaged or foreign lines hold fewer, so room for no
  // more than 1.25 million digests (some 13 MiB) is made in advance: beyond
  // that, the tables grow as they fill.
  void ExpectBytes(std::uint64_t bytes, work::WorkQueue& queue) {
    constexpr std::uint64_t kBytesPerRecord = 300;
    constexpr std::uint64_t kMostRecords = 1'250'000;
    repeats_.digests().Reserve(
        static_cast<std::size_t>(std::min(bytes / kBytesPerRecord, kMostRecords)), queue);
  }

  // The step that every read of the group must apply; it marks repeats
  // (and leaves them out with leave_out_duplicates).
  datafile::RecordStep& repeats() { return repeats_; }

  void Step(const datafile::RecordBatch& batch, Result& result) const {
    counting_.Reset(result.Counted);
    result.Tally = GroupTally{};
    result.Tally.Records = batch.size();
    // The group's repeats step gives every record its digest.
    assert(batch.Digests.size() == batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // The repeats step marks only selected records, and leaves out only
      // those that it marks.
      if (batch.Repeated(i)) ++result.Tally.Duplicates;
      if (batch.Repeated(i) || batch.Kept(i)) ++result.Tally.Selected;
      if (!batch.Kept(i)) continue;
      if (other_ != nullptr && other_->Contains(batch.Digests[i])) {
        ++result.Tally.Overlap;
        if (leave_out_other_) continue;
      }
      ++result.Tally.Counted;
      counting_.Add(result.Counted, batch.Records[i], batch.DetailsOf(i));
    }
  }

  std::size_t Join(datafile::RecordBatch&, Result& result) {
    counting_.Merge(total_, result.Counted);
    tally_.Records += result.Tally.Records;
    tally_.Selected += result.Tally.Selected;
    tally_.Duplicates += result.Tally.Duplicates;
    tally_.Overlap += result.Tally.Overlap;
    tally_.Counted += result.Tally.Counted;
    return static_cast<std::size_t>(result.Tally.Records);
  }

  const typename Counting::Tally& counted() const { return total_; }
  const GroupTally& tally() const { return tally_; }
  // The digests of every record seen, for the overlap with another group.
  const datafile::SharedDigestSet& digests() const { return repeats_.digests(); }

 private:
  Counting counting_;
  const datafile::SharedDigestSet* other_;
  bool leave_out_other_;
  query::SharedRepeats repeats_;
  typename Counting::Tally total_;
  GroupTally tally_;
};

}  // namespace skyl::count

#endif  // SKYL_COUNT_TALLY_COUNTER_H_
