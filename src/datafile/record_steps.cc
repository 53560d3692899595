/*
 * Finds repeated records by digest and can leave them out. SharedRepeats decides in Mark, against
 * a set shared between threads, so timing picks which of equal records is new; OrderedRepeats
 * decides in Settle, which needs the digests made beforehand and batches in file order.
 */
#include "datafile/record_steps.h"

#include <algorithm>
#include <span>

namespace skyl::datafile {

namespace {

// Leaves out the records that repeat an earlier one.
void LeaveOutRepeats(RecordBatch& batch) {
  // Empty means that no step has left anything out yet; otherwise the earlier marks are kept.
  if (batch.LeftOut.empty()) batch.LeftOut.assign(batch.size(), 0);
  for (std::size_t i = 0; i < batch.size(); ++i) batch.LeftOut[i] |= batch.Repeats[i];
}

}  // namespace

void DigestBatch(RecordBatch& batch) {
  batch.Digests.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) batch.Digests[i] = DigestRecord(batch.Records[i]);
}

// A lookup of 0 would keep the loop in Mark from advancing.
SharedRepeats::SharedRepeats(bool leave_out, std::size_t lookup)
    : leave_out_(leave_out),
      lookup_(lookup == 0 ? 1 : lookup),
      digests_(std::make_unique<SharedDigestSet>()) {}

void SharedRepeats::Mark(RecordBatch& batch) const {
  DigestBatch(batch);
  const std::size_t size = batch.size();
  batch.Repeats.resize(size);
  // Ten records with a lookup of 3 go in runs of 3, 3, 3 and 1.
  for (std::size_t start = 0; start < size; start += lookup_) {
    const std::size_t length = std::min(lookup_, size - start);
    // Insert says which are new: the others repeat.
    digests_->Insert(std::span(batch.Digests).subspan(start, length),
                     std::span(batch.Repeats).subspan(start, length));
  }
  for (std::uint8_t& repeat : batch.Repeats) repeat ^= 1;
  if (leave_out_) LeaveOutRepeats(batch);
}

void OrderedRepeats::Settle(RecordBatch& batch) {
  batch.Repeats.resize(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    batch.Repeats[i] = digests_.Insert(batch.Digests[i]) ? 0 : 1;
  }
  if (leave_out_) LeaveOutRepeats(batch);
}

}  // namespace skyl::datafile
