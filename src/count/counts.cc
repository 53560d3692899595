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

bool GroupCounter::Record(const chart::PersonRecord& person, const datafile::RecordPlace&) {
  ++tally_.Records;
  const datafile::RecordDigest digest = datafile::DigestRecord(person);
  if (!digests_.Insert(digest)) {
    ++tally_.Duplicates;
    if (leave_out_duplicates_) return true;
  }
  ++tally_.Counted;
  if (other_ != nullptr && other_->Contains(digest)) ++tally_.Overlap;
  AddRecord(counts_, person);
  return true;
}

}  // namespace skyl::count
