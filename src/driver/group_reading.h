// How count, aspects and crosstab read their groups: the patterns expanded
// into files, and a group's records handed to a counter, count's
// GroupCounter or a TallyCounter that counts batch by batch into a tally of
// the command's own, with the repeats step, the duplicates and the overlap of
// count's GroupCounter. A counter's steps run on any thread, beside each other; the
// rest of it on one.
#ifndef SKYL_DRIVER_GROUP_READING_H_
#define SKYL_DRIVER_GROUP_READING_H_

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/person.h"
#include "count/count_report.h"
#include "count/counts.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "datafile/record_steps.h"
#include "driver/datafile_input.h"
#include "where/condition.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::driver {

// How a command counts one record: into a tally of its own, which Reset
// empties (keeping its room), Add counts a record in and Merge adds to
// another. Its functions are const: workers call them beside each other.
template <class C>
concept RecordCounting = std::default_initializable<typename C::Tally> &&
    requires(const C& counting, typename C::Tally& tally, const typename C::Tally& part,
             const chart::PersonRecord& person) {
  counting.Reset(tally);
  counting.Add(tally, person);
  counting.Merge(tally, part);
};

// Counts the records of one group as count::GroupCounter does, into a
// counting's tally instead of the planets-in-signs counts: a record that a
// step before the repeats step left out (--where) is not selected, the
// group's repeats step tells the duplicates among the selected records (left
// out with leave_out_duplicates),
// and with other each counted record found in other's digests is tallied as
// overlap. A failed read ends the run without its output, as count's does.
template <RecordCounting Counting>
class TallyCounter {
 public:
  struct Result {
    typename Counting::Tally Counted;
    count::GroupTally Tally;
  };
  // The join adds up what the steps counted.
  static constexpr bool kJoinReadsRecords = false;

  TallyCounter(Counting counting, bool leave_out_duplicates, const datafile::SharedDigestSet* other,
               const work::Tuning& tune)
      : counting_(std::move(counting)),
        other_(other),
        repeats_(leave_out_duplicates, tune.CountBatch) {
    counting_.Reset(total_);
  }

  // As count::GroupCounter::ExpectBytes: room for the digests of datafiles of
  // bytes bytes, for no more than 1.25 million records, made at once.
  void ExpectBytes(std::uint64_t bytes, work::WorkQueue& queue) {
    constexpr std::uint64_t kBytesPerRecord = 300;
    constexpr std::uint64_t kMostRecords = 1'250'000;
    repeats_.digests().Reserve(
        static_cast<std::size_t>(std::min(bytes / kBytesPerRecord, kMostRecords)), queue);
  }

  datafile::RecordStep& repeats() { return repeats_; }

  void Step(const datafile::RecordBatch& batch, Result& result) const {
    counting_.Reset(result.Counted);
    result.Tally = count::GroupTally{};
    result.Tally.Records = batch.size();
    // The group's repeats step gives every record its digest.
    assert(batch.Digests.size() == batch.size());
    for (std::size_t i = 0; i < batch.size(); ++i) {
      // The repeats step marks only selected records, and leaves out only
      // those that it marks.
      if (batch.Repeated(i)) ++result.Tally.Duplicates;
      if (batch.Repeated(i) || batch.Kept(i)) ++result.Tally.Selected;
      if (!batch.Kept(i)) continue;
      ++result.Tally.Counted;
      if (other_ != nullptr && other_->Contains(batch.Digests[i])) ++result.Tally.Overlap;
      counting_.Add(result.Counted, batch.Records[i]);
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
  const count::GroupTally& tally() const { return tally_; }
  const datafile::SharedDigestSet& digests() const { return repeats_.digests(); }

 private:
  Counting counting_;
  const datafile::SharedDigestSet* other_;
  datafile::SharedRepeats repeats_;
  typename Counting::Tally total_;
  count::GroupTally tally_;
};

// Expands a group's patterns into its files and their bytes as listed,
// leaving out the output.
bool ExpandGroup(const std::vector<std::string_view>& patterns, std::string_view output,
                 count::GroupDescription& group, std::FILE* err);

// Hands every file of group to counter in order, as count reads a group: its
// records that do not hold condition (an empty one: none) left out before
// the counter's repeats step. Returns false after the reason is printed.
template <class Counter>
bool ReadGroup(const count::GroupDescription& group, const where::Condition& condition,
               Counter& counter, work::WorkQueue& queue, const work::RunPolicy& policy,
               std::FILE* err);

template <class Counter>
bool ReadGroup(const count::GroupDescription& group, const where::Condition& condition,
               Counter& counter, work::WorkQueue& queue, const work::RunPolicy& policy,
               std::FILE* err) {
  // Room made in advance is room that a run under a memory limit may need
  // for other things.
  if (policy.ReserveAhead) counter.ExpectBytes(group.Bytes, queue);
  datafile::ConditionFilter filter(condition);
  datafile::RecordStep* const all_steps[] = {&filter, &counter.repeats()};
  const std::span<datafile::RecordStep* const> steps =
      std::span(all_steps).subspan(condition.Program.empty() ? 1 : 0);
  for (const std::string& file : group.Files) {
    if (!ReadDatafileRecords(file, counter, steps, err, &queue, policy.Tune)) return false;
  }
  return true;
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_GROUP_READING_H_
