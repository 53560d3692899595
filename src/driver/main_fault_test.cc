// Fault tests: run the built skyl against full disks, files it cannot open or
// read, kills at random moments, concurrent runs and hostile input, and check
// its messages, exit status, files and peak memory.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl {
namespace {

struct RunOptions {
  bool unprivileged = false;         // as root, run as nobody so that permissions apply
  rlim_t file_size = RLIM_INFINITY;  // RLIMIT_FSIZE: writes past it fail with EFBIG
  bool measure_memory = false;       // run through the launcher (below) for peak_rss_kib
};

struct Outcome {
  std::string output;
  int status = -1;         // the exit status, or 1000 + the wait status
  long peak_rss_kib = -1;  // of skyl alone, when measured
};

int StatusOf(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 1000 + wait_status;
}

// Waits for child; its wait status.
int WaitStatus(pid_t child, rusage* usage = nullptr) {
  int status = 0;
  while (::wait4(child, &status, 0, usage) < 0) {
    if (errno != EINTR) std::abort();
  }
  return status;
}

int Wait(pid_t child) {
  return StatusOf(WaitStatus(child));
}

// Peak memory. A process's ru_maxrss also counts what it held as a fork of
// its parent before it started skyl, and this test program can be large
// (under AddressSanitizer above all). So a measured run starts this program
// afresh as a small launcher, which runs skyl as its own child and reports
// that child's wait status and peak RSS on a pipe.
constexpr std::string_view kLauncherFlag = "--skyl-fault-test-launcher";

std::vector<char*> SkylArgv(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(SKYL_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// args: the program, kLauncherFlag, the report descriptor, skyl's arguments.
[[noreturn]] void RunLauncher(const std::vector<std::string>& args) {
  const int report_fd = std::atoi(args[2].c_str());
  ::fcntl(report_fd, F_SETFD, FD_CLOEXEC);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv = SkylArgv(std::vector<std::string>(args.begin() + 3, args.end()));
    ::execv(SKYL_BINARY, argv.data());
    ::_exit(127);
  }
  rusage usage{};
  const int status = WaitStatus(child, &usage);
  char report[64];
  const int length = std::snprintf(report, sizeof report, "%d %ld", status, usage.ru_maxrss);
  const bool sent = ::write(report_fd, report, static_cast<std::size_t>(length)) == length;
  ::_exit(sent ? 0 : 1);
}

// Before main: a launcher runs skyl and ends there, never reaching the tests.
const bool kIsTestRun = [] {
  const int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  std::string cmdline;
  char buffer[4096];
  ssize_t got;
  while (fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0) cmdline.append(buffer, got);
  if (fd >= 0) ::close(fd);
  std::vector<std::string> args;
  for (std::size_t at = 0; at < cmdline.size();) {
    const std::size_t end = cmdline.find('\0', at);
    args.push_back(cmdline.substr(at, end - at));
    at = end == std::string::npos ? cmdline.size() : end + 1;
  }
  if (args.size() >= 3 && args[1] == kLauncherFlag) RunLauncher(args);
  return true;
}();

// Starts skyl with args in directory cwd, its standard output going to
// output_fd; through the launcher when report_fd is a pipe for its report.
pid_t Start(const std::vector<std::string>& args, const std::string& cwd, const RunOptions& options,
            int output_fd, int report_fd = -1) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  ::dup2(output_fd, 1);
  if (::chdir(cwd.c_str()) != 0) ::_exit(126);
  if (options.file_size != RLIM_INFINITY) {
    ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
    const rlimit limit{options.file_size, options.file_size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  if (options.unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    ::_exit(126);
  }
  if (report_fd >= 0) {
    const std::string report = std::to_string(::dup(report_fd));  // kept across exec
    std::vector<std::string> launcher{std::string(kLauncherFlag), report};
    launcher.insert(launcher.end(), args.begin(), args.end());
    std::vector<char*> argv = SkylArgv(launcher);
    argv[0] = const_cast<char*>("/proc/self/exe");
    ::execv("/proc/self/exe", argv.data());
    ::_exit(127);
  }
  std::vector<char*> argv = SkylArgv(args);
  ::execv(SKYL_BINARY, argv.data());
  ::_exit(127);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (errno != EINTR) {
      break;
    }
  }
  return text;
}

Outcome Skyl(const std::vector<std::string>& args, const std::string& cwd,
             const RunOptions& options = {}) {
  int output[2];
  int report[2] = {-1, -1};
  if (::pipe2(output, O_CLOEXEC) != 0) std::abort();
  if (options.measure_memory && ::pipe2(report, O_CLOEXEC) != 0) std::abort();
  const pid_t child = Start(args, cwd, options, output[1], report[1]);
  ::close(output[1]);
  if (report[1] >= 0) ::close(report[1]);
  Outcome run;
  run.output = ReadAll(output[0]);
  ::close(output[0]);
  const int status = Wait(child);
  if (!options.measure_memory) {
    run.status = status;
    return run;
  }
  const std::string text = ReadAll(report[0]);
  ::close(report[0]);
  int skyl_status = 0;
  if (status == 0 && std::sscanf(text.c_str(), "%d %ld", &skyl_status, &run.peak_rss_kib) == 2) {
    run.status = StatusOf(skyl_status);
  }
  return run;
}

const std::string kBanner =
    "\nSkyledger v1.00 -- Jan 11 1998\n"
    "(c) Skyledger contributors <skyledger@example.org>\n\n";

std::string ReadStart(const std::string& pattern, const std::string& datafile) {
  return kBanner + "Reading Astrolog chartfile(s) " + pattern + " into " + datafile + "...\n";
}
std::string WriteStart(const std::string& pattern, const std::string& outfile) {
  return kBanner + "Generating datafile(s) " + pattern + " into text " + outfile + "...\n";
}

// A chart of one person with the Sun in Aries, and the record it gives.
std::string Chart(const std::string& name) {
  return "Astrolog 7.80 chart for " + name + "\nSun : 21Ari14   + 0:00' (-) [10th house]\n";
}
std::string Record(const std::string& name) {
  return "\nName=" + name + "\nSun=21Ari14 \nEnd\n\n";
}

// The people listed under "Sun in Aries" in a report, in order.
std::vector<std::string> SunInAries(const std::string& report) {
  std::vector<std::string> names;
  const std::string heading = "\n  Sun in Aries\n";
  std::size_t at = report.find(heading);
  if (at == std::string::npos) return names;
  at += heading.size();
  while (report.compare(at, 3, "   ") == 0) {
    const std::size_t end = report.find('\n', at);
    names.push_back(report.substr(at + 3, end - at - 3));
    at = end + 1;
  }
  return names;
}

const RunOptions kMeasured{.measure_memory = true};

// What a run may take at most: its buffers are of fixed size, whatever the
// input holds.
void ExpectBoundedMemory(const Outcome& run) {
  EXPECT_GT(run.peak_rss_kib, 0) << "not measured";
  EXPECT_LT(run.peak_rss_kib, 64 * 1024);
}

class FaultTest : public ::testing::Test {
 public:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0777);  // reachable when run unprivileged
  }
  Outcome In(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return Skyl(args, dir_.path().string(), options);
  }
  std::string Path(const std::string& name) { return dir_ / name; }
  std::string File(const std::string& name) { return testing::ReadFile(dir_ / name); }
  bool Exists(const std::string& name) {
    return std::filesystem::exists(std::filesystem::symlink_status(dir_ / name));
  }
  void Put(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    testing::WriteFile(path.string(), bytes);
  }
  void MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(dir_.path() / name);
  }
  // Removes everything in the directory.
  void Clear() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
  }
  testing::TempDir dir_;
};

