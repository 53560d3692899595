// Throughput of the list store on the one pattern the program uses: appending
// records of 356 bytes (one person record) one after the other, then walking
// the list once with GoFirst/CopyCurrent/GoNext.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "lls/lls.h"

namespace {

// This is a plain number, not a sizeof, so it has to be changed by hand when the person record
// changes size.
constexpr std::int32_t kItemSize = 356;
constexpr std::int64_t kItems = 1'000'000;

using Record = std::array<unsigned char, kItemSize>;

// Inserts the same record a million times, about 356 MB of payload. The caller owns the list and
// must delete it.
skyl::lls::List FilledList(const Record& record) {
  const skyl::lls::List list = skyl::lls::CreateList(kItemSize);
  for (std::int64_t i = 0; i < kItems; ++i) skyl::lls::InsertAfterCurrent(list, record.data());
  return list;
}

void BM_InsertAfterCurrent(benchmark::State& state) {
  Record record{};
  for (auto _ : state) {
    const skyl::lls::List list = FilledList(record);
    // The clock stops while the list is freed, so the result covers creating the list and
    // inserting.
    state.PauseTiming();
    skyl::lls::DeleteList(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * kItems * kItemSize);
}
BENCHMARK(BM_InsertAfterCurrent)->Unit(benchmark::kMillisecond);

void BM_Walk(benchmark::State& state) {
  Record record{};
  // One list serves all iterations, because GoFirst puts the position back at the start before
  // each walk.
  const skyl::lls::List list = FilledList(record);
  Record copy{};
  for (auto _ : state) {
    std::int64_t walked = 0;
    for (int more = skyl::lls::GoFirst(list); more != 0; more = skyl::lls::GoNext(list)) {
      skyl::lls::CopyCurrent(list, copy.data());
      benchmark::DoNotOptimize(copy);
      ++walked;
    }
    // A walk that ends early would look fast, so a wrong item count turns the result into an
    // error.
    if (walked != kItems) state.SkipWithError("walk did not visit every item");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
  state.SetBytesProcessed(state.iterations() * kItems * kItemSize);
  skyl::lls::DeleteList(list);
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

}  // namespace
