#include "count/counts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "datafile/parallel_reader.h"
#include "query/record_steps.h"
#include "testing/test_util.h"
#include "text/line_reader.h"
#include "where/condition.h"

namespace skyl::count {
namespace {

// Anna twice (the second time an exact duplicate), Anna once more with a
// different Moon (not a duplicate), Ben with the Sun in Taurus, and Cleo
// without positions.
constexpr std::string_view kGroup =
    "Name=Anna\nSun=21Ari14 \nMoon= 3Can 0 R\nEnd\n"
    "Name=Ben\nSun= 5Tau 3 R\nPoseido=29Pis59 \nEnd\n"
    "Name=Anna\nSun=21Ari14 \nMoon= 3Can 0 R\nEnd\n"
    "Name=Anna\nSun=21Ari14 \nMoon= 4Can 0 R\nEnd\n"
    "Name=Cleo\nEnd\n";
// Ben as in the group, Anna with another minute, and Dora.
constexpr std::string_view kControl =
    "Name=Ben\nSun= 5Tau 3 R\nPoseido=29Pis59 \nEnd\n"
    "Name=Anna\nSun=21Ari15 \nMoon= 3Can 0 R\nEnd\n"
    "Name=Dora\nSun= 1Ari 0 \nEnd\n";

// Reads text into counter, the records first through filter, if any.
void Feed(GroupCounter& counter, std::string_view text, query::ConditionFilter* filter = nullptr) {
  text::LineCursor lines;
  text::OpenTextLines(lines, text);
  datafile::RecordStep* const filtered[] = {filter, &counter.repeats()};
  const std::span<datafile::RecordStep* const> steps =
      filter == nullptr ? std::span(filtered).subspan(1) : std::span(filtered);
  ASSERT_EQ(datafile::ReadRecords(lines, "x.dat", counter, {steps, nullptr}),
            datafile::ReadStatus::kDone);
}

query::ConditionFilter Filter(std::string_view text) {
  where::Condition condition;
  where::ParseError error;
  EXPECT_TRUE(where::ParseCondition(text, condition, error)) << text;
  return query::ConditionFilter(std::move(condition));
}

TEST(CountsTest, AddRecordCountsKnownPositionsOnly) {
  chart::PersonRecord person{};
  person.Planets[0].SignCode = 1;
  person.Planets[18].SignCode = 12;
  person.Planets[3].SignCode = 13;  // no such sign
  person.Planets[4].SignCode = -1;
  Counts counts{};
  AddRecord(counts, person);
  AddRecord(counts, person);
  EXPECT_EQ(counts.Observed[0][0], 2u);
  EXPECT_EQ(counts.Observed[18][11], 2u);
  EXPECT_EQ(counts.Known[0], 2u);
  EXPECT_EQ(counts.Known[18], 2u);
  std::uint64_t total = 0;
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) total += counts.Observed[p][s];
  }
  EXPECT_EQ(total, 4u);
  EXPECT_EQ(counts.Known[3], 0u);
  EXPECT_EQ(counts.Known[4], 0u);
}

TEST(CountsTest, DuplicatesAreTalliedAndCountedUnlessLeftOut) {
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    GroupCounter counter(unique, nullptr);
    Feed(counter, kGroup);
    const GroupTally& tally = counter.tally();
    EXPECT_EQ(tally.Records, 5u);
    EXPECT_EQ(tally.Selected, 5u);  // no condition: every record
    EXPECT_EQ(tally.Duplicates, 1u);
    EXPECT_EQ(tally.Counted, unique ? 4u : 5u);
    EXPECT_EQ(tally.Overlap, 0u);
    const Counts& counts = counter.counts();
    EXPECT_EQ(counts.Known[0], unique ? 3u : 4u);        // Sun: Anna x2 or x3, Ben
    EXPECT_EQ(counts.Observed[0][0], unique ? 2u : 3u);  // Anna in Aries
    EXPECT_EQ(counts.Observed[0][1], 1u);                // Ben in Taurus
    EXPECT_EQ(counts.Observed[1][3], unique ? 2u : 3u);  // Moon in Cancer
    EXPECT_EQ(counts.Observed[18][11], 1u);              // Poseido in Pisces
  }
}

TEST(CountsTest, OverlapCountsGroupRecordsFoundInTheOther) {
  GroupCounter control(false, nullptr);
  Feed(control, kControl);
  EXPECT_EQ(control.tally().Records, 3u);
  EXPECT_EQ(control.tally().Duplicates, 0u);
  // Only Ben is in both; Anna's minute differs.
  GroupCounter group(false, &control.digests());
  Feed(group, kGroup);
  EXPECT_EQ(group.tally().Overlap, 1u);
  // A duplicate of Ben, counted, is one more record in both groups.
  Feed(group, "Name=Ben\nSun= 5Tau 3 R\nPoseido=29Pis59 \nEnd\n");
  EXPECT_EQ(group.tally().Overlap, 2u);
  GroupCounter unique(true, &control.digests());
  Feed(unique, kGroup);
  Feed(unique, "Name=Ben\nSun= 5Tau 3 R\nPoseido=29Pis59 \nEnd\n");
  EXPECT_EQ(unique.tally().Overlap, 1u);
}

