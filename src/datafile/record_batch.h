// Record batches: the datafile readers hand out the records of a file as
// batches, each a run of consecutive records with the warnings among them, in
// file order. A consumer of them is a pair, a step that runs on a worker (any
// number of batches at once) and a join that runs on the calling thread, one
// batch at a time in file order; reading in one pass is the same pair with
// every step run on the calling thread. The steps that every record of a read
// goes through whoever consumes it (telling repeats, leaving records out,
// the warnings' printing) are RecordSteps, which the readers apply to each
// batch in one place, on every road.
#ifndef SKYL_DATAFILE_RECORD_BATCH_H_
#define SKYL_DATAFILE_RECORD_BATCH_H_

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "datafile/record_digest.h"

namespace skyl::datafile {

// Size of the line buffer: pieces of at most 199 characters, newline included.
inline constexpr std::size_t kDatafileLineLimit = 200;

// What the reader forgave, in the order in which it meets them.
enum class Warning {
  kNameWithoutEquals,   // a name line that holds no '=' is skipped
  kChartAlreadyActive,  // a name line while a record is open ends that record
  kLongNameCut,         // a name longer than the record holds is cut
  kMisplacedEnd,        // an end line outside a record
  kMissingEndAtEof,     // the input ends inside a record, which is kept
  // A kept record's position whose degree or minute lies outside its sign
  // (chart::InSignRange); the position is kept as it is. Only the data
  // commands tell of it (WarningSink::WarnPosition).
  kPositionOutOfRange,
  // A detail line (datafile/detail_lines.h) of a kept record that does not
  // follow its form; the rest of the record is kept. Only the data commands
  // tell of it (WarningSink::WarnDetail).
  kDamagedDetail,
};

struct BatchWarning {
  Warning What;
  std::uint32_t Before;  // records of the batch that come before it
  // The line read, counted after the batch's LinesBefore; for
  // kMissingEndAtEof, the number of lines read; for kPositionOutOfRange,
  // the position's own line.
  long long Line;
  std::int8_t Planet = -1;  // kPositionOutOfRange: the planet's index
  // kDamagedDetail: the word after the line's mark, as far as it goes.
  char Word[8] = {};
};

struct RecordBatch {
  std::string_view File;  // the datafile as its reader was given it
  // Lines of the file before those that the batch's numbers count from. Set
  // on the calling thread before the join: a step must not use it.
  long long LinesBefore = 0;
  std::vector<chart::PersonRecord> Records;
  std::vector<long long> Lines;  // each record's name line, after LinesBefore
  // Empty when no record of the batch has detail lines, else each record's
  // details (all zero for a record without them).
  std::vector<chart::ChartDetails> Details;
  // With Details, the detail lines of the records as they were read, line
  // feeds included: record i's end at DetailEnds[i], from the end of the one
  // before. select writes them back byte for byte.
  std::string DetailBytes;
  std::vector<std::uint32_t> DetailEnds;
  std::vector<BatchWarning> Warnings;
  // What the steps of the read found, one entry a record, or empty when no
  // step made them: the records' digests, which records repeat an earlier
  // one of the read, and which are left out of the consumer's results.
  std::vector<RecordDigest> Digests;
  std::vector<std::uint8_t> Repeats;
  std::vector<std::uint8_t> LeftOut;

