// Benchmarks of the datafile reader's hot path: classifying lines and loading
// a whole in-memory datafile into a list.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chart/person.h"
#include "datafile/datafile_reader.h"
#include "datafile/datafile_writer.h"
#include "datafile/line_kind.h"
#include "datafile/record_reader.h"
#include "report/report_writer.h"
#include "work/work_queue.h"

namespace {

using skyl::chart::PersonRecord;

// The fixed seed gives the same text on every run, so timings taken at different times measure the
// same input. The records go through the real datafile writer, which appends each one to text.
std::string MakeDatafile(int people) {
  std::mt19937 random(42);
  std::string text;
  for (int i = 0; i < people; ++i) {
    PersonRecord person;
    // Zeroing the whole record first leaves no indeterminate bytes behind the short name.
    std::memset(&person, 0, sizeof person);
    std::snprintf(person.PersonName, sizeof person.PersonName, "Person Number %d", i);
    for (auto& e : person.Planets) {
      // Sign codes run from 1 to 12, degrees from 0 to 29 and minutes from 0 to 59; about one
      // position in five is retrograde. A braced list is evaluated from left to right, so the four
      // draws keep a fixed order.
      e = {static_cast<std::int32_t>(random() % 12 + 1), static_cast<std::int32_t>(random() % 30),
           static_cast<std::int32_t>(random() % 60), random() % 5 == 0 ? 1 : 0};
    }
    skyl::datafile::FormatPersonRecord(person, text);
  }
  return text;
}

// The text is built at the first call and then shared by the benchmarks. It lives until the
// program exits, so string views into it stay valid.
const std::string& Datafile() {
  static const std::string text = MakeDatafile(20000);
  return text;
}

void BM_ClassifyLine(benchmark::State& state) {
  std::vector<std::string_view> lines;
  std::string_view rest = Datafile();
  // The split relies on the text ending in a line feed. Without one, find gives npos, end + 1
  // wraps to 0 and rest would stop shrinking.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  for (auto _ : state) {
    for (std::string_view line : lines) {
      benchmark::DoNotOptimize(skyl::datafile::ClassifyLine(line));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_ClassifyLine);

void BM_ReadLinePiece(benchmark::State& state) {
  std::int64_t lines = 0;
  for (auto _ : state) {
    skyl::text::LineCursor reader;
    // Reading uses up the cursor, so each pass over the text opens a new one.
    skyl::text::OpenTextLines(reader, Datafile());
    std::string_view piece;
    while (skyl::text::ReadLinePiece(reader, skyl::datafile::kDatafileLineLimit, piece)) {
      benchmark::DoNotOptimize(piece);
      ++lines;
    }
  }
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReadLinePiece);

void BM_LoadDatafile(benchmark::State& state) {
  std::int64_t people = 0;
  for (auto _ : state) {
    const skyl::lls::List list = skyl::lls::CreateList(sizeof(PersonRecord));
    skyl::text::LineCursor reader;
    skyl::text::OpenTextLines(reader, Datafile());
    std::int32_t count = 0;
    skyl::datafile::LoadDatafileLines(reader, list, count, nullptr);
    people += count;
    // Freeing the list is kept out of the measured time; creating and filling it are part of it.
    state.PauseTiming();
    skyl::lls::DeleteList(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(people);
}
BENCHMARK(BM_LoadDatafile);

void BM_FormatReport(benchmark::State& state) {
  const skyl::lls::List list = skyl::lls::CreateList(sizeof(PersonRecord));
  skyl::text::LineCursor reader;
  skyl::text::OpenTextLines(reader, Datafile());
  std::int32_t count = 0;
  skyl::datafile::LoadDatafileLines(reader, list, count, nullptr);
  // The list is loaded and the queue set up before the timed loop, so the loop measures formatting
  // alone, including the growth of a fresh output string.
  skyl::work::WorkQueue queue(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string out;
    skyl::report::FormatReport(list, out, queue);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
  skyl::lls::DeleteList(list);
}
// Workers besides the calling thread.
BENCHMARK(BM_FormatReport)->Arg(0)->Arg(3)->Arg(7);

}  // namespace
