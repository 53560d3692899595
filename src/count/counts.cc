#include "count/counts.h"

#include <algorithm>
#include <cassert>
#include <cstring>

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
  std::memset(result.Decans, 0, sizeof result.Decans);
  std::memset(result.SignsOnly, 0, sizeof result.SignsOnly);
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
    // One increment a position, where AddRecord makes four: this loop runs
    // for every planet of every record.
    const chart::PersonRecord& person = batch.Records[i];
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const chart::PlanetEntry& entry = person.Planets[p];
      if (!chart::HasPosition(entry)) continue;
      const auto degree = static_cast<std::uint32_t>(entry.Degree);
      if (degree > 29) {
        ++result.SignsOnly[p][entry.SignCode - 1];
      } else {
        ++result.Decans[p][(entry.SignCode - 1) * 3 + degree / 10];
      }
    }
  }
}

std::size_t GroupCounter::Join(datafile::RecordBatch&, Result& result) {
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      const std::uint64_t* const decans = &result.Decans[p][s * 3];
      const std::uint64_t in_decans = decans[0] + decans[1] + decans[2];
      const std::uint64_t in_sign = in_decans + result.SignsOnly[p][s];
      counts_.Observed[p][s] += in_sign;
      counts_.Known[p] += in_sign;
      for (int d = 0; d < 3; ++d) counts_.DecanObserved[p][s * 3 + d] += decans[d];
      counts_.DecanKnown[p] += in_decans;
    }
  }
  tally_.Records += result.Tally.Records;
  tally_.Selected += result.Tally.Selected;
  tally_.Duplicates += result.Tally.Duplicates;
  tally_.Overlap += result.Tally.Overlap;
  tally_.Counted += result.Tally.Counted;
  return static_cast<std::size_t>(result.Tally.Records);
}

}  // namespace skyl::count
