// Reliability faults of read and write: unreadable directories and
// unreachable files, the console's own write errors, closed standard
// descriptors, an output that is standard output, an input that is the
// output, and lack of memory at every address-space limit.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/sanitizers.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

// The example datafile and its report, checked by hand.
const std::string kExamples = std::string(SKYL_SOURCE_DIR) + "/testdata/examples.dat";
const std::string kExamplesReport = std::string(SKYL_SOURCE_DIR) + "/testdata/examples-report.txt";

class ReliabilityTest : public SkylTest {};

// --- Unreadable directories and unreachable files ---

TEST_F(ReliabilityTest, UnreadableDirectoriesAndUnreachableFilesEndTheRun) {
  if (!testing::UnprivilegedCanRun(SKYL_BINARY)) {
    GTEST_SKIP() << "user nobody cannot reach the built program here";
  }
  // Directories to be used unprivileged: locked can be searched but not
  // listed, sealed listed but not searched.
  for (const char* dir : {"locked", "sealed"}) {
    Put(std::string(dir) + "/a.txt", Chart("A"));
    Put(std::string(dir) + "/a.dat", Record("A"));
  }
  ASSERT_EQ(::chmod(Path("locked").c_str(), 0333), 0);
  ASSERT_EQ(::chmod(Path("sealed").c_str(), 0666), 0);
  Put("a.txt", Chart("A"));
  ASSERT_EQ(::symlink("loop", Path("loop").c_str()), 0);
  std::string long_dir;  // longer than PATH_MAX, each component within NAME_MAX
  while (long_dir.size() <= PATH_MAX) long_dir += std::string(200, 'd') + "/";
  const std::string long_dir_shown = long_dir.substr(0, long_dir.size() - 1);

  struct Case {
    std::string pattern;
    bool unprivileged;
    std::string read_tail;   // after read's start line
    std::string write_tail;  // after write's start line
    int status;
  };
  const Case cases[] = {
      {"locked/*.txt", true, "unable to read directory locked\n",
       "unable to read directory locked\n", 1},
      {"sealed/a.txt", true, "  sealed/a.txt\nunable to open sealed/a.txt\n",
       "  sealed/a.txt\nunable to open sealed/a.txt for reading\n", 1},
      {"sealed/a.*", true, "  sealed/a.dat\nunable to open sealed/a.dat\n",
       "  sealed/a.dat\nunable to open sealed/a.dat for reading\n", 1},
      {"loop", false, "  loop\nunable to open loop\n", "  loop\nunable to open loop for reading\n",
       1},
      {"loop/*.txt", false, "unable to read directory loop\n", "unable to read directory loop\n",
       1},
      {long_dir + "a.txt", false, "  " + long_dir + "a.txt\nunable to open " + long_dir + "a.txt\n",
       "  " + long_dir + "a.txt\nunable to open " + long_dir + "a.txt for reading\n", 1},
      {long_dir + "*.txt", false, "unable to read directory " + long_dir_shown + "\n",
       "unable to read directory " + long_dir_shown + "\n", 1},
      // Still nothing at all, but said on standard error: a missing
      // directory, a file taken for one.
      {"missing/*.txt", false, "",
       "Generating text out.txt...\nnothing to write; no data available\n", 1},
      {"a.txt/*.txt", false, "",
       "Generating text out.txt...\nnothing to write; no data available\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern.substr(0, 80));
    const bool nothing = c.read_tail.empty();
    const std::string err = nothing ? "skyl: no file matches '" + c.pattern + "'\n" : "";
    const testing::Outcome read =
        Direct({"read", c.pattern, "out.dat"}, {.unprivileged = c.unprivileged});
    EXPECT_EQ(read.out, ReadStart(c.pattern, "out.dat") + c.read_tail);
    EXPECT_EQ(read.err, err);
    EXPECT_EQ(read.status, c.status);
    EXPECT_FALSE(Exists("out.dat"));
    const testing::Outcome write =
        Direct({"write", c.pattern, "out.txt"}, {.unprivileged = c.unprivileged});
    EXPECT_EQ(write.out, WriteStart(c.pattern, "out.txt") + c.write_tail);
    EXPECT_EQ(write.err, err);
    EXPECT_EQ(write.status, c.status);
    EXPECT_EQ(Exists("out.txt"), nothing);
    std::filesystem::remove(Path("out.txt"));
  }
}

// --- The console's own write errors ---

TEST_F(ReliabilityTest, ConsoleWriteErrorsEndWithStatusOne) {
  Put("a.txt", Chart("A"));
  Put("a.dat", Record("A"));
  const std::string full = "skyl: write error on standard output: No space left on device\n";
  const std::string broken = "skyl: write error on standard output: Broken pipe\n";
  // A pipe without a reader: opened read-write, the write end opened, the
  // read end closed, all before skyl starts.
  const std::string no_reader = "mkfifo pipe && exec 3<>pipe 4>pipe 3<&- && ";
  struct Case {
    std::string script;
    std::string err;
    int status;  // -1: ended by SIGPIPE
  } cases[] = {
      {"\"$1\" read a.txt people.dat >/dev/full", full, 1},
      {"\"$1\" write a.dat report.txt >/dev/full", full, 1},
      {"\"$1\" write a.dat /dev/full >/dev/full", full, 1},  // already failing: still told
      {"\"$1\" >/dev/full", full, 2},  // the usage text: its usage status stays
      {"\"$1\" nonsense a b >/dev/full", full, 2},
      {no_reader + "trap '' PIPE && exec \"$1\" write a.dat report.txt >&4 4>&-", broken, 1},
      {no_reader + "exec \"$1\" write a.dat report.txt >&4 4>&-", "", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Clear();
    Put("a.txt", Chart("A"));
    Put("a.dat", Record("A"));
    const testing::Outcome run = Shell(c.script);
    EXPECT_EQ(run.err, c.err);
    if (c.status >= 0) {
      EXPECT_EQ(run.status, c.status);
    } else {
      EXPECT_EQ(run.signal, SIGPIPE);
    }
  }
  // The work itself is done; only the console's text is lost.
  Clear();
  Put("a.txt", Chart("A"));
  Put("a.dat", Record("A"));
  EXPECT_EQ(Shell(cases[0].script).status, 1);
  EXPECT_EQ(File("people.dat"), Record("A"));
  EXPECT_EQ(Shell(cases[1].script).status, 1);
  EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{"A"});
}

// --- Closed standard descriptors ---

TEST_F(ReliabilityTest, ClosedStandardDescriptorsTakeNoFile) {
  for (const std::string closed : {">&-", "<&- >&- 2>&-", "2>&-", "<&-"}) {
    SCOPED_TRACE(closed);
    Clear();
    Put("a.txt", Chart("A"));
    const testing::Outcome write =
        Shell("exec \"$1\" write '" + kExamples + "' report.txt " + closed);
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(File("report.txt"), testing::ReadFile(kExamplesReport));
    const testing::Outcome read = Shell("exec \"$1\" read a.txt people.dat " + closed);
    EXPECT_EQ(read.status, 0);
    EXPECT_EQ(File("people.dat"), Record("A"));
  }

  // Console text that fills a stdio buffer of 8192 bytes just after the
  // report is opened: were the report on descriptor 1, the banner and the
  // warnings would be flushed into it.
  const std::string before_report = WriteStart("ends.dat", "report.txt") + "  ends.dat\n";
  const std::string after_open = "nothing to write; no data available\n";
  std::string ends;
  std::string console = before_report + "Generating text report.txt...\n";
  for (int line = 1; console.size() % 8192 <= 8192 - after_open.size(); ++line) {
    ends += "End\n";
    console.insert(console.size() - 30,
                   "warning: misplaced END marker detected (line " + std::to_string(line) + ")\n");
  }
  Clear();
  Put("ends.dat", ends);
  EXPECT_EQ(Shell("exec \"$1\" write ends.dat report.txt >&-").status, 0);
  EXPECT_EQ(File("report.txt"), kNoDataReport);
  // Without a /dev/null to open for writing (a read-only file mounted over
  // it, in a mount namespace of its own), a closed descriptor ends the run
  // before any file is touched.
  Put("null", "");
  const testing::Outcome no_null = Shell(
      "unshare -m sh -c 'mount --bind null /dev/null && mount -o remount,bind,ro /dev/null "
      "|| exit 99; exec \"$0\" read a.txt people.dat >&-' \"$1\"");
  if (no_null.status == 99) GTEST_SKIP() << "no mount namespace here: " << no_null.err;
  EXPECT_EQ(no_null.err, "skyl: unable to open /dev/null: Read-only file system\n");
  EXPECT_EQ(no_null.status, 1);
  EXPECT_FALSE(Exists("people.dat"));
}

// --- An output file that is standard output ---

TEST_F(ReliabilityTest, OutputThatIsStandardOutputFollowsTheConsoleText) {
  const std::string report = testing::ReadFile(kExamplesReport);
  const auto console = [](const std::string& outfile) {
    return WriteStart("examples.dat", outfile) + "  examples.dat\nGenerating text " + outfile +
           "...\n";
  };
  const auto charts = [](const std::string& datafile) {
    return ReadStart("[ab].txt", datafile) + "  a.txt\n" + Record("A") + "  b.txt\n" + Record("B");
  };
  struct Case {
    std::string script;
    std::string expected;  // in rs.txt
    std::string err = "";
  } cases[] = {
      {"\"$1\" write examples.dat /dev/stdout > rs.txt", console("/dev/stdout") + report},
      {"\"$1\" write examples.dat rs.txt > rs.txt", console("rs.txt") + report},
      {"\"$1\" write examples.dat /dev/stdout >> rs.txt",
       "EARLIER\n" + console("/dev/stdout") + report},
      {"\"$1\" write examples.dat /dev/stdout | cat > rs.txt", console("/dev/stdout") + report},
      {"\"$1\" write none.dat /dev/stdout > rs.txt",
       WriteStart("none.dat", "/dev/stdout") +
           "Generating text /dev/stdout...\nnothing to write; no data available\n" + kNoDataReport,
       "skyl: no file matches 'none.dat'\n"},
      {"\"$1\" read '[ab].txt' /dev/stdout > rs.txt", charts("/dev/stdout")},
      {"\"$1\" read '[ab].txt' rs.txt >> rs.txt", "EARLIER\n" + charts("rs.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Clear();
    std::filesystem::copy_file(kExamples, Path("examples.dat"));
    Put("a.txt", Chart("A"));
    Put("b.txt", Chart("B"));
    Put("rs.txt", "EARLIER\n");
    const testing::Outcome run = Shell(c.script);
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(File("rs.txt"), c.expected);
  }
}

// --- An input that is the output ---

TEST_F(ReliabilityTest, InputThatIsTheOutputIsSkipped) {
  const auto skipped = [](const std::string& name) {
    return "  " + name + "\nwarning: " + name + " is the output file; skipped\n";
  };
  {
    SCOPED_TRACE("a chart that is the datafile");
    Put("a.txt", Chart("A"));
    const testing::Outcome run = In({"read", "a.txt", "a.txt"});
    EXPECT_EQ(run.out, ReadStart("a.txt", "a.txt") + skipped("a.txt"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(File("a.txt"), Chart("A"));
  }
  {
    SCOPED_TRACE("the datafile among the charts");
    Clear();
    for (const char* name : {"a", "b", "c"}) Put(std::string(name) + ".txt", Chart(name));
    const testing::Outcome run = In({"read", "*.txt", "b.txt"});
    EXPECT_EQ(run.out, ReadStart("*.txt", "b.txt") + "  a.txt\n" + skipped("b.txt") + "  c.txt\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(File("b.txt"), Chart("b") + Record("a") + Record("c"));
  }
  {
    SCOPED_TRACE("write '*.dat' all.dat, twice");
    Clear();
    Put("a.dat", Record("A"));
    Put("c.dat", Record("C"));
    const testing::Outcome first = In({"write", "*.dat", "all.dat"});
    EXPECT_EQ(first.status, 0);
    const std::string report = File("all.dat");
    const testing::Outcome second = In({"write", "*.dat", "all.dat"});
    EXPECT_EQ(second.out, WriteStart("*.dat", "all.dat") + "  a.dat\n" + skipped("all.dat") +
                              "  c.dat\nGenerating text all.dat...\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(File("all.dat"), report + report);
    EXPECT_EQ(SunInAries(report), (std::vector<std::string>{"A", "C"}));
  }
  {
    SCOPED_TRACE("other names of the output: a hard link, a symbolic link");
    Clear();
    Put("a.dat", Record("A"));
    Put("out.txt", "EARLIER\n");
    ASSERT_EQ(::link(Path("out.txt").c_str(), Path("hard.dat").c_str()), 0);
    ASSERT_EQ(::symlink("out.txt", Path("soft.dat").c_str()), 0);
    const testing::Outcome run = In({"write", "*.dat", "out.txt"});
    EXPECT_EQ(run.out, WriteStart("*.dat", "out.txt") + "  a.dat\n" + skipped("hard.dat") +
                           skipped("soft.dat") + "Generating text out.txt...\n");
    EXPECT_EQ(run.status, 0);
    const std::string out = File("out.txt");
    EXPECT_EQ(out.substr(0, 8), "EARLIER\n");
    EXPECT_EQ(SunInAries(out), std::vector<std::string>{"A"});
  }
}

// --- Lack of memory ---

testing::RunOptions Limited(rlim_t kib, const std::string& threads = "") {
  testing::RunOptions options;
  options.limits = {{RLIMIT_AS, kib * 1024}};
  if (!threads.empty()) options.env = {"SKYL_THREADS=" + threads};
  return options;
}

TEST_F(ReliabilityTest, HeapHintNeverMakesARunFail) {
  if (testing::kUnderShadowingSanitizer)
    GTEST_SKIP() << "no address-space limit under the sanitizers";
  // A 1 GiB datafile, all hole but one record: the run needs a few MB.
  const int fd = ::open(Path("sparse.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string record = Record("Anna");
  ASSERT_EQ(::write(fd, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  ASSERT_EQ(::close(fd), 0);
  for (const std::string threads : {"1", ""}) {
    SCOPED_TRACE("SKYL_THREADS=" + threads);
    const testing::Outcome run =
        Direct({"write", "sparse.dat", "report.txt"}, Limited(1000000, threads));
    EXPECT_EQ(run.out, WriteStart("sparse.dat", "report.txt") +
                           "  sparse.dat\nGenerating text report.txt...\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{"Anna"});
    std::filesystem::remove(Path("report.txt"));
  }
}

// A name of 51 bytes, the most a record holds.
std::string LongName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Person %06d ", i);
  return (name + std::string(51, 'x')).substr(0, 51);
}

// A datafile record with all 19 planets and the longest name, and a blank
// line after it.
std::string FullRecord(int i) {
  return testing::FullRecord(LongName(i), i) + "\n";
}

// Whether text ends with one of the out-of-memory messages, after a
// beginning of complete: the console of a run stopped for lack of memory.
bool IsStoppedConsole(const std::string& text, const std::string& complete,
                      const std::string& datafile) {
  for (const std::string& message :
       {std::string("out of memory\n"), "out of memory reading " + datafile + "\n"}) {
    if (text.size() < message.size() ||
        text.compare(text.size() - message.size(), message.size(), message) != 0) {
      continue;
    }
    const std::string before = text.substr(0, text.size() - message.size());
    if (complete.compare(0, before.size(), before) == 0 &&
        (before.empty() || before.back() == '\n')) {
      return true;
    }
  }
  return false;
}

// Runs args at address-space limits from too small to enough. At each one,
// the run either succeeds as without a limit or stops with an
// out-of-memory message and status 1, output as it was; never a crash.
// Limits at which the program cannot even be loaded come first, if at all.
void Sweep(ReliabilityTest& t, const std::vector<std::string>& args, const std::string& output,
           const std::string& datafile, bool whole_records_may_stay, bool large) {
  const std::string earlier = "EARLIER\n";
  t.Put(output, earlier);
  const testing::Outcome free_run = t.Direct(args);
  ASSERT_EQ(free_run.status, 0);
  ASSERT_EQ(free_run.err, "");
  const std::string complete = testing::ReadFile(t.Path(output));
  int loaded = 0;
  int stopped = 0;
  int stopped_loading = 0;  // with "out of memory reading"
  int succeeded = 0;
  bool loader_failed = false;  // a limit at which the loader ended with status 127
  for (rlim_t kib = 2048; kib < 1024 * 1024 && succeeded < 3; kib += kib / 10) {
    SCOPED_TRACE("RLIMIT_AS " + std::to_string(kib) + " KiB");
    t.Put(output, earlier);
    const testing::Outcome run = t.Direct(args, Limited(kib, "1"));
    const std::string left = testing::ReadFile(t.Path(output));
    // Not even loaded: the loader gives up with status 127, or, at limits
    // below those, is killed by SIGSEGV when its own first mapping fails,
    // before any code of skyl runs.
    if (loaded == 0 && run.out.empty()) {
      if (run.status == 127) {
        loader_failed = true;
        continue;
      }
      if (run.signal == SIGSEGV && !loader_failed) continue;
    }
    ASSERT_EQ(run.signal, 0) << run.err;
    ++loaded;
    EXPECT_EQ(run.err, "");
    if (run.status == 0) {
      ++succeeded;
      EXPECT_EQ(run.out, free_run.out);
      EXPECT_EQ(left, complete);
      continue;
    }
    ++stopped;
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_TRUE(IsStoppedConsole(run.out, free_run.out, datafile)) << run.out;
    if (run.out.ends_with("out of memory reading " + datafile + "\n")) ++stopped_loading;
    if (whole_records_may_stay) {
      // Records appended before the stop stay, each one whole.
      EXPECT_EQ(complete.compare(0, left.size(), left), 0);
      EXPECT_TRUE(left == earlier || left.ends_with("End\n\n")) << left;
    } else {
      EXPECT_EQ(left, earlier);
    }
  }
  // A small input fits wherever the program can start at all.
  if (large) {
    EXPECT_GT(stopped, 0) << "no limit was too small";
    // For write, limits that stop the loading and limits that stop the report.
    if (!datafile.empty()) {
      EXPECT_GT(stopped_loading, 0);
      EXPECT_GT(stopped - stopped_loading, 0);
    }
  }
  EXPECT_GT(succeeded, 0) << "no limit was enough";
}

TEST_F(ReliabilityTest, WriteAtEveryAddressSpaceLimit) {
  if (testing::kUnderShadowingSanitizer)
    GTEST_SKIP() << "no address-space limit under the sanitizers";
  {
    SCOPED_TRACE("small");
    Put("small.dat", FullRecord(1) + FullRecord(2) + FullRecord(3));
    Sweep(*this, {"write", "small.dat", "report.txt"}, "report.txt", "small.dat", false, false);
  }
  {
    SCOPED_TRACE("large");
    std::string big;
    for (int i = 0; i < 30000; ++i) big += FullRecord(i);
    Put("large.dat", big);
    Sweep(*this, {"write", "large.dat", "report.txt"}, "report.txt", "large.dat", false, true);
  }
}

TEST_F(ReliabilityTest, ReadAtEveryAddressSpaceLimit) {
  if (testing::kUnderShadowingSanitizer)
    GTEST_SKIP() << "no address-space limit under the sanitizers";
  {
    SCOPED_TRACE("small");
    for (int i = 0; i < 3; ++i) Put("small/" + std::to_string(i) + ".txt", Chart(LongName(i)));
    Sweep(*this, {"read", "small/*.txt", "people.dat"}, "people.dat", "", true, false);
  }
  {
    SCOPED_TRACE("large");
    for (int i = 0; i < 20000; ++i) {
      Put("large/" + LongName(i) + ".txt", Chart(LongName(i)));
    }
    Sweep(*this, {"read", "large/*.txt", "people.dat"}, "people.dat", "", true, true);
  }
}

}  // namespace
}  // namespace skyl::driver
