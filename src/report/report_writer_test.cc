#include "report/report_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "chart/person_test_util.h"
#include "datafile/datafile_reader.h"
#include "files/file_output.h"
#include "testing/failing_allocations.h"
#include "testing/record_models.h"
#include "testing/test_util.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::report {
namespace {

using chart::Person;
using chart::PersonRecord;
using chart::PlanetEntry;

// How the work is cut up: people per chunk, chunks per piece, planets at once.
work::Tuning Cut(std::size_t people, std::size_t chunks, std::size_t planets) {
  work::Tuning tune;
  tune.ReportChunkPeople = people;
  tune.ReportPieceChunks = chunks;
  tune.ReportPlanetsInFlight = planets;
  return tune;
}

// Prepares the report of people and appends it to the file at path, as the
// write command does. Returns the errno of a failed write, or -1 when
// memory ran out before the file was opened.
int AppendReport(const std::string& path, lls::List people, work::WorkQueue& queue,
                 const work::Tuning& tune = work::Tuning{}) {
  const std::unique_ptr<PreparedReport> report = PrepareReport(people, queue, tune);
  if (report == nullptr) return -1;
  const int fd = files::OpenForAppending(path.c_str());
  if (fd < 0) return errno;
  const int error = WriteReport(*report, fd);
  return ::close(fd) == 0 ? error : errno;
}

const std::string kHeader =
    "*** A List of People's Planets in Each Sign\n\n"
    "*** Skyledger version 1.00\n"
    "*** (c) Skyledger contributors <skyledger@example.org>\n"
    "*** https://skyledger.example.org/\n";

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { list_ = lls::CreateList(sizeof(PersonRecord)); }
  void TearDown() override { lls::DeleteList(list_); }
  void Add(const PersonRecord& person) { ASSERT_EQ(lls::InsertAfterCurrent(list_, &person), 0); }
  // The report as the writer makes it on one thread, after checking that
  // every way of cutting the work up makes the same bytes: pieces of one or
  // a few people, so that they cut every group, and one or more planets at
  // a time.
  std::string Report() {
    work::WorkQueue none(0);
    std::string single;
    FormatReport(list_, single, none);
    work::WorkQueue some(3);
    const work::Tuning cuts[] = {{}, Cut(1, 1, 1), Cut(1, 1, 2), Cut(2, 3, 19), Cut(3, 1, 2)};
    for (work::WorkQueue* queue : {&none, &some}) {
      for (const work::Tuning& cut : cuts) {
        std::string out = "before";
        FormatReport(list_, out, *queue, cut);
        EXPECT_EQ(out, "before" + single)
            << queue->workers() << " workers, pieces of " << cut.ReportChunkPeople << " x "
            << cut.ReportPieceChunks << ", " << cut.ReportPlanetsInFlight << " in flight";
      }
    }
    return single;
  }
  // The report as its plain definition makes it.
  std::string Model() { return testing::ReferenceReport(testing::Items(list_)); }
  lls::List list_;
};

TEST_F(ReportTest, TwoPeopleWithDegreeAndRetrogradeNotes) {
  Add(Person("Anna", {{0, {1, 21, 0, 0}}, {2, {2, 3, 0, 1}}}));
  Add(Person("Ben", {{0, {1, 27, 0, 0}}, {2, {3, 15, 0, 1}}}));
  std::string expected = kHeader +
                         "\n** Sun\n"
                         "\n  Sun in Aries\n"
                         "   Anna\n"
                         "   Ben [27 deg]\n"
                         "\n** Moon\n"
                         "\n** Mercury\n"
                         "\n  Mercury in Taurus\n"
                         "   Anna [3 deg, retrograde]\n"
                         "\n  Mercury in Gemini\n"
                         "   Ben [retrograde]\n";
  for (int p = 3; p < chart::PlanetCount; ++p) {
    expected += "\n** " + std::string(chart::PlanetNameTable[p]) + "\n";
  }
  expected += "\n-- end of list\n";
  EXPECT_EQ(Report(), expected);
}

TEST_F(ReportTest, DegreeAndRetrogradeAnnotations) {
  struct Case {
    int degree;
    int retrograde;
    std::string line;
  } cases[] = {
      {3, 0, "   Anna [3 deg]\n"},
      {3, 1, "   Anna [3 deg, retrograde]\n"},
      {14, 0, "   Anna\n"},
      {14, 1, "   Anna [retrograde]\n"},
      {27, 1, "   Anna [27 deg, retrograde]\n"},
      {0, 0, "   Anna [0 deg]\n"},
      {5, 0, "   Anna [5 deg]\n"},
      {6, 0, "   Anna\n"},
      {24, 0, "   Anna\n"},
      {25, 0, "   Anna [25 deg]\n"},
      {29, 0, "   Anna [29 deg]\n"},
      {-3, 0, "   Anna [-3 deg]\n"},
      {99, 7, "   Anna [99 deg, retrograde]\n"},
  };
  for (const Case& c : cases) {
    lls::DeleteList(list_);
    list_ = lls::CreateList(sizeof(PersonRecord));
    Add(Person("Anna", {{5, {6, c.degree, 0, c.retrograde}}}));
    const std::string report = Report();
    const std::string group = "\n  Jupiter in Virgo\n" + c.line + "\n** Saturn\n";
    EXPECT_NE(report.find(group), std::string::npos) << c.degree << " " << c.retrograde;
  }
}

