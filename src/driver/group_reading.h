// How count, aspects and crosstab read their groups: the patterns expanded
// into files, a group's records handed to its counter (a
// count::TallyCounter of the command's counting) through the group's steps,
// and the group and the control read so that the records they share are
// told, and left out of the control unless asked otherwise.
#ifndef SKYL_DRIVER_GROUP_READING_H_
#define SKYL_DRIVER_GROUP_READING_H_

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/person.h"
#include "cli/option_table.h"
#include "count/count_report.h"
#include "count/counts.h"
#include "datafile/record_batch.h"
#include "datafile/record_digest.h"
#include "driver/datafile_input.h"
#include "query/record_steps.h"
#include "where/condition.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::driver {

// What count, aspects and crosstab leave out of their groups: by default a
// record that repeats an earlier one of its group, the same person read
// twice (--keep-duplicates counts it), and a control record that is also in
// the group (--keep-overlap counts it).
struct GroupRules {
  bool Unique = true;
  bool KeepOverlap = false;
};

// Reads the rules from options. Returns "" or the usage error: --unique,
// which names the default, with --keep-duplicates, or --keep-overlap without
// --control.
std::string ParseGroupRules(const cli::CommonValues& options, GroupRules& rules);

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
  query::ConditionFilter filter(condition);
  datafile::RecordStep* const all_steps[] = {&filter, &counter.repeats()};
  const std::span<datafile::RecordStep* const> steps =
      std::span(all_steps).subspan(condition.Program.empty() ? 1 : 0);
  for (const std::string& file : group.Files) {
    if (!ReadDatafileRecords(file, counter, steps, err, &queue, policy.Tune)) return false;
  }
  return true;
}

// The counters of a group and its control.
template <class Counter>
struct GroupCounters {
  std::unique_ptr<Counter> Group;
  std::unique_ptr<Counter> Control;  // made, and read only with a control
};

// Reads group, and control unless it is null, into counters made by
// make(other, leave_out_other): a std::unique_ptr<Counter> whose counter
// looks its records up in other (null: none) and with leave_out_other does
// not count those it finds. A control record that is also in the group
// (same name, same 19 entries) compares the group with itself: it is left
// out of the control, the group read first, unless keep_overlap, where the
// control is read first and the group's records found in it are told.
// Returns false after the reason is printed.
template <class Counter, class Make>
bool ReadGroups(const count::GroupDescription& group, const where::Condition& where,
                const count::GroupDescription* control, const where::Condition& control_where,
                bool keep_overlap, const Make& make, GroupCounters<Counter>& counters,
                work::WorkQueue& queue, const work::RunPolicy& policy, std::FILE* err) {
  if (control == nullptr) {
    counters.Control = make(nullptr, false);
    counters.Group = make(nullptr, false);
    return ReadGroup(group, where, *counters.Group, queue, policy, err);
  }
  if (keep_overlap) {
    counters.Control = make(nullptr, false);
    if (!ReadGroup(*control, control_where, *counters.Control, queue, policy, err)) return false;
    counters.Group = make(&counters.Control->digests(), false);
    return ReadGroup(group, where, *counters.Group, queue, policy, err);
  }
  counters.Group = make(nullptr, false);
  if (!ReadGroup(group, where, *counters.Group, queue, policy, err)) return false;
  counters.Control = make(&counters.Group->digests(), true);
  return ReadGroup(*control, control_where, *counters.Control, queue, policy, err);
}

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_GROUP_READING_H_
