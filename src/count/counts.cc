#include "count/counts.h"

namespace skyl::count {

void AddRecord(Counts& counts, const chart::PersonRecord& person) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::int32_t sign = person.Planets[p].SignCode;
    if (sign < 1 || sign > chart::SignCount) continue;
    ++counts.Observed[p][sign - 1];
    ++counts.Known[p];
  }
}

GroupCounter::GroupCounter(bool leave_out_duplicates, const datafile::SharedDigestSet* other)
    : leave_out_duplicates_(leave_out_duplicates),
      other_(other),
      digests_(std::make_shared<datafile::SharedDigestSet>()) {}

GroupCounter::GroupCounter(const GroupCounter& whole)
    : leave_out_duplicates_(whole.leave_out_duplicates_),
      other_(whole.other_),
      digests_(whole.digests_) {}

std::unique_ptr<datafile::RecordConsumer> GroupCounter::NewPart() {
  return std::unique_ptr<GroupCounter>(new GroupCounter(*this));
}

void GroupCounter::JoinPart(datafile::RecordConsumer& part) {
  const GroupCounter& counted = static_cast<const GroupCounter&>(part);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      counts_.Observed[p][s] += counted.counts_.Observed[p][s];
    }
    counts_.Known[p] += counted.counts_.Known[p];
  }
  tally_.Records += counted.tally_.Records;
  tally_.Duplicates += counted.tally_.Duplicates;
  tally_.Overlap += counted.tally_.Overlap;
  tally_.Counted += counted.tally_.Counted;
}

bool GroupCounter::Record(const chart::PersonRecord& person, const datafile::RecordPlace&) {
  ++tally_.Records;
  const datafile::RecordDigest digest = datafile::DigestRecord(person);
  if (!digests_->Insert(digest)) {
    ++tally_.Duplicates;
    if (leave_out_duplicates_) return true;
  }
  ++tally_.Counted;
  if (other_ != nullptr && other_->Contains(digest)) ++tally_.Overlap;
  AddRecord(counts_, person);
  return true;
}

}  // namespace skyl::count