TEST_F(ReportTest, EmptyListAndPersonWithoutPositions) {
  EXPECT_EQ(Report(), kHeader + "\n\nNO DATA =(\n\n-- end of list\n");
  Add(Person("Nobody", {}));
  std::string expected = kHeader;
  for (std::string_view planet : chart::PlanetNameTable) {
    expected += "\n** " + std::string(planet) + "\n";
  }
  EXPECT_EQ(Report(), expected + "\n-- end of list\n");
}

TEST_F(ReportTest, SameAsTheWalkPerPlanetAndSignOnRandomPeople) {
  std::mt19937 random(3);
  for (int n = 0; n < 300; ++n) {
    PersonRecord person = Person(n % 7 == 0 ? "Same Name" : ("P" + std::to_string(n)).c_str(), {});
    for (PlanetEntry& e : person.Planets) {
      // Codes outside 1 to 12 are listed nowhere.
      e = {static_cast<std::int32_t>(random() % 15) - 1,
           static_cast<std::int32_t>(random() % 40) - 5, static_cast<std::int32_t>(random() % 60),
           static_cast<std::int32_t>(random() % 3)};
    }
    if (n == 299) std::memset(person.PersonName, 'n', chart::kPersonNameMax);
    if (n % 5 == 0) lls::GoFirst(list_);  // scatter the order
    Add(person);
  }
  const std::string report = Report();
  EXPECT_EQ(report, Model());
  std::string longest_line(chart::kPersonNameMax, 'n');
  longest_line += '\n';
  EXPECT_NE(report.find(longest_line), std::string::npos);
}

TEST_F(ReportTest, SameAsTheWalkPerPlanetAndSignOnManyPeople) {
  // Enough people, and one group big enough, to need several blocks of every
  // kind of storage, reused from planet to planet.
  std::mt19937 random(9);
  for (int n = 0; n < 17000; ++n) {
    PersonRecord person = Person("", {});
    std::snprintf(person.PersonName, sizeof person.PersonName, "%0*d", 5 + n % 47, n);
    person.Planets[0] = {1, n % 30, 0, n % 3 == 0};
    person.Planets[1] = {1, n % 30, 0, n % 3 == 0};
    person.Planets[7] = {static_cast<std::int32_t>(random() % 12 + 1), n % 300 - 150, 0, 0};
    Add(person);
  }
  EXPECT_EQ(Report(), Model());
}

TEST(WriteReportTest, AppendsToTheFileAndReportsFailedWrites) {
  testing::TempDir dir;
  work::WorkQueue queue(2);
  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  const std::string path = dir / "report.txt";
  const std::string empty = kHeader + "\n\nNO DATA =(\n\n-- end of list\n";

  for (int run = 1; run <= 2; ++run) {
    const std::unique_ptr<PreparedReport> report = PrepareReport(list, queue, work::Tuning{});
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->empty());
    EXPECT_EQ(AppendReport(path, list, queue), 0);
  }
  EXPECT_EQ(testing::ReadFile(path), empty + empty);

  const PersonRecord anna = Person("Anna", {{0, {1, 21, 0, 0}}});
  lls::InsertAfterCurrent(list, &anna);
  std::string one = kHeader + "\n** Sun\n\n  Sun in Aries\n   Anna\n";
  for (int p = 1; p < chart::PlanetCount; ++p) {
    one += "\n** " + std::string(chart::PlanetNameTable[p]) + "\n";
  }
  one += "\n-- end of list\n";
  EXPECT_FALSE(PrepareReport(list, queue, work::Tuning{})->empty());
  EXPECT_EQ(AppendReport(path, list, queue), 0);
  EXPECT_EQ(testing::ReadFile(path), empty + empty + one);

  // The errno of the write that failed, for a list with someone and one
  // without.
  const struct {
    const char* path;
    int flags;
    int error;
  } cases[] = {{"/dev/full", O_WRONLY, ENOSPC}, {"/dev/null", O_RDONLY, EBADF}};
  const lls::List nobody = lls::CreateList(sizeof(PersonRecord));
  for (const auto& c : cases) {
    for (const lls::List people : {list, nobody}) {
      const std::unique_ptr<PreparedReport> report = PrepareReport(people, queue, Cut(1, 1, 1));
      ASSERT_NE(report, nullptr);
      const int fd = ::open(c.path, c.flags);
      ASSERT_GE(fd, 0);
      EXPECT_EQ(WriteReport(*report, fd), c.error) << c.path;
      ::close(fd);
    }
  }
  lls::DeleteList(nobody);
  lls::DeleteList(list);
}