TEST(CountsTest, OnlyTheSelectedRecordsAreCountedTalliedAndLookedUp) {
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    // The three Annas hold; Ben (Taurus) and Cleo (no Sun) do not.
    query::ConditionFilter aries = Filter("Sun in Aries");
    GroupCounter counter(unique, nullptr);
    Feed(counter, kGroup, &aries);
    const GroupTally& tally = counter.tally();
    EXPECT_EQ(tally.Records, 5u);
    EXPECT_EQ(tally.Selected, 3u);
    EXPECT_EQ(tally.Duplicates, 1u);
    EXPECT_EQ(tally.Counted, unique ? 2u : 3u);
    EXPECT_EQ(counter.counts().Known[0], unique ? 2u : 3u);
    EXPECT_EQ(counter.counts().Observed[0][1], 0u);          // Ben is not counted
    EXPECT_EQ(counter.counts().Known[1], unique ? 2u : 3u);  // the Annas' Moons
  }
  // Ben is left out of the control, so no group record is in it.
  query::ConditionFilter aries = Filter("Sun in Aries");
  GroupCounter control(false, nullptr);
  Feed(control, kControl, &aries);
  EXPECT_EQ(control.tally().Selected, 2u);
  GroupCounter group(false, &control.digests());
  Feed(group, kGroup);
  EXPECT_EQ(group.tally().Overlap, 0u);
}

// A record's details as read --full writes them: the Node, the Ascendant
// and the Midheaven, each point's house and its sector, counted beside the
// planets; a record without them, or without one kind, is told.
TEST(CountsTest, DetailsCountTheThreePointsHousesAndSectors) {
  GroupCounter counter(false, nullptr);
  Feed(counter,
       // Node 25 Aries 48 R, Ascendant 1 Libra 0, Midheaven 1 Cancer 7;
       // Sun in house 10, the Node in 7, the Ascendant in 1, the Midheaven
       // in 10; the Sun in sector 31, the Node in 12.
       "Name=A\nSun=21Ari14 \n+points 25:48R 181:00 91:07\n"
       "+houses 10 - - - - - - - - - - - - - - - - - - 7 1 10\n"
       "+sectors 31 - - - - - - - - - - - - - - - - - - 12 - -\nEnd\n"
       "Name=B\nSun=21Ari14 \nEnd\n"
       // Houses alone, and the Node known by its position alone.
       "Name=C\nSun= 2Tau 0 \n+points 359:59 - -\n"
       "+houses 3 - - - - - - - - - - - - - - - - - - - - -\nEnd\n");
  const Counts& counts = counter.counts();
  constexpr int kNode = chart::kNode, kAsc = chart::kAscendant, kMc = chart::kMidheaven;
  EXPECT_EQ(counts.Known[0], 3u);
  EXPECT_EQ(counts.Known[kNode], 2u);
  EXPECT_EQ(counts.Observed[kNode][0], 1u);
  EXPECT_EQ(counts.Observed[kNode][11], 1u);
  EXPECT_EQ(counts.DecanObserved[kNode][2], 1u);   // Aries 3
  EXPECT_EQ(counts.DecanObserved[kNode][35], 1u);  // Pisces 3
  EXPECT_EQ(counts.Known[kAsc], 1u);
  EXPECT_EQ(counts.Observed[kAsc][6], 1u);
  EXPECT_EQ(counts.DecanObserved[kMc][9], 1u);  // Cancer 1
  EXPECT_EQ(counts.HouseKnown[0], 2u);
  EXPECT_EQ(counts.HouseObserved[0][9], 1u);
  EXPECT_EQ(counts.HouseObserved[0][2], 1u);
  EXPECT_EQ(counts.HouseObserved[kNode][6], 1u);
  EXPECT_EQ(counts.HouseObserved[kAsc][0], 1u);
  EXPECT_EQ(counts.HouseObserved[kMc][9], 1u);
  EXPECT_EQ(counts.SectorKnown[0], 1u);
  EXPECT_EQ(counts.SectorObserved[0][30], 1u);
  EXPECT_EQ(counts.SectorObserved[kNode][11], 1u);
  EXPECT_EQ(counts.SectorKnown[kAsc] + counts.SectorKnown[kMc], 0u);
  EXPECT_EQ(counts.WithoutHouses, 1u);   // B
  EXPECT_EQ(counts.WithoutSectors, 2u);  // B and C
  // AddRecord, one record at a time, counts alike.
  Counts by_record{};
  chart::PersonRecord person{};
  person.Planets[0] = {1, 21, 14, 0};
  chart::ChartDetails details{};
  details.Angles[0] = {1, 25, 48, 1};
  details.Angles[1] = {7, 1, 0, 0};
  details.Angles[2] = {4, 1, 7, 0};
  details.House[0] = 10;
  details.House[kNode] = 7;
  details.House[kAsc] = 1;
  details.House[kMc] = 10;
  details.Sector[0] = 31;
  details.Sector[kNode] = 12;
  AddRecord(by_record, person, &details);
  AddRecord(by_record, person);
  person.Planets[0] = {2, 2, 0, 0};
  details = {};
  details.Angles[0] = {12, 29, 59, 0};
  details.House[0] = 3;
  AddRecord(by_record, person, &details);
  EXPECT_EQ(std::memcmp(&by_record, &counts, sizeof(Counts)), 0);
}

