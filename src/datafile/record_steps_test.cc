/*
 * Checks how repeats are marked and left out, on small batches built by hand. One test settles
 * batches in file order after marking them out of order, one marks batches on a work queue and
 * counts the new records, and one runs a step of its own ahead of OrderedRepeats. Records here
 * vary only in name and first planet entry, so those two decide which are equal.
 */
#include "datafile/record_steps.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "work/work_queue.h"

namespace skyl::datafile {
namespace {

chart::PersonRecord Person(const char* name, int sun) {
  chart::PersonRecord person{};
  chart::SetPersonName(person, name);
  person.Planets[0] = {sun, 1, 2, 0};
  return person;
}

// Lines are numbered from 1, in the order of people.
RecordBatch Batch(const std::vector<chart::PersonRecord>& people) {
  RecordBatch batch;
  batch.File = "a.dat";
  for (const chart::PersonRecord& person : people) {
    batch.Records.push_back(person);
    batch.Lines.push_back(static_cast<long long>(batch.Lines.size()) + 1);
  }
  return batch;
}

// As ints, the flags compare with the expected lists and print as numbers when a check fails.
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
    // Had Mark already looked for repeats, Ben in the second batch would count as new and the one
    // in the first as the repeat.
    repeats.Mark(first);
    ASSERT_EQ(first.Digests.size(), 4u);
    EXPECT_EQ(first.Digests[0], first.Digests[1]);
    EXPECT_NE(first.Digests[0], first.Digests[2]);
    EXPECT_TRUE(first.Repeats.empty());  // told only in file order
    repeats.Settle(first);
    repeats.Settle(second);
    EXPECT_EQ(Of(first.Repeats), (std::vector<int>{0, 1, 0, 0}));
    // Ben repeats a record of the first batch, so the set must outlast a single batch.
    EXPECT_EQ(Of(second.Repeats), (std::vector<int>{1, 0}));
    // Without leave_out nothing fills LeftOut, and it stays empty.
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
    // All batches are in place before the first is submitted: the tasks hold references to them,
    // which a growing vector would invalidate.
    batches.push_back(Batch(people));
  }
  std::vector<std::future<void>> done;
  for (RecordBatch& batch : batches) {
    done.push_back(queue.Submit([&repeats, &batch] { repeats.Mark(batch); }));
  }
  // Every task must be done before the batches are read below.
  for (std::future<void>& d : done) queue.Wait(d);
  // Indexed by sign code, 1 to 7; slot 0 stays unused.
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
  // Of 80 records 7 are distinct, so 73 are repeats, whichever thread came first.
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
  // This step assigns LeftOut afresh, so it has to run before Settle adds its own marks.
  first_out.Mark(batch);
  repeats.Mark(batch);
  repeats.Settle(batch);
  // A is out by the first step though it repeats nothing, and the second B is out as a repeat.
  EXPECT_EQ(Of(batch.LeftOut), (std::vector<int>{1, 0, 1}));
}

}  // namespace
}  // namespace skyl::datafile
