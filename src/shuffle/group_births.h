// The births of a group, as shuffle gathers them from its datafiles: a batch
// consumer of the readers (datafile/record_batch.h) whose steps turn each
// kept record with usable birth data (from read --full) into its chart-list
// pieces on the worker that read it, and whose joins gather them in file
// order on the calling thread, counting the records that have none. The
// collector and what it gathered are the calling thread's.
#ifndef SKYL_SHUFFLE_GROUP_BIRTHS_H_
#define SKYL_SHUFFLE_GROUP_BIRTHS_H_

#include <cstddef>
#include <vector>

#include "datafile/record_batch.h"
#include "shuffle/chart_list.h"

namespace skyl::shuffle {

class BirthCollector {
 public:
  struct Result {
    std::vector<BirthText> Births;  // of the batch's kept records, in order
    std::size_t Records = 0;        // of the batch
    std::size_t Kept = 0;           // not left out by the read's steps
  };
  static constexpr bool kJoinReadsRecords = false;

  // Both throw std::bad_alloc; Join also when the group would reach 2^32
  // births, which no permutation here can number.
  void Step(const datafile::RecordBatch& batch, Result& result) const;
  std::size_t Join(datafile::RecordBatch& batch, Result& result);

  // The births gathered, in load order.
  const BirthTable& births() const { return births_; }
  // Records kept by the read's steps (the group), and of them those without
  // usable birth data.
  long long kept() const { return kept_; }
  long long without_birth() const { return kept_ - static_cast<long long>(births_.size()); }

 private:
  BirthTable births_;
  long long kept_ = 0;
};

}  // namespace skyl::shuffle

#endif  // SKYL_SHUFFLE_GROUP_BIRTHS_H_