TEST(WriteReportTest, ExamplesOnAnyNumberOfThreads) {
  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  std::int32_t count = 0;
  work::WorkQueue none(0);
  ASSERT_EQ(
      datafile::LoadDatafile(SKYL_SOURCE_DIR "/testdata/examples.dat", list, count, nullptr, none),
      datafile::LoadStatus::kLoaded);
  ASSERT_GT(count, 1);
  const std::string expected = testing::ReadFile(SKYL_SOURCE_DIR "/testdata/examples-report.txt");
  work::WorkQueue some(4);
  for (work::WorkQueue* queue : {&none, &some}) {
    for (const work::Tuning& cut : {work::Tuning{}, Cut(1, 1, 1), Cut(2, 2, 3)}) {
      testing::TempDir dir;
      const std::string path = dir / "report.txt";
      EXPECT_EQ(AppendReport(path, list, *queue, cut), 0);
      EXPECT_EQ(testing::ReadFile(path), expected)
          << queue->workers() << " " << cut.ReportChunkPeople;
    }
  }
  lls::DeleteList(list);
}

// As SQLite tests its allocation failures: fail the k-th allocation of a run,
// for k from 0 up until the run succeeds. At every k, the run either writes
// the complete report or fails to prepare it and leaves the file as it was;
// it never crashes and never leaves part of a report. Writing allocates
// nothing: where the workers cannot be handed a job, it runs on the caller.
TEST(WriteReportTest, LackOfMemoryAtAnyAllocationLeavesTheFileAsItWas) {
  if (!testing::kAllocationsCanFail) GTEST_SKIP() << "allocations cannot be made to fail here";
  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  std::mt19937 random(5);
  for (int n = 0; n < 40; ++n) {
    PersonRecord person = Person(("Person " + std::to_string(n)).c_str(), {});
    for (PlanetEntry& e : person.Planets) {
      // Some degrees too wide for the columns' bytes, kept aside.
      e = {static_cast<std::int32_t>(random() % 13),
           static_cast<std::int32_t>(random() % 10 == 0 ? 1000 : random() % 30), 0,
           static_cast<std::int32_t>(random() % 2)};
    }
    ASSERT_EQ(lls::InsertAfterCurrent(list, &person), 0);
  }
  testing::TempDir dir;
  const std::string path = dir / "report.txt";
  const std::string earlier = "EARLIER\n";
  work::WorkQueue none(0);
  std::string report;
  FormatReport(list, report, none);

  work::WorkQueue some(3);
  for (work::WorkQueue* queue : {&none, &some}) {
    for (bool rest : {false, true}) {
      // Until a run that never reaches its k-th allocation.
      bool reached = true;
      int failures = 0;
      int absorbed = 0;  // runs that wrote the report all the same
      for (long k = 0; reached && k < 100000; ++k) {
        testing::WriteFile(path, earlier);
        testing::FailAllocations({.Nth = k + 1, .Persistent = rest});
        const int status = AppendReport(path, list, *queue, Cut(3, 2, 2));
        reached = testing::AllocationFailureReached();
        testing::StopFailingAllocations();
        const std::string where = std::to_string(queue->workers()) + " workers, allocation " +
                                  std::to_string(k) + (rest ? " and on" : "");
        if (status == 0) {
          if (reached) ++absorbed;
          EXPECT_EQ(testing::ReadFile(path), earlier + report) << where;
        } else {
          ++failures;
          EXPECT_EQ(status, -1) << where;
          EXPECT_EQ(testing::ReadFile(path), earlier) << where;
        }
      }
      EXPECT_FALSE(reached);
      // The sweep did reach the report's own allocations, and the jobs that
      // could not be queued for the workers ran on the caller instead.
      EXPECT_GT(failures, 20);
      if (queue->workers() > 0) {
        EXPECT_GT(absorbed, 0);
      }
    }
  }

  // Formatting into a string: the string is kept as it was.
  for (long k = 0; k < 5; ++k) {
    std::string out = "kept";
    testing::FailAllocations({.Nth = k + 1});
    EXPECT_THROW(FormatReport(list, out, none, Cut(3, 2, 2)), std::bad_alloc);
    testing::StopFailingAllocations();
    EXPECT_EQ(out, "kept");
  }
  lls::DeleteList(list);
}

}  // namespace
}  // namespace skyl::report
