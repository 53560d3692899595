/*
 * Marks, record by record, which entries of a batch repeat an earlier one or fail a condition, and
 * can drop them by flag instead of erasing them. The steps share the batch's LeftOut flags, where
 * an empty vector means that nothing is left out yet. A record that one step leaves out is skipped
 * by the later ones, so the order of the steps affects which record counts as the first of its
 * kind.
 */
#include "query/record_steps.h"

#include <algorithm>
#include <span>
#include <vector>

namespace skyl::query {

using datafile::RecordBatch;
using datafile::RecordDigest;
using datafile::SharedDigestSet;

namespace {

// Leaves out the records that repeat an earlier one.
void LeaveOutRepeats(RecordBatch& batch) {
  if (batch.LeftOut.empty()) batch.LeftOut.assign(batch.size(), 0);
  for (std::size_t i = 0; i < batch.size(); ++i) batch.LeftOut[i] |= batch.Repeats[i];
}

// Adds digests to the set, lookup at a time; fresh[i] becomes 1 where
// digests[i] is new.
void InsertInRuns(SharedDigestSet& set, std::span<const RecordDigest> digests,
                  std::span<std::uint8_t> fresh, std::size_t lookup) {
  // The last run may be shorter: 10 digests with a lookup of 4 go in as 4, 4 and 2. A lookup of 0
  // would never advance, hence the constructor's minimum of 1.
  for (std::size_t start = 0; start < digests.size(); start += lookup) {
    const std::size_t length = std::min(lookup, digests.size() - start);
    set.Insert(digests.subspan(start, length), fresh.subspan(start, length));
  }
}

}  // namespace

void DigestBatch(RecordBatch& batch, bool with_details) {
  batch.Digests.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch.Digests[i] =
        datafile::DigestRecord(batch.Records[i], with_details ? batch.DetailsOf(i) : nullptr);
  }
}

SharedRepeats::SharedRepeats(bool leave_out, std::size_t lookup)
    : leave_out_(leave_out),
      lookup_(lookup == 0 ? 1 : lookup),
      digests_(std::make_unique<SharedDigestSet>()) {}

void SharedRepeats::Mark(RecordBatch& batch) const {
  DigestBatch(batch, /*with_details=*/true);
  const std::size_t size = batch.size();
  batch.Repeats.resize(size);
  if (batch.LeftOut.empty()) {
    // Insert says which are new: the others repeat.
    InsertInRuns(*digests_, batch.Digests, batch.Repeats, lookup_);
    for (std::uint8_t& repeat : batch.Repeats) repeat ^= 1;
  } else {
    // Only the records still kept are looked up, gathered for one insert.
    std::vector<RecordDigest> kept;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < size; ++i) {
      batch.Repeats[i] = 0;
      if (batch.LeftOut[i] != 0) continue;
      kept.push_back(batch.Digests[i]);
      at.push_back(i);
    }
    std::vector<std::uint8_t> fresh(kept.size());
    InsertInRuns(*digests_, kept, fresh, lookup_);
    // With LeftOut {0, 1, 0}, at is {0, 2}; fresh {1, 0} then gives Repeats {0, 0, 1}.
    for (std::size_t k = 0; k < at.size(); ++k) batch.Repeats[at[k]] = fresh[k] ^ 1;
  }
  if (leave_out_) LeaveOutRepeats(batch);
}

// Reads batch.Digests without computing them, so they must be filled beforehand, one per record.
void OrderedRepeats::Settle(RecordBatch& batch) {
  batch.Repeats.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const bool left_out = !batch.LeftOut.empty() && batch.LeftOut[i] != 0;
    // The short circuit keeps a left-out record's digest out of the set, so a later equal record
    // can still count as new.
    batch.Repeats[i] = left_out || digests_.Insert(batch.Digests[i]) ? 0 : 1;
  }
  if (leave_out_) LeaveOutRepeats(batch);
}

void ConditionFilter::Mark(RecordBatch& batch) const {
  if (batch.LeftOut.empty()) batch.LeftOut.assign(batch.size(), 0);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (batch.LeftOut[i] == 0 && !where::Holds(condition_, batch.Records[i], batch.DetailsOf(i)))
      batch.LeftOut[i] = 1;
  }
}

}  // namespace skyl::query
