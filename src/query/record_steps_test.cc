#include "query/record_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "datafile/record_test_util.h"
#include "testing/test_util.h"
#include "where/condition.h"
#include "work/work_queue.h"

namespace skyl::query {
namespace {

using datafile::ChunksOf;
using datafile::ReadRecords;
using datafile::ReadRecordsInParallel;
using datafile::ReadStatus;
using datafile::RecordBatch;
using datafile::RecordDigest;
using datafile::RecordStep;

chart::PersonRecord Person(const char* name, int sun) {
  chart::PersonRecord person{};
  chart::SetPersonName(person, name);
  person.Planets[0] = {sun, 1, 2, 0};
  return person;
}

RecordBatch Batch(const std::vector<chart::PersonRecord>& people) {
  RecordBatch batch;
  batch.File = "a.dat";
  for (const chart::PersonRecord& person : people) {
    batch.Records.push_back(person);
    batch.Lines.push_back(static_cast<long long>(batch.Lines.size()) + 1);
  }
  return batch;
}

std::vector<int> Of(const std::vector<std::uint8_t>& flags) {
  return std::vector<int>(flags.begin(), flags.end());
}

TEST(RecordStepsTest, OrderedRepeatsMarkTheLaterOfEqualRecordsInFileOrder) {
  // Anna twice, Anna with another Sun, Ben; then a second batch with Ben
  // again and Cleo.
  for (const bool leave_out : {false, true}) {
    SCOPED_TRACE(leave_out);
    OrderedRepeats repeats(leave_out);
    RecordBatch first =
        Batch({Person("Anna", 1), Person("Anna", 1), Person("Anna", 2), Person("Ben", 3)});
    RecordBatch second = Batch({Person("Ben", 3), Person("Cleo", 3)});
    // Marked in any order, settled in file order.
    repeats.Mark(second);
    repeats.Mark(first);
    ASSERT_EQ(first.Digests.size(), 4u);
    EXPECT_EQ(first.Digests[0], first.Digests[1]);
    EXPECT_NE(first.Digests[0], first.Digests[2]);
    EXPECT_TRUE(first.Repeats.empty());  // told only in file order
    repeats.Settle(first);
    repeats.Settle(second);
    EXPECT_EQ(Of(first.Repeats), (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(Of(second.Repeats), (std::vector<int>{1, 0}));
    EXPECT_EQ(Of(first.LeftOut), leave_out ? (std::vector<int>{0, 1, 0, 0}) : std::vector<int>{});
    EXPECT_EQ(first.Kept(1), !leave_out);
    EXPECT_TRUE(second.Repeated(0));
  }
}

TEST(RecordStepsTest, SharedRepeatsTellExactlyOneOfEqualRecordsNewOnAnyThread) {
  work::WorkQueue queue(3);
  SharedRepeats repeats(/*leave_out=*/true, /*lookup=*/3);
  std::vector<RecordBatch> batches;
  for (int b = 0; b < 8; ++b) {
    std::vector<chart::PersonRecord> people;
    // Ten records a batch from a pool of seven: repeats within and across
    // batches, looked up three at a time.
    for (int i = 0; i < 10; ++i) people.push_back(Person("P", 1 + (b * 10 + i) % 7));
    batches.push_back(Batch(people));
  }
  std::vector<std::future<void>> done;
  for (RecordBatch& batch : batches) {
    done.push_back(queue.Submit([&repeats, &batch] { repeats.Mark(batch); }));
  }
  for (std::future<void>& d : done) queue.Wait(d);
  int fresh[8] = {};
  int total_fresh = 0;
  for (const RecordBatch& batch : batches) {
    ASSERT_EQ(batch.Repeats.size(), 10u);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      EXPECT_EQ(batch.LeftOut[i], batch.Repeats[i]);
      if (batch.Repeats[i] == 0) {
        ++fresh[batch.Records[i].Planets[0].SignCode];
        ++total_fresh;
      }
    }
  }
  EXPECT_EQ(total_fresh, 7);
  for (int sign = 1; sign <= 7; ++sign) EXPECT_EQ(fresh[sign], 1) << sign;
  for (const RecordBatch& batch : batches) {
    for (const RecordDigest& digest : batch.Digests) {
      EXPECT_TRUE(repeats.digests().Contains(digest));
    }
  }
}

TEST(RecordStepsTest, WhatAnEarlierStepLeftOutStaysOut) {
  class LeaveOutFirst final : public RecordStep {
   public:
    void Mark(RecordBatch& batch) const override {
      batch.LeftOut.assign(batch.size(), 0);
      batch.LeftOut[0] = 1;
    }
    void Settle(RecordBatch&) override {}
  };
  LeaveOutFirst first_out;
  OrderedRepeats repeats(true);
  RecordBatch batch = Batch({Person("A", 1), Person("B", 1), Person("B", 1)});
  first_out.Mark(batch);
  repeats.Mark(batch);
  repeats.Settle(batch);
  EXPECT_EQ(Of(batch.LeftOut), (std::vector<int>{1, 0, 1}));
}

where::Condition Parsed(std::string_view text) {
  where::Condition condition;
  where::ParseError error;
  EXPECT_TRUE(where::ParseCondition(text, condition, error)) << text << ": " << error.Reason;
  return condition;
}

TEST(RecordStepsTest, ConditionFilterLeavesOutTheRecordsThatDoNotHold) {
  const ConditionFilter fire(Parsed("Sun in fire"));
  // Aries, Taurus, Leo, no Sun, Sagittarius.
  RecordBatch batch =
      Batch({Person("A", 1), Person("B", 2), Person("C", 5), Person("D", 0), Person("E", 9)});
  fire.Mark(batch);
  EXPECT_EQ(Of(batch.LeftOut), (std::vector<int>{0, 1, 0, 1, 0}));
  // What an earlier step left out stays out, and a later filter only adds.
  batch.LeftOut[0] = 1;
  ConditionFilter(Parsed("not Sun in Leo")).Mark(batch);
  EXPECT_EQ(Of(batch.LeftOut), (std::vector<int>{1, 1, 1, 1, 0}));
  // The empty condition holds for every record.
  RecordBatch all = Batch({Person("A", 1), Person("D", 0)});
  ConditionFilter(where::Condition{}).Mark(all);
  EXPECT_EQ(Of(all.LeftOut), (std::vector<int>{0, 0}));
}

TEST(RecordStepsTest, RepeatsAreToldAmongTheRecordsThatAnEarlierStepKept) {
  // Bea (Taurus) is left out: her second record repeats nothing kept, and
  // neither is a repeat; Anna's second is.
  const ConditionFilter fire(Parsed("Sun in fire"));
  const std::vector<chart::PersonRecord> people = {Person("Bea", 2), Person("Anna", 1),
                                                   Person("Bea", 2), Person("Anna", 1)};
  OrderedRepeats ordered(/*leave_out=*/true);
  RecordBatch one = Batch(people);
  fire.Mark(one);
  ordered.Mark(one);
  ordered.Settle(one);
  EXPECT_EQ(Of(one.Repeats), (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(Of(one.LeftOut), (std::vector<int>{1, 0, 1, 1}));
  for (const std::size_t lookup : {std::size_t{1}, std::size_t{3}}) {
    SharedRepeats shared(/*leave_out=*/false, lookup);
    RecordBatch two = Batch(people);
    fire.Mark(two);
    shared.Mark(two);
    EXPECT_EQ(Of(two.Repeats), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(Of(two.LeftOut), (std::vector<int>{1, 0, 1, 0}));
    // The set holds the kept records only: a control read so filters its
    // overlap too.
    EXPECT_FALSE(shared.digests().Contains(two.Digests[0]));
    EXPECT_TRUE(shared.digests().Contains(two.Digests[1]));
  }
}

// The names of the records that a read kept, in the order joined.
struct KeptNames {
  struct Result {};
  void Step(const RecordBatch&, Result&) const {}
  std::size_t Join(RecordBatch& batch, Result&) {
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (batch.Kept(i)) names += std::string(batch.Records[i].PersonName) + " ";
    }
    return batch.size();
  }
  std::string names;
};

// The same counted on the workers, for a join that reads no records.
struct KeptOnWorkers {
  struct Result {
    std::size_t Records = 0;
    std::size_t Kept = 0;
  };
  static constexpr bool kJoinReadsRecords = false;
  void Step(const RecordBatch& batch, Result& result) const {
    result = {batch.size(), 0};
    for (std::size_t i = 0; i < batch.size(); ++i) result.Kept += batch.Kept(i) ? 1 : 0;
  }
  std::size_t Join(RecordBatch&, Result& result) {
    kept += result.Kept;
    return result.Records;
  }
  std::size_t kept = 0;
};

TEST(RecordStepsTest, ConditionFilterKeepsTheSameRecordsOnOneAndOnManyThreads) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  // P0 has the Sun in Aries, P1 in Taurus, ... cycling through the signs:
  // those in fire are the numbers 0, 4 and 8 modulo 12, the repeats of
  // earlier ones from P1200 on.
  static constexpr const char* kAbbrevs[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                             "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
  std::string text;
  std::string expected;
  std::size_t fire = 0;
  for (int i = 0; i < 2400; ++i) {
    const int name = i % 1200;
    text += "\nName=P" + std::to_string(name) + "\nSun=01" + kAbbrevs[name % 12] + "02 \nEnd\n\n";
    if (const int sign = name % 12; sign == 0 || sign == 4 || sign == 8) {
      ++fire;
      if (i < 1200) expected += "P" + std::to_string(name) + " ";
    }
  }
  ASSERT_EQ(fire, 600u);
  testing::WriteFile(path, text);
  work::WorkQueue workers(3);
  work::WorkQueue none(0);
  // In one pass over the text, then from the file with no workers and with
  // three, in chunks of several sizes.
  const auto read = [&](auto& consumer, std::span<RecordStep* const> steps, int road,
                        std::size_t chunk) {
    // Batches of a few records and of many.
    work::Tuning tune = ChunksOf(chunk);
    tune.CountBatch = chunk / 32;
    if (road == 0) {
      text::LineCursor lines;
      text::OpenTextLines(lines, text);
      return ReadRecords(lines, path, consumer, {steps, nullptr}, tune);
    }
    int error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ReadStatus status = ReadRecordsInParallel(fd, path, consumer, {steps, nullptr},
                                                    road == 1 ? none : workers, tune, error);
    ::close(fd);
    return status;
  };
  for (const int road : {0, 1, 2}) {
    for (const std::size_t chunk : {std::size_t{64}, std::size_t{4096}, std::size_t{1} << 20}) {
      SCOPED_TRACE("road " + std::to_string(road) + ", chunks of " + std::to_string(chunk));
      ConditionFilter filter(Parsed("Sun in fire"));
      OrderedRepeats repeats(/*leave_out=*/true);
      RecordStep* const steps[] = {&filter, &repeats};
      KeptNames names;
      EXPECT_EQ(read(names, steps, road, chunk), ReadStatus::kDone);
      EXPECT_EQ(names.names, expected);

      RecordStep* const filter_only[] = {&filter};
      KeptOnWorkers counted;
      EXPECT_EQ(read(counted, filter_only, road, chunk), ReadStatus::kDone);
      EXPECT_EQ(counted.kept, fire);
    }
  }
}

}  // namespace
}  // namespace skyl::query
