// How count, aspects and crosstab read their groups: the patterns expanded
// into files, and a group's records handed to its counter (a
// count::TallyCounter of the command's counting) through the group's steps.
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
