#include "datafile/record_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/record_test_util.h"
#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

constexpr std::string_view kDamaged =
    "\n"
    "Name=Anna\n"
    "Sun=21Ari14 \n"
    "\n"
    "Name=Ben\n"
    "Sun= 5Tau 3 R\n"
    "End\n"
    "End\n"
    "Name without equals\n"
    "Name=Cleo\n";

TEST(RecordReaderTest, HandsOverRecordsWithTheirNameLinesAndWarningsInOrder) {
  const Recording got = RecordText(kDamaged, "a.dat");
  EXPECT_EQ(got.Status, ReadStatus::kDone);
  EXPECT_EQ(got.Events,
            "warn a.dat:5 missing end marker; chart already active\n"
            "record a.dat:2 Anna\n"
            "record a.dat:5 Ben\n"
            "warn a.dat:8 misplaced END marker detected\n"
            "warn a.dat:9 name line without '=' skipped\n"
            "warn a.dat:10 missing END marker detected at EOF\n"
            "record a.dat:10 Cleo\n");
  EXPECT_EQ(got.Warned,
            "warn 5 missing end marker; chart already active\n"
            "warn 8 misplaced END marker detected\n"
            "warn 9 name line without '=' skipped\n"
            "warn 10 missing END marker detected at EOF\n");
}

TEST(RecordReaderTest, TheEntriesOfEachRecord) {
  const Recording got = RecordText("Name=A\nSun=21Ari14 \nMoon= 5Tau 3 R\nEnd\n", "e.dat", 0, true);
  std::string expected = "record e.dat:1 A 1,21,14,0 2,5,3,1";
  for (int p = 2; p < chart::PlanetCount; ++p) expected += " 0,0,0,0";
  EXPECT_EQ(got.Events, expected + "\n");
}

TEST(RecordReaderTest, LongNameIsCutAfterTheEarlierRecordIsHandedOver) {
  const std::string text = "Name=A\nName=" + std::string(60, 'x') + "\nEnd\n";
  const Recording got = RecordText(text, "b.dat");
  EXPECT_EQ(got.Status, ReadStatus::kDone);
  const std::string cut(51, 'x');
  EXPECT_EQ(got.Events,
            "warn b.dat:2 missing end marker; chart already active\n"
            "record b.dat:1 A\n"
            "warn b.dat:2 long name cut\n"
            "record b.dat:2 " +
                cut + "\n");
}

TEST(RecordReaderTest, StopsWhereTheConsumerRefuses) {
  // Refused in the middle of the input (Ben) and at its end (Cleo), in
  // batches of any size: the warnings before the refused record are given,
  // none after it.
  const struct {
    int refuse_at;
    std::string events;
    std::string warned;
  } cases[] = {
      {2,
       "warn a.dat:5 missing end marker; chart already active\n"
       "record a.dat:2 Anna\n",
       "warn 5 missing end marker; chart already active\n"},
      {3,
       "warn a.dat:5 missing end marker; chart already active\n"
       "record a.dat:2 Anna\n"
       "record a.dat:5 Ben\n"
       "warn a.dat:8 misplaced END marker detected\n"
       "warn a.dat:9 name line without '=' skipped\n"
       "warn a.dat:10 missing END marker detected at EOF\n",
       "warn 5 missing end marker; chart already active\n"
       "warn 8 misplaced END marker detected\n"
       "warn 9 name line without '=' skipped\n"
       "warn 10 missing END marker detected at EOF\n"},
  };
  for (const auto& c : cases) {
    for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{1024}}) {
      SCOPED_TRACE(std::to_string(c.refuse_at) + " " + std::to_string(batch));
      work::Tuning tune;
      tune.CountBatch = batch;
      const Recording got = RecordText(kDamaged, "a.dat", c.refuse_at, false, tune);
      EXPECT_EQ(got.Status, ReadStatus::kStopped);
      EXPECT_EQ(got.Events, c.events);
      EXPECT_EQ(got.Warned, c.warned);
    }
  }
}

}  // namespace
}  // namespace skyl::datafile