// Batches counted on worker threads, the records of each piece of the file
// out of order with the others: the same counts and tallies as one pass.
TEST(CountsTest, DegreesOutOfRangeCountForTheirSignButNoDecan) {
  // Sun: 95, -3 and 20 degrees of Aries; Moon: 29 Taurus and 10 Taurus,
  // and a sign code 13, which is no position.
  GroupCounter counter(false, nullptr);
  Feed(counter,
       "Name=A\nSun=95Ari00 \nMoon=29Tau59 \nEnd\n"
       "Name=B\nSun=-3Ari00 \nMoon=10Tau00 \nEnd\n"
       "Name=C\nSun=20Ari00 \nEnd\n");
  const Counts& counts = counter.counts();
  EXPECT_EQ(counts.Observed[0][0], 3u);
  EXPECT_EQ(counts.Known[0], 3u);
  EXPECT_EQ(counts.DecanObserved[0][2], 1u);  // Aries 3
  EXPECT_EQ(counts.DecanKnown[0], 1u);
  EXPECT_EQ(counts.Observed[1][1], 2u);
  EXPECT_EQ(counts.Known[1], 2u);
  EXPECT_EQ(counts.DecanObserved[1][4], 1u);  // Taurus 2
  EXPECT_EQ(counts.DecanObserved[1][5], 1u);  // Taurus 3
  EXPECT_EQ(counts.DecanKnown[1], 2u);
  std::uint64_t others = 0;
  for (int p = 2; p < chart::PlanetCount; ++p) others += counts.Known[p] + counts.DecanKnown[p];
  EXPECT_EQ(others, 0u);
}

TEST(CountsTest, BatchesOnWorkerThreadsCountAsOnePass) {
  testing::TempDir dir;
  std::mt19937 random(8);
  std::string group_text;
  for (int i = 0; i < 2500; ++i) {
    // A small pool of records, so that many are duplicates.
    group_text += "Name=P" + std::to_string(random() % 200) + "\nSun=0" +
                  std::to_string(random() % 3) + "Ari00 \n" +
                  (random() % 2 ? "Moon=10Leo00 R\n" : "") + (random() % 9 ? "End\n" : "");
    // Now and then a line that runs on over many chunks.
    if (i % 300 == 150) group_text += std::string(700, 'y') + "\n";
  }
  testing::WriteFile(dir / "group.dat", group_text);
  testing::WriteFile(dir / "control.dat", std::string(kControl) + group_text.substr(0, 500));
  work::WorkQueue queue(3);
  for (const bool unique : {false, true}) {
    SCOPED_TRACE(unique);
    GroupCounter control(unique, nullptr);
    Feed(control, std::string(kControl) + group_text.substr(0, 500));
    GroupCounter expected(unique, &control.digests());
    Feed(expected, group_text);
    // The largest chunk holds the whole file: its batch is looked up in
    // more than one run.
    for (const std::size_t chunk :
         {std::size_t{16}, std::size_t{100}, std::size_t{5000}, std::size_t{1} << 20}) {
      SCOPED_TRACE(chunk);
      GroupCounter parallel_control(unique, nullptr);
      GroupCounter parallel(unique, &parallel_control.digests());
      parallel.ExpectBytes(group_text.size(), queue);
      for (auto [file, counter] :
           {std::pair{"control.dat", &parallel_control}, std::pair{"group.dat", &parallel}}) {
        const int fd = ::open((dir / file).c_str(), O_RDONLY);
        int error = 0;
        datafile::RecordStep* const steps[] = {&counter->repeats()};
        work::Tuning tune;
        tune.ChunkBytes = chunk;
        EXPECT_EQ(datafile::ReadRecordsInParallel(fd, file, *counter, {steps, nullptr}, queue, tune,
                                                  error),
                  datafile::ReadStatus::kDone);
        ::close(fd);
      }
      EXPECT_EQ(parallel.tally().Records, expected.tally().Records);
      EXPECT_EQ(parallel.tally().Duplicates, expected.tally().Duplicates);
      EXPECT_EQ(parallel.tally().Counted, expected.tally().Counted);
      EXPECT_EQ(parallel.tally().Overlap, expected.tally().Overlap);
      const Counts got = parallel.counts();
      const Counts want = expected.counts();
      EXPECT_EQ(std::memcmp(&got, &want, sizeof(Counts)), 0);
    }
    EXPECT_GT(expected.tally().Duplicates, 1000u);
    EXPECT_GT(expected.tally().Overlap, 5u);
  }
}

}  // namespace
}  // namespace skyl::count