  std::size_t size() const { return Records.size(); }
  bool Kept(std::size_t i) const { return LeftOut.empty() || LeftOut[i] == 0; }
  bool Repeated(std::size_t i) const { return !Repeats.empty() && Repeats[i] != 0; }
  long long LineOf(std::size_t i) const { return LinesBefore + Lines[i]; }
  // Record i's details, or nullptr when it has none.
  const chart::ChartDetails* DetailsOf(std::size_t i) const {
    return Details.empty() ? nullptr : &Details[i];
  }
  // Record i's detail lines as read; empty when it has none.
  std::string_view DetailLinesOf(std::size_t i) const {
    if (DetailEnds.empty()) return {};
    const std::uint32_t start = i == 0 ? 0 : DetailEnds[i - 1];
    return std::string_view(DetailBytes).substr(start, DetailEnds[i] - start);
  }
  // Empty again, with the room of its vectors kept.
  void Clear() {
    LinesBefore = 0;
    Records.clear();
    Lines.clear();
    Details.clear();
    DetailBytes.clear();
    DetailEnds.clear();
    Warnings.clear();
    Digests.clear();
    Repeats.clear();
    LeftOut.clear();
  }
};

// A consumer of batches. Step(batch, result) runs on a worker, beside other
// batches' steps: it may read the consumer and the batch and fill result,
// nothing else of the consumer (it is const), and it may throw
// std::bad_alloc. Join(batch, result) runs on the calling thread, in file
// order, with the result of the same batch's step: it returns the number of
// the batch's records that it took, all of them or, to stop reading (it
// could not keep the next), fewer. Join may take the batch's Records and
// Lines (swapping in vectors of its own). A result is reused for later
// batches with what it held: Step sets what it uses.
//
// A consumer whose join reads only the results of its steps declares
// static constexpr bool kJoinReadsRecords = false: its batches may then come
// to the join without their records (the warnings and LinesBefore stay),
// the records stepped on a worker in memory of the worker's own, which
// stays in its caches; its Join returns the number of records that the step
// took.
template <class C>
constexpr bool JoinReadsRecords() {
  if constexpr (requires { C::kJoinReadsRecords; }) {
    return C::kJoinReadsRecords;
  } else {
    return true;
  }
}

template <class C>
concept BatchConsumer = std::default_initializable<typename C::Result> &&
    requires(const C& worker_side, C& join_side, const RecordBatch& batch, RecordBatch& owned,
             typename C::Result& result) {
  { worker_side.Step(batch, result) } -> std::same_as<void>;
  { join_side.Join(owned, result) } -> std::same_as<std::size_t>;
};

// A step that every record of a read goes through before the consumer sees
// it: Mark on a worker, beside other batches' Mark, then Settle on the
// calling thread in file order, before the join. A step may fill the
// batch's Digests, Repeats and LeftOut (adding to what earlier steps left
// out, never taking it back); what Settle finds only the join sees, and for
// a consumer whose join reads no records (above) Settle sees none, so that
// such a consumer's steps do their work in Mark.
class RecordStep {
 public:
  virtual ~RecordStep() = default;
  virtual void Mark(RecordBatch& batch) const = 0;
  virtual void Settle(RecordBatch& batch) = 0;
};

// Where the warnings of a read go, in file order, on the calling thread:
// after the join of their batch, those before the first record that the join
// did not take.
class WarningSink {
 public:
  virtual ~WarningSink() = default;
  // line as BatchWarning's, counted from the file's start.
  virtual void Warn(Warning warning, long long line) = 0;
  // A kPositionOutOfRange of planet at line. Dropped unless a sink takes
  // it: write's console keeps the messages it always had.
  virtual void WarnPosition(int /*planet*/, long long /*line*/) {}
  // A kDamagedDetail of the line whose word is word, at line; dropped unless
  // a sink takes it, as above.
  virtual void WarnDetail(std::string_view /*word*/, long long /*line*/) {}
};

// The steps of one read, applied in this order, and its warnings' sink.
struct ReadSteps {
  std::span<RecordStep* const> Steps;
  WarningSink* Warnings = nullptr;  // nullptr: the warnings are dropped
};

// A consumer, its steps and its results, as the readers drive them: each
// batch under way has a slot of its own, which keeps its step's result.
class BatchRun {
 public:
  explicit BatchRun(const ReadSteps& steps) : steps_(steps) {}
  virtual ~BatchRun() = default;
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  // On the calling thread, before the read's first step: slots [0, slots)
  // for its batches. Throws std::bad_alloc.
  virtual void Open(std::size_t slots) = 0;
  // On a worker: the read's steps, then the consumer's.
  void Step(std::size_t slot, RecordBatch& batch) const;
  // Whether the join may be given a batch without its records (see
  // JoinReadsRecords).
  virtual bool JoinReadsRecords() const = 0;
  // On the calling thread, in file order: the steps' Settle, the consumer's
  // join, then the warnings. Returns false when the join stopped reading.
  bool Join(std::size_t slot, RecordBatch& batch);
  // Step and Join at once, on the calling thread.
  bool StepAndJoin(std::size_t slot, RecordBatch& batch) {
    Step(slot, batch);
    return Join(slot, batch);
  }

 protected:
  virtual void StepConsumer(std::size_t slot, const RecordBatch& batch) const = 0;
  virtual std::size_t JoinConsumer(std::size_t slot, RecordBatch& batch) = 0;

 private:
  ReadSteps steps_;
};

template <BatchConsumer C>
class ConsumerRun final : public BatchRun {
 public:
  ConsumerRun(C& consumer, const ReadSteps& steps) : BatchRun(steps), consumer_(consumer) {}

  void Open(std::size_t slots) override {
    while (results_.size() < slots) results_.push_back(std::make_unique<typename C::Result>());
  }
  bool JoinReadsRecords() const override { return datafile::JoinReadsRecords<C>(); }

 private:
  void StepConsumer(std::size_t slot, const RecordBatch& batch) const override {
    std::as_const(consumer_).Step(batch, *results_[slot]);
  }
  std::size_t JoinConsumer(std::size_t slot, RecordBatch& batch) override {
    return consumer_.Join(batch, *results_[slot]);
  }

  C& consumer_;
  // Made before the read's first step, on the calling thread.
  std::vector<std::unique_ptr<typename C::Result>> results_;
};

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_RECORD_BATCH_H_
