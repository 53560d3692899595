#include "count/counts.h"

#include <algorithm>

namespace skyl::count {

namespace {

// A planet's position as a part holds it until its record is found new: the
// sign code, plus 16 times the decan's number (1 to 3) within the sign where
// the degree gives one; 0 for no position.
std::int8_t PositionCode(const chart::PlanetEntry& entry) {
  if (!chart::HasPosition(entry)) return 0;
  const int decan = chart::LevelOf(chart::Grouping::kDecan, entry);
  const int third = decan < 0 ? 0 : decan % 3 + 1;
  return static_cast<std::int8_t>(entry.SignCode + 16 * third);
}

void AddPositionCode(Counts& counts, int p, std::int8_t code) {
  const int sign = code & 15;
  const int third = code >> 4;
  ++counts.Observed[p][sign - 1];
  ++counts.Known[p];
  if (third == 0) return;
  ++counts.DecanObserved[p][(sign - 1) * 3 + third - 1];
  ++counts.DecanKnown[p];
}

}  // namespace

void AddRecord(Counts& counts, const chart::PersonRecord& person) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::int32_t sign = person.Planets[p].SignCode;
    if (sign < 1 || sign > chart::SignCount) continue;
    ++counts.Observed[p][sign - 1];
    ++counts.Known[p];
    // Unsigned: a negative degree is out of range too, in one comparison.
    const auto degree = static_cast<std::uint32_t>(person.Planets[p].Degree);
    if (degree > 29) continue;
    ++counts.DecanObserved[p][(sign - 1) * 3 + degree / 10];
    ++counts.DecanKnown[p];
  }
}

GroupCounter::GroupCounter(bool leave_out_duplicates, const datafile::SharedDigestSet* other)
    : leave_out_duplicates_(leave_out_duplicates),
      other_(other),
      digests_(std::make_shared<datafile::SharedDigestSet>()) {}

GroupCounter::GroupCounter(const GroupCounter& whole)
    : leave_out_duplicates_(whole.leave_out_duplicates_),
      other_(whole.other_),
      digests_(whole.digests_),
      is_part_(true) {}

void GroupCounter::ExpectBytes(std::uint64_t bytes, work::WorkQueue& queue) {
  // A record as the writer makes it takes some 300 bytes. Files of damaged
  // or foreign lines hold fewer, so no more than 32 MiB of table is made in
  // advance: beyond that, the tables grow as they fill.
  constexpr std::uint64_t kBytesPerRecord = 300;
  constexpr std::uint64_t kMostRecords = 1'250'000;
  digests_->Reserve(static_cast<std::size_t>(std::min(bytes / kBytesPerRecord, kMostRecords)),
                    queue);
}

std::unique_ptr<datafile::RecordConsumer> GroupCounter::NewPart() {
  return std::unique_ptr<GroupCounter>(new GroupCounter(*this));
}

void GroupCounter::FinishPart() {
  Settle();
}

void GroupCounter::JoinPart(datafile::RecordConsumer& part, long long /*lines_before*/) {
  GroupCounter& counted = static_cast<GroupCounter&>(part);
  counted.Settle();
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      counts_.Observed[p][s] += counted.counts_.Observed[p][s];
    }
    counts_.Known[p] += counted.counts_.Known[p];
    for (int d = 0; d < chart::MostLevels; ++d) {
      counts_.DecanObserved[p][d] += counted.counts_.DecanObserved[p][d];
    }
    counts_.DecanKnown[p] += counted.counts_.DecanKnown[p];
  }
  tally_.Records += counted.tally_.Records;
  tally_.Duplicates += counted.tally_.Duplicates;
  tally_.Overlap += counted.tally_.Overlap;
  tally_.Counted += counted.tally_.Counted;
}

void GroupCounter::Tally(const datafile::RecordDigest& digest, bool fresh,
                         const std::int8_t* signs) {
  if (!fresh) {
    ++tally_.Duplicates;
    if (leave_out_duplicates_) return;
  }
  ++tally_.Counted;
  if (other_ != nullptr && other_->Contains(digest)) ++tally_.Overlap;
  if (signs == nullptr) return;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    if (signs[p] != 0) AddPositionCode(counts_, p, signs[p]);
  }
}

void GroupCounter::Settle() {
  if (pending_.empty()) return;
  fresh_.resize(pending_.size());
  digests_->Insert(pending_, fresh_);
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Tally(pending_[i], fresh_[i] != 0, leave_out_duplicates_ ? pending_signs_[i].data() : nullptr);
  }
  pending_.clear();
  pending_signs_.clear();
}

bool GroupCounter::Record(const chart::PersonRecord& person, const datafile::RecordPlace&) {
  ++tally_.Records;
  const datafile::RecordDigest digest = datafile::DigestRecord(person);
  if (!is_part_) {
    const bool fresh = digests_->Insert(digest);
    if (fresh || !leave_out_duplicates_) AddRecord(counts_, person);
    Tally(digest, fresh, nullptr);
    return true;
  }
  // A batch of about a chunk's records, and no more however large the chunk.
  constexpr std::size_t kBatch = 1024;
  pending_.push_back(digest);
  if (leave_out_duplicates_) {
    std::array<std::int8_t, chart::PlanetCount>& signs = pending_signs_.emplace_back();
    for (int p = 0; p < chart::PlanetCount; ++p) signs[p] = PositionCode(person.Planets[p]);
  } else {
    // Counted whatever the lookup finds.
    AddRecord(counts_, person);
  }
  if (pending_.size() == kBatch) Settle();
  return true;
}

}  // namespace skyl::count
