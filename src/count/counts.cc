#include "count/counts.h"

#include <algorithm>
#include <cassert>

namespace skyl::count {

void AddRecord(Counts& counts, const chart::PersonRecord& person) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::int32_t sign = person.Planets[p].SignCode;
    if (!chart::HasPosition(person.Planets[p])) continue;
    ++counts.Observed[p][sign - 1];
    ++counts.Known[p];
    // Unsigned: a negative degree is out of range too, in one comparison.
    const auto degree = static_cast<std::uint32_t>(person.Planets[p].Degree);
    if (degree > 29) continue;
    ++counts.DecanObserved[p][(sign - 1) * 3 + degree / 10];
    ++counts.DecanKnown[p];
  }
}

GroupCounter::GroupCounter(bool leave_out_duplicates, const datafile::SharedDigestSet* other,
                           const work::Tuning& tune)
    : other_(other), repeats_(leave_out_duplicates, tune.CountBatch) {}

void GroupCounter::ExpectBytes(std::uint64_t bytes, work::WorkQueue& queue) {
  // A record as the writer makes it takes some 300 bytes. Files of damaged
  // or foreign lines hold fewer, so room for no more than 1.25 million
  // digests (some 13 MiB) is made in advance: beyond that, the tables grow as
  // they fill.
  constexpr std::uint64_t kBytesPerRecord = 300;
  constexpr std::uint64_t kMostRecords = 1'250'000;
  repeats_.digests().Reserve(
      static_cast<std::size_t>(std::min(bytes / kBytesPerRecord, kMostRecords)), queue);
}

void GroupCounter::Step(const datafile::RecordBatch& batch, Result& result) const {
  result.Counted = Counts{};
  result.Tally = GroupTally{};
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
    AddRecord(result.Counted, batch.Records[i]);
  }
}

std::size_t GroupCounter::Join(datafile::RecordBatch&, Result& result) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      counts_.Observed[p][s] += result.Counted.Observed[p][s];
    }
    counts_.Known[p] += result.Counted.Known[p];
    for (int d = 0; d < chart::MostLevels; ++d) {
      counts_.DecanObserved[p][d] += result.Counted.DecanObserved[p][d];
    }
    counts_.DecanKnown[p] += result.Counted.DecanKnown[p];
  }
  tally_.Records += result.Tally.Records;
  tally_.Selected += result.Tally.Selected;
  tally_.Duplicates += result.Tally.Duplicates;
  tally_.Overlap += result.Tally.Overlap;
  tally_.Counted += result.Tally.Counted;
  return static_cast<std::size_t>(result.Tally.Records);
}

}  // namespace skyl::count
