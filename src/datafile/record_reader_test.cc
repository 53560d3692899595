/*
 * Runs small datafile texts through RecordText and compares what comes out as plain text: Events
 * interleaves records and warnings with file and line, while Warned holds the warnings alone. The
 * texts are damaged on purpose, since the order of warnings and records is the main thing checked.
 * Several tests repeat one text with batch sizes 1, 2 and 1024, because where a batch is cut must
 * not show in the result.
 */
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
  // The 0 refuses no record, and true adds the entries to the text as sign, degree, minute and R
  // flag: "Moon= 5Tau 3 R" becomes 2,5,3,1.
  const Recording got = RecordText("Name=A\nSun=21Ari14 \nMoon= 5Tau 3 R\nEnd\n", "e.dat", 0, true);
  std::string expected = "record e.dat:1 A 1,21,14,0 2,5,3,1";
  // Sun and Moon are planets 0 and 1; those from 2 on have no line and keep their zeros.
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
    // Counts records from 1, so 2 refuses Ben and 3 refuses Cleo. The refused record is missing
    // from the expected events.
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

TEST(RecordReaderTest, PositionsOutOfRangeAtEveryEdgeAreToldOnTheirOwnLines) {
  // Degrees -9, 0, 29, 30, 99 and minutes -1, 0, 59, 60; only 0 to 29 and
  // 0 to 59 lie within a sign. The positions are kept as they are.
  constexpr std::string_view kEdges =
      "Name=Edge\n"
      "Sun=-9Ari 0 \n"
      "Moon= 0Tau 0 \n"
      "Mercury=29Gem59 \n"
      "Venus=30Can 0 \n"
      "Mars=99Leo 0 R\n"
      "Jupiter= 0Vir-1 \n"
      "Saturn= 0Lib60 \n"
      "Uranus=29Sco 0 \n"
      "End\n";
  for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{1024}}) {
    SCOPED_TRACE(batch);
    work::Tuning tune;
    tune.CountBatch = batch;
    const Recording got = RecordText(kEdges, "e.dat", 0, true, tune);
    EXPECT_EQ(got.Status, ReadStatus::kDone);
    std::string record =
        "record e.dat:1 Edge 1,-9,0,0 2,0,0,0 3,29,59,0 4,30,0,0 5,99,0,1 6,0,-1,0 "
        "7,0,60,0 8,29,0,0";
    // The eight lines from Sun to Uranus fill entries 0 to 7.
    for (int p = 8; p < chart::PlanetCount; ++p) record += " 0,0,0,0";
    // The warnings wait for the End line and then come out ahead of the record, each with the line
    // of its own planet. Moon, Mercury and Uranus sit on the inner edges, such as 29 and 59, and
    // give none.
    EXPECT_EQ(got.Events,
              "warn e.dat:2 Sun position out of range\n"
              "warn e.dat:5 Venus position out of range\n"
              "warn e.dat:6 Mars position out of range\n"
              "warn e.dat:7 Jupiter position out of range\n"
              "warn e.dat:8 Saturn position out of range\n" +
                  record + "\n");
    EXPECT_EQ(got.Warned,
              "warn 2 Sun position out of range\n"
              "warn 5 Venus position out of range\n"
              "warn 6 Mars position out of range\n"
              "warn 7 Jupiter position out of range\n"
              "warn 8 Saturn position out of range\n");
  }
}

TEST(RecordReaderTest, PositionWarningsKeepFileOrderAndTellOnlyWhatTheRecordKeeps) {
  // Outside a record a position goes nowhere; a later line of the planet
  // mends an earlier one or moves its warning; the warnings of a record's
  // positions come before any later warning, in line order.
  constexpr std::string_view kText =
      "Sun=99Ari 0 \n"             // 1: outside a record
      "Name=A\n"                   // 2
      "Mars=40Leo 0 \n"            // 3: mended on line 5
      "Moon=35Tau 0 \n"            // 4
      "Mars=10Leo 0 \n"            // 5
      "Name without equals\n"      // 6
      "Sun= 5Ari70 \n"             // 7: replaced on line 8
      "Sun= 6Ari75 \n"             // 8
      "Name=B\n"                   // 9: A still open
      "Venus=31Vir 0 \n"           // 10: told when B ends
      "End\nPluto=30Pis 0 \n"      // 11 and 12: after the record
      "Name=C\nSaturn=-1Can 5\n";  // 13 and 14: C open at the end
  const std::string expected_events =
      "warn x.dat:4 Moon position out of range\n"
      "warn x.dat:6 name line without '=' skipped\n"
      "warn x.dat:8 Sun position out of range\n"
      "warn x.dat:9 missing end marker; chart already active\n"
      "record x.dat:2 A\n"
      "warn x.dat:10 Venus position out of range\n"
      "record x.dat:9 B\n"
      "warn x.dat:14 Saturn position out of range\n"
      "warn x.dat:14 missing END marker detected at EOF\n"
      "record x.dat:13 C\n";
  // The same seven warnings in the same order, without file names or records.
  const std::string expected_warned =
      "warn 4 Moon position out of range\n"
      "warn 6 name line without '=' skipped\n"
      "warn 8 Sun position out of range\n"
      "warn 9 missing end marker; chart already active\n"
      "warn 10 Venus position out of range\n"
      "warn 14 Saturn position out of range\n"
      "warn 14 missing END marker detected at EOF\n";
  for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{1024}}) {
    SCOPED_TRACE(batch);
    work::Tuning tune;
    tune.CountBatch = batch;
    const Recording got = RecordText(kText, "x.dat", 0, false, tune);
    EXPECT_EQ(got.Status, ReadStatus::kDone);
    EXPECT_EQ(got.Events, expected_events);
    EXPECT_EQ(got.Warned, expected_warned);
    // Refusing B: the warnings up to B are told, those of C are not.
    const Recording refused = RecordText(kText, "x.dat", 2, false, tune);
    EXPECT_EQ(refused.Status, ReadStatus::kStopped);
    EXPECT_EQ(refused.Events,
              expected_events.substr(0, expected_events.find("record x.dat:9 B\n")));
    // The first "warn 14" is Saturn's, the earliest warning that belongs to C.
    EXPECT_EQ(refused.Warned, expected_warned.substr(0, expected_warned.find("warn 14")));
  }
}

}  // namespace
}  // namespace skyl::datafile