// --- Full disk ---

TEST_F(FaultTest, FullDiskStopsReadAtTheFirstRecord) {
  for (const char* name : {"a", "b", "c"}) Put(std::string(name) + ".txt", Chart(name));
  const Outcome run = In({"read", "*.txt", "/dev/full"});
  EXPECT_EQ(run.output, ReadStart("*.txt", "/dev/full") + "  a.txt\nunable to write /dev/full\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(FaultTest, FullDiskStopsWriteOfALargeReport) {
  // A report of more than a megabyte, far beyond any output buffer, so that
  // the disk is found full long before the report's end.
  std::string datafile;
  for (int i = 0; i < 100000; ++i) datafile += Record("Person " + std::to_string(i));
  Put("people.dat", datafile);
  const Outcome run = In({"write", "people.dat", "/dev/full"});
  EXPECT_EQ(run.output, WriteStart("people.dat", "/dev/full") +
                            "  people.dat\nGenerating text /dev/full...\n"
                            "unable to write /dev/full\n");
  EXPECT_EQ(run.status, 1);
}

TEST_F(FaultTest, DiskFullingUpMidRunKeepsTheRecordsBeforeWhole) {
  const std::vector<std::string> names = {"Anna", "Ben", "Cleo", "Dora"};
  std::string full;
  for (const std::string& name : names) {
    Put(name + ".txt", Chart(name));
    full += Record(name);
  }
  // Room for Anna's and Ben's records and "\nName=Cle" of Cleo's.
  const std::size_t room = Record("Anna").size() + Record("Ben").size() + 9;
  const Outcome read = In({"read", "*.txt", "people.dat"}, {.file_size = room});
  EXPECT_EQ(read.output, ReadStart("*.txt", "people.dat") +
                             "  Anna.txt\n  Ben.txt\n  Cleo.txt\nunable to write people.dat\n");
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(File("people.dat"), full.substr(0, room));

  // The whole records load, and so does what came of the cut one.
  const Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.output, WriteStart("people.dat", "report.txt") +
                              "  people.dat\n"
                              "warning: missing END marker detected at EOF\n"
                              "Generating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
  EXPECT_EQ(SunInAries(File("report.txt")), (std::vector<std::string>{"Anna", "Ben"}));

  // A report that does not fit: what fits is its beginning.
  const std::string report = File("report.txt");
  const Outcome cut = In({"write", "people.dat", "cut.txt"}, {.file_size = 100});
  EXPECT_EQ(cut.output, WriteStart("people.dat", "cut.txt") +
                            "  people.dat\n"
                            "warning: missing END marker detected at EOF\n"
                            "Generating text cut.txt...\n"
                            "unable to write cut.txt\n");
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(File("cut.txt"), report.substr(0, 100));
}

// --- Files that cannot be opened or read ---
// (main_test.cc has the unreadable chart and datafile, and the datafile and
// report that are directories.)

// Each case starts from an empty directory with these files.
void PutCharts(FaultTest& t) {
  t.Clear();
  t.Put("a.txt", Chart("A"));
  t.Put("c.txt", Chart("C"));
}
void PutDatafiles(FaultTest& t) {
  t.Clear();
  t.Put("a.dat", Record("A"));
  t.Put("c.dat", Record("C"));
}

TEST_F(FaultTest, ReadInputsAndOutputs) {
  const std::string start = ReadStart("*.txt", "people.dat");
  {
    SCOPED_TRACE("a chart whose reading fails after a good one");
    PutCharts(*this);
    ASSERT_EQ(::symlink("/proc/self/mem", Path("b.txt").c_str()), 0);
    const Outcome run = In({"read", "*.txt", "people.dat"});
    EXPECT_EQ(run.output, start + "  a.txt\n  b.txt\nunable to read b.txt\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File("people.dat"), Record("A"));
  }
  {
    SCOPED_TRACE("a directory among the charts is no chart");
    PutCharts(*this);
    MakeDirectory("b.txt");
    const Outcome run = In({"read", "*.txt", "people.dat"});
    EXPECT_EQ(run.output, start + "  a.txt\n  c.txt\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(File("people.dat"), Record("A") + Record("C"));
  }
  {
    SCOPED_TRACE("a missing chart matches nothing");
    PutCharts(*this);
    const Outcome run = In({"read", "b.txt", "people.dat"});
    EXPECT_EQ(run.output, ReadStart("b.txt", "people.dat"));
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(Exists("people.dat"));
  }
  {
    SCOPED_TRACE("a datafile in a missing directory");
    PutCharts(*this);
    const Outcome run = In({"read", "*.txt", "missing/people.dat"});
    EXPECT_EQ(run.output, ReadStart("*.txt", "missing/people.dat") +
                              "  a.txt\nunable to open missing/people.dat for writing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(Exists("missing"));
  }
  {
    SCOPED_TRACE("a datafile without write permission");
    PutCharts(*this);
    const std::string earlier = Record("Earlier");
    Put("people.dat", earlier);
    ::chmod(Path("people.dat").c_str(), 0444);
    const Outcome run = In({"read", "*.txt", "people.dat"}, {.unprivileged = true});
    EXPECT_EQ(run.output, start + "  a.txt\nunable to open people.dat for writing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File("people.dat"), earlier);
  }
  {
    SCOPED_TRACE("a datafile in a directory without write permission");
    PutCharts(*this);
    MakeDirectory("locked");
    ::chmod(Path("locked").c_str(), 0555);
    const Outcome run = In({"read", "*.txt", "locked/people.dat"}, {.unprivileged = true});
    EXPECT_EQ(run.output, ReadStart("*.txt", "locked/people.dat") +
                              "  a.txt\nunable to open locked/people.dat for writing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(Exists("locked/people.dat"));
  }
}

TEST_F(FaultTest, WriteInputsAndOutputs) {
  const std::string start = WriteStart("*.dat", "report.txt");
  {
    SCOPED_TRACE("a datafile whose reading fails after a good one");
    PutDatafiles(*this);
    ASSERT_EQ(::symlink("/proc/self/mem", Path("b.dat").c_str()), 0);
    const Outcome run = In({"write", "*.dat", "report.txt"});
    EXPECT_EQ(run.output, start + "  a.dat\n  b.dat\nunable to read b.dat\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(Exists("report.txt"));
  }
  {
    SCOPED_TRACE("a directory among the datafiles is no datafile");
    PutDatafiles(*this);
    MakeDirectory("b.dat");
    const Outcome run = In({"write", "*.dat", "report.txt"});
    EXPECT_EQ(run.output, start + "  a.dat\n  c.dat\nGenerating text report.txt...\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(SunInAries(File("report.txt")), (std::vector<std::string>{"A", "C"}));
  }
  {
    SCOPED_TRACE("a missing datafile matches nothing");
    PutDatafiles(*this);
    const Outcome run = In({"write", "b.dat", "report.txt"});
    EXPECT_EQ(run.output, WriteStart("b.dat", "report.txt") +
                              "Generating text report.txt...\n"
                              "nothing to write; no data available\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(File("report.txt").find("\n\nNO DATA =(\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("a report in a missing directory");
    PutDatafiles(*this);
    const Outcome run = In({"write", "*.dat", "missing/report.txt"});
    EXPECT_EQ(run.output, WriteStart("*.dat", "missing/report.txt") +
                              "  a.dat\n  c.dat\nGenerating text missing/report.txt...\n"
                              "unable to open missing/report.txt for writing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(Exists("missing"));
  }
  {
    SCOPED_TRACE("a report without write permission");
    PutDatafiles(*this);
    const std::string earlier = "an earlier report\n";
    Put("report.txt", earlier);
    ::chmod(Path("report.txt").c_str(), 0444);
    const Outcome run = In({"write", "*.dat", "report.txt"}, {.unprivileged = true});
    EXPECT_EQ(run.output, start +
                              "  a.dat\n  c.dat\nGenerating text report.txt...\n"
                              "unable to open report.txt for writing\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File("report.txt"), earlier);
  }
}

// --- Killed mid-run ---

TEST_F(FaultTest, KilledReadLeavesWholeRecordsAndWriteLoadsThem) {
  constexpr int kCharts = 400;
  std::string full;
  std::vector<std::string> names;
  for (int i = 0; i < kCharts; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Person %04d", i);
    names.emplace_back(name);
    Put("charts/" + names.back() + ".txt", Chart(name));
    full += Record(name);
  }
  const std::string pattern = "charts/*.txt";

  // A whole run sets the scale of the kill times.
  const auto begin = std::chrono::steady_clock::now();
  const Outcome whole = In({"read", pattern, "whole.dat"});
  const auto whole_time = std::chrono::steady_clock::now() - begin;
  ASSERT_EQ(whole.status, 0);
  ASSERT_EQ(File("whole.dat"), full);
  const long whole_us = std::chrono::duration_cast<std::chrono::microseconds>(whole_time).count();

  std::mt19937 random(20240611);
  int cut_runs = 0;  // runs that were stopped with some records written, not all
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Put("people.dat", "");
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = Start({"read", pattern, "people.dat"}, dir_.path().string(), {}, null_fd);
    ::close(null_fd);
    const long delay_us = std::uniform_int_distribution<long>(0, whole_us)(random);
    const timespec delay{delay_us / 1000000, (delay_us % 1000000) * 1000};
    ::nanosleep(&delay, nullptr);
    ::kill(child, SIGKILL);
    Wait(child);

    // What was written is the beginning of what a whole run writes: every
    // record is whole except perhaps the last.
    const std::string left = File("people.dat");
    ASSERT_EQ(full.compare(0, left.size(), left), 0) << "not a beginning of the whole datafile";
    std::size_t whole_records = 0;
    std::size_t whole_size = 0;
    while (whole_records < names.size() &&
           whole_size + Record(names[whole_records]).size() <= left.size()) {
      whole_size += Record(names[whole_records++]).size();
    }
    if (whole_records > 0 && whole_records < names.size()) ++cut_runs;
    // The rest may open a record (then loaded, with a warning unless its
    // End made it), or be the bare name keyword.
    const std::string tail = left.substr(whole_size);
    const bool opened = tail.find("Name=") != std::string::npos;
    const bool cut_record = opened && tail.find("\nEnd") == std::string::npos;

    const Outcome write = In({"write", "people.dat", "report.txt"});
    std::string expected = WriteStart("people.dat", "report.txt") + "  people.dat\n";
    if (cut_record) expected += "warning: missing END marker detected at EOF\n";
    if (tail == "\nName") {  // five lines to a record, then an empty one and this
      expected += "warning: name line without '=' skipped (line " +
                  std::to_string(5 * whole_records + 2) + ")\n";
    }
    expected += "Generating text report.txt...\n";
    if (whole_records == 0 && !opened) expected += "nothing to write; no data available\n";
    EXPECT_EQ(write.output, expected);
    EXPECT_EQ(write.status, 0);
    std::vector<std::string> listed = SunInAries(File("report.txt"));
    if (listed.size() == whole_records + 1 && listed.back() == names[whole_records]) {
      listed.pop_back();  // the record of the rest, when its Sun line made it
    }
    EXPECT_EQ(listed, std::vector<std::string>(names.begin(), names.begin() + whole_records));
    std::filesystem::remove(dir_ / "report.txt");
  }
  // Kill times within a whole run's time must stop some runs half-way.
  EXPECT_GT(cut_runs, 0);
}

// --- Concurrent appends ---

TEST_F(FaultTest, ConcurrentReadsAppendWholeRecords) {
  constexpr int kRuns = 4;
  constexpr int kCharts = 2000;
  std::vector<std::vector<std::string>> records(kRuns);
  for (int run = 0; run < kRuns; ++run) {
    for (int i = 0; i < kCharts; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "Run %d person %04d", run, i);
      Put("run" + std::to_string(run) + "/" + std::to_string(10000 + i) + ".txt", Chart(name));
      records[run].push_back(Record(name));
    }
  }
  std::vector<pid_t> children;
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (int run = 0; run < kRuns; ++run) {
    children.push_back(Start({"read", "run" + std::to_string(run) + "/*.txt", "people.dat"},
                             dir_.path().string(), {}, null_fd));
  }
  ::close(null_fd);
  for (const pid_t child : children) EXPECT_EQ(Wait(child), 0);

  // Every record whole and each run's records in its order: taking records
  // off the front of the file, each must be the next one of some run.
  const std::string datafile = File("people.dat");
  std::vector<std::size_t> next(kRuns, 0);
  std::size_t at = 0;
  std::size_t count = 0;
  while (at < datafile.size()) {
    bool found = false;
    for (int run = 0; run < kRuns && !found; ++run) {
      if (next[run] < records[run].size() &&
          datafile.compare(at, records[run][next[run]].size(), records[run][next[run]]) == 0) {
        at += records[run][next[run]++].size();
        found = true;
      }
    }
    ASSERT_TRUE(found) << "no whole record at byte " << at << ": " << datafile.substr(at, 80);
    ++count;
  }
  EXPECT_EQ(count, static_cast<std::size_t>(kRuns * kCharts));

  const Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.output, WriteStart("people.dat", "report.txt") +
                              "  people.dat\nGenerating text report.txt...\n");
  EXPECT_EQ(SunInAries(File("report.txt")).size(), static_cast<std::size_t>(kRuns * kCharts));
}

// --- Hostile input ---

// Bytes of no letter, so that no keyword can occur in them, with line feeds.
std::string LetterFreeBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    const unsigned v = random() % 256;
    c = static_cast<char>(((v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z')) ? v + 128 : v);
  }
  return bytes;
}

TEST_F(FaultTest, BinaryFiles) {
  Put("binary.txt", LetterFreeBytes(1 << 20, 1));
  Put("binary-body.txt", "Astrolog 7.80 chart for Bin\n" + LetterFreeBytes(1 << 20, 2));
  const Outcome chart = In({"read", "binary.txt", "people.dat"}, kMeasured);
  EXPECT_EQ(chart.output, ReadStart("binary.txt", "people.dat") +
                              "  binary.txt\n"
                              "Unable to find person's name in chart binary.txt.\n"
                              "Is it an Astrolog v5.30 compatible chart?\n");
  EXPECT_EQ(chart.status, 1);
  ExpectBoundedMemory(chart);
  const Outcome body = In({"read", "binary-body.txt", "people.dat"});
  EXPECT_EQ(body.status, 0);
  EXPECT_EQ(File("people.dat"), "\nName=Bin\nEnd\n\n");

  Put("binary.dat", LetterFreeBytes(1 << 20, 3));
  const Outcome datafile = In({"write", "binary.dat", "report.txt"}, kMeasured);
  EXPECT_EQ(datafile.output, WriteStart("binary.dat", "report.txt") +
                                 "  binary.dat\nGenerating text report.txt...\n"
                                 "nothing to write; no data available\n");
  EXPECT_EQ(datafile.status, 0);
  ExpectBoundedMemory(datafile);

  // Random bytes thick with the format's words: whatever they give, it is
  // only warnings of the known kinds, and no crash.
  std::mt19937 random(4);
  const std::string parts[] = {"Name", "nAmE=", "End", "=",    "Sun",
                               "Ari",  "\n",    "\r",  "\r\n", std::string(1, '\0'),
                               "\xFF", " 5",    "R",   "x"};
  std::string words;
  while (words.size() < (1 << 20)) words += parts[random() % std::size(parts)];
  Put("words.dat", words);
  const Outcome noisy = In({"write", "words.dat", "report.txt"}, kMeasured);
  EXPECT_EQ(noisy.status, 0);
  ExpectBoundedMemory(noisy);
  const std::string head = WriteStart("words.dat", "report.txt") + "  words.dat\n";
  ASSERT_EQ(noisy.output.compare(0, head.size(), head), 0);
  std::size_t at = head.size();
  int warnings = 0;
  while (at < noisy.output.size()) {
    const std::size_t end = noisy.output.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string line = noisy.output.substr(at, end - at);
    at = end + 1;
    if (line == "Generating text report.txt...") break;
    ++warnings;
    const bool known =
        line.starts_with("warning: missing end marker; chart already active (line ") ||
        line.starts_with("warning: misplaced END marker detected (line ") ||
        line.starts_with("warning: long name cut (line ") ||
        line.starts_with("warning: name line without '=' skipped (line ") ||
        line == "warning: missing END marker detected at EOF";
    EXPECT_TRUE(known) << line;
  }
  EXPECT_EQ(noisy.output.substr(at), "");
  EXPECT_GT(warnings, 1000);
}

// A file of head, size bytes of filler and tail, written piece by piece.
void PutLarge(const std::string& path, const std::string& head, std::size_t size, char filler,
              const std::string& tail) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(head.data(), 1, head.size(), file);
  const std::string block(1 << 20, filler);
  for (std::size_t left = size; left > 0;) {
    const std::size_t n = std::min(left, block.size());
    std::fwrite(block.data(), 1, n, file);
    left -= n;
  }
  std::fwrite(tail.data(), 1, tail.size(), file);
  ASSERT_EQ(std::fclose(file), 0);
}

TEST_F(FaultTest, HundredMebibyteLine) {
  constexpr std::size_t kLine = 100 << 20;
  PutLarge(Path("long.txt"), "Astrolog 7.80 chart for Anna\n", kLine, 'x', "\nSun : 21Ari14\n");
  const Outcome read = In({"read", "long.txt", "people.dat"}, kMeasured);
  EXPECT_EQ(read.output, ReadStart("long.txt", "people.dat") + "  long.txt\n");
  EXPECT_EQ(read.status, 0);
  ExpectBoundedMemory(read);
  EXPECT_EQ(File("people.dat"), Record("Anna"));
  std::filesystem::remove(dir_ / "long.txt");

  // The long line counts as kLine / 199 pieces of 199 characters and one
  // more with the rest, which shifts the line number of the last End.
  PutLarge(Path("long.dat"), "Name=Anna\n", kLine, 'x', "\nSun=21Ari14 \nEnd\nEnd\n");
  const Outcome write = In({"write", "long.dat", "report.txt"}, kMeasured);
  const std::size_t last_end = 1 + (kLine / 199 + 1) + 3;
  EXPECT_EQ(write.output, WriteStart("long.dat", "report.txt") +
                              "  long.dat\nwarning: misplaced END marker detected (line " +
                              std::to_string(last_end) + ")\nGenerating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
  ExpectBoundedMemory(write);
  EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{"Anna"});
}

TEST_F(FaultTest, NulBytesAndCarriageReturns) {
  using namespace std::string_literals;
  Put("nul.txt",
      "Astrolog 7.80 chart for An\0na\nSun : 21A\0ri14\nMoon:  3Ari05\n\0\0\0\nMars: 1\0"s);
  Put("returns.txt", "Astrolog 7.80 chart for Cee\r\r\n\r\r\r\r\n" + std::string(500, '\r') +
                         "\nSun : 21Ari14\r\r\n\r");
  Put("only-returns.txt", "\r\r\r\r\nAstrolog 7.80 chart for Dee\n");
  const Outcome read = In({"read", "[nr]*.txt", "people.dat"});
  EXPECT_EQ(read.output, ReadStart("[nr]*.txt", "people.dat") + "  nul.txt\n  returns.txt\n");
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(File("people.dat"), "\nName=An\nMoon= 3Ari 5 \nEnd\n\n" + Record("Cee"));
  const Outcome no_name = In({"read", "only-returns.txt", "people.dat"});
  EXPECT_EQ(no_name.output, ReadStart("only-returns.txt", "people.dat") +
                                "  only-returns.txt\n"
                                "Unable to find person's name in chart only-returns.txt.\n"
                                "Is it an Astrolog v5.30 compatible chart?\n");
  EXPECT_EQ(no_name.status, 1);

  Put("people.dat", File("people.dat") + "Name=Be\0n\nSun=21Ari14 \0R\n\0End\nEnd\n"s +
                        "Name=Dee\r\n\r\r\r\n" + std::string(1000, '\r') +
                        "\nSun=21Ari14 \r\r\nEnd\r\n\r");
  const Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.output, WriteStart("people.dat", "report.txt") +
                              "  people.dat\nGenerating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
  const std::string report = File("report.txt");
  EXPECT_EQ(SunInAries(report), (std::vector<std::string>{"Cee", "Be", "Dee"}));
  EXPECT_NE(report.find("\n  Moon in Aries\n   An [3 deg]\n"), std::string::npos);
}

TEST_F(FaultTest, NamesOfTenThousandBytesAndInvalidUtf8) {
  std::string umlauts;
  while (umlauts.size() < 10000) umlauts += "\xC3\xA4";  // ä
  const std::string invalid(10000, '\xC3');              // lead bytes without continuation
  // A valid euro sign (3 bytes) that would straddle the cut after invalid bytes.
  const std::string straddling = std::string(49, '\xFF') + "\xE2\x82\xAC" + std::string(9948, 'x');
  struct Case {
    std::string name;
    std::string kept;
  } cases[] = {
      {umlauts, umlauts.substr(0, 50)},
      {invalid, invalid.substr(0, 51)},
      {straddling, straddling.substr(0, 49)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("a name of bytes " + std::to_string(static_cast<unsigned char>(c.name[0])) +
                 " to " + std::to_string(static_cast<unsigned char>(c.name.back())));
    // The name starts in column 10, so that 89 of its bytes are in the first
    // line's first piece of 99 characters.
    Put("long.txt", "chart for " + c.name + "\nSun : 21Ari14\n");
    std::filesystem::remove(dir_ / "people.dat");
    const Outcome read = In({"read", "long.txt", "people.dat"}, kMeasured);
    EXPECT_EQ(read.output, ReadStart("long.txt", "people.dat") +
                               "  long.txt\nwarning: long name cut (line 1)\n");
    EXPECT_EQ(read.status, 0);
    ExpectBoundedMemory(read);
    EXPECT_EQ(File("people.dat"), Record(c.kept));

    Put("long.dat", "Name=" + c.name + "\nSun=21Ari14 \nEnd\n");
    const Outcome write = In({"write", "long.dat", "report.txt"});
    EXPECT_EQ(write.output, WriteStart("long.dat", "report.txt") +
                                "  long.dat\nwarning: long name cut (line 1)\n"
                                "Generating text report.txt...\n");
    EXPECT_EQ(write.status, 0);
    EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{c.kept});
    std::filesystem::remove(dir_ / "report.txt");
  }

  // A name line of 10,004 characters whose name is "End" over and over: its
  // second piece ends the record, every later piece is a misplaced end line.
  std::string ends;
  while (ends.size() < 9999) ends += "End";
  Put("ends.dat", "Name=" + ends + "\n");
  const Outcome write = In({"write", "ends.dat", "report.txt"});
  std::string expected =
      WriteStart("ends.dat", "report.txt") + "  ends.dat\nwarning: long name cut (line 1)\n";
  for (int line = 3; line <= 10004 / 199 + 1; ++line) {
    expected += "warning: misplaced END marker detected (line " + std::to_string(line) + ")\n";
  }
  EXPECT_EQ(write.output, expected + "Generating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
}

TEST_F(FaultTest, HundredThousandEndLines) {
  std::string ends;
  for (int i = 0; i < 100000; ++i) ends += "End\n";
  Put("ends.dat", "Name=Eve\nSun=21Ari14 \n" + ends);
  const Outcome run = In({"write", "ends.dat", "report.txt"}, kMeasured);
  std::string expected = WriteStart("ends.dat", "report.txt") + "  ends.dat\n";
  for (int line = 4; line <= 100002; ++line) {
    expected += "warning: misplaced END marker detected (line " + std::to_string(line) + ")\n";
  }
  EXPECT_EQ(run.output, expected + "Generating text report.txt...\n");
  EXPECT_EQ(run.status, 0);
  ExpectBoundedMemory(run);
  EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{"Eve"});
}

}  // namespace
}  // namespace skyl
