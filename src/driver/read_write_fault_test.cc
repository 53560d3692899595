// A record or report that the disk has no room for, and a signal in the
// middle of a record: read and write leave their output as long as it was
// before the record or the report, or let the record finish first. In the
// test's own process (a child of it where a signal ends the run), with the
// C library's write made to fail.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/commands.h"
#include "testing/failing_writes.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

std::string Chart(const std::string& name) {
  return "Astrolog 7.80 chart for " + name + "\nSun : 21Ari14   + 0:00' (-) [10th house]\n";
}
std::string Record(const std::string& name) {
  return "\nName=" + name + "\nSun=21Ari14 \nEnd\n\n";
}

// Runs skyl on args in this process. Returns the exit status; console gets
// what it prints.
int Skyl(std::vector<std::string> args, std::string& console) {
  args.insert(args.begin(), "skyl");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  testing::CapturedConsole out;
  const int status = RunSkyledger(static_cast<int>(argv.size()), argv.data(), out.get());
  console = out.Text();
  return status;
}

TEST(ReadWriteFaultTest, ARecordOrReportThatFindsNoRoomIsTakenBack) {
  testing::TempDir dir;
  for (const std::string name : {"Anna", "Ben", "Cleo", "Dora"}) {
    testing::WriteFile(dir / (name + ".txt"), Chart(name));
  }
  const std::string datafile = dir / "people.dat";
  const std::string earlier = Record("Zed");
  // Room for Zed's, Anna's and Ben's records and 9 bytes of Cleo's: the disk
  // fills up in the middle of a record.
  for (const std::size_t part : {std::size_t{9}, std::size_t{0}, Record("Cleo").size() - 1}) {
    SCOPED_TRACE(part);
    testing::WriteFile(datafile, earlier);
    const std::string whole = earlier + Record("Anna") + Record("Ben");
    ASSERT_TRUE(testing::FailWritesOf(datafile, static_cast<long long>(whole.size() + part)));
    std::string console;
    const int status = Skyl({"read", dir / "*.txt", datafile}, console);
    testing::StopFailingWrites();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(console.ends_with(dir / "Cleo.txt" + "\nunable to write " + datafile + "\n"))
        << console;
    EXPECT_EQ(testing::ReadFile(datafile), whole);
  }

  // A report of many pieces, the disk full after the first of them.
  std::string people;
  for (int i = 0; i < 20000; ++i) people += Record("Person " + std::to_string(i));
  testing::WriteFile(dir / "many.dat", people);
  const std::string report = dir / "report.txt";
  for (const long long room : {0LL, 100LL, 70000LL, 300000LL}) {
    SCOPED_TRACE(room);
    testing::WriteFile(report, "EARLIER\n");
    ASSERT_TRUE(testing::FailWritesOf(report, 8 + room));
    std::string console;
    const int status = Skyl({"write", dir / "many.dat", report}, console);
    testing::StopFailingWrites();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(console.ends_with("\nunable to write " + report + "\n")) << console;
    EXPECT_EQ(testing::ReadFile(report), "EARLIER\n");
  }
}

TEST(ReadWriteFaultTest, AStreamsRecordsBeforeTheOneWithoutRoomStay) {
  testing::TempDir dir;
  const std::vector<std::string> names = {"Anna", "Ben", "Cleo", "Dora"};
  std::string stream;
  for (const std::string& name : names) stream += Chart(name) + "\n\n";
  testing::WriteFile(dir / "stream.txt", stream);
  const std::string datafile = dir / "people.dat";
  // The stream's records go out as one batch; the disk fills up in Cleo's.
  for (const std::size_t part : {std::size_t{0}, std::size_t{5}}) {
    SCOPED_TRACE(part);
    testing::WriteFile(datafile, Record("Zed"));
    const std::string whole = Record("Zed") + Record("Anna") + Record("Ben");
    ASSERT_TRUE(testing::FailWritesOf(datafile, static_cast<long long>(whole.size() + part)));
    std::string console;
    const int status = Skyl({"read", dir / "stream.txt", datafile}, console);
    testing::StopFailingWrites();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(console.ends_with(dir / "stream.txt" + "\nunable to write " + datafile + "\n"))
        << console;
    EXPECT_EQ(testing::ReadFile(datafile), whole);
  }
}

// Runs read in a child of this process, a signal raised in the middle of the
// first record's write. Returns the child's wait status.
int ReadWithASignalMidRecord(const testing::TempDir& dir, int signal_number, bool ignored) {
  const std::string datafile = dir / "people.dat";
  testing::WriteFile(datafile, "");
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (ignored) ::signal(signal_number, SIG_IGN);
    testing::SignalMidWriteOf(datafile, signal_number);
    std::string console;
    ::_exit(Skyl({"read", dir / "*.txt", datafile}, console));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(ReadWriteFaultTest, ASignalMidRecordLetsTheRecordFinishFirst) {
  testing::TempDir dir;
  testing::WriteFile(dir / "a.txt", Chart("Anna"));
  testing::WriteFile(dir / "b.txt", Chart("Ben"));
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE}) {
    SCOPED_TRACE(signal_number);
    const int status = ReadWithASignalMidRecord(dir, signal_number, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    // The record was whole before the run ended, and no later one began.
    EXPECT_EQ(testing::ReadFile(dir / "people.dat"), Record("Anna"));
  }
  // A signal that the caller ignores stays ignored.
  const int status = ReadWithASignalMidRecord(dir, SIGHUP, true);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testing::ReadFile(dir / "people.dat"), Record("Anna") + Record("Ben"));
}

}  // namespace
}  // namespace skyl::driver
