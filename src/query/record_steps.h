// The record steps of the data commands' reads: which records repeat an
// earlier one of the read (the same name and 19 entries, told by their
// digests), and with leave_out, leaving those out. SharedRepeats tells them on
// the workers, into one shared set, for counts that do not depend on which of
// equal records comes first, and so there the details of a record that has
// them must be the same too (they are counted); OrderedRepeats in file order
// on the calling thread, for output in which the first of them is the one
// kept. A record
// that an earlier step of the read left out is no part of what the repeats
// steps see: neither a repeat nor one that a later record repeats.
// ConditionFilter leaves out, on the workers, the records that do not hold a
// condition (--where).
#ifndef SKYL_QUERY_RECORD_STEPS_H_
#define SKYL_QUERY_RECORD_STEPS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "where/condition.h"
#include "work/work_queue.h"

namespace skyl::query {

// Fills the batch's Digests, one a record: of the name and the 19 entries,
// and with_details of the details too.
void DigestBatch(datafile::RecordBatch& batch, bool with_details = false);

class SharedRepeats final : public datafile::RecordStep {
 public:
  // Looks the digests up lookup at a time, each shard of the set locked
  // once for them: a lock a record kept the threads waiting on each other.
  SharedRepeats(bool leave_out, std::size_t lookup);

  void Mark(datafile::RecordBatch& batch) const override;
  void Settle(datafile::RecordBatch&) override {}

  // The digests of every record seen; not to be changed or read while a
  // read marks records.
  datafile::SharedDigestSet& digests() const { return *digests_; }

 private:
  bool leave_out_;
  std::size_t lookup_;
  std::unique_ptr<datafile::SharedDigestSet> digests_;
};

class OrderedRepeats final : public datafile::RecordStep {
 public:
  explicit OrderedRepeats(bool leave_out) : leave_out_(leave_out) {}

  void Mark(datafile::RecordBatch& batch) const override { DigestBatch(batch); }
  void Settle(datafile::RecordBatch& batch) override;

 private:
  bool leave_out_;
  datafile::DigestSet digests_;
};

// Before the repeats step, so that a repeat is one of the records kept.
class ConditionFilter final : public datafile::RecordStep {
 public:
  explicit ConditionFilter(where::Condition condition) : condition_(std::move(condition)) {}

  // In Mark, so that every road leaves the same records out, whether its
  // join reads them or not.
  void Mark(datafile::RecordBatch& batch) const override;
  void Settle(datafile::RecordBatch&) override {}

 private:
  where::Condition condition_;
};

}  // namespace skyl::query

#endif  // SKYL_QUERY_RECORD_STEPS_H_
