// Fault tests: run the built skyl against full disks, files it cannot open,
// read or write, kills at random moments, concurrent runs and hostile input,
// and check its messages, exit status, files and peak memory.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"
#include "testing/sanitizers.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

using testing::Outcome;

// Starts the program as a separate process on prepared input, then compares its whole output, its
// exit status and the files it leaves with texts built from ReadStart, WriteStart, Chart and
// Record. Its read command appends a record per chart to a datafile, and its write command loads
// datafiles and prints a report. Several tests chain the two, so that the second run shows whether
// what a broken or odd first run left still loads. Runs within a test share one directory, so
// files left by an earlier run are overwritten, cleared or removed where they would change the
// next result.
const testing::RunOptions kMeasured{.measure_memory = true};

// What a run may take at most: its buffers are of fixed size, whatever the
// input holds.
void ExpectBoundedMemory(const Outcome& run) {
  // A peak of zero would pass the upper limit below without proving anything, so it is failed
  // first.
  EXPECT_GT(run.peak_rss_kib, 0) << "not measured";
  // A sanitizer's shadow memory would be counted too, and under
  // AddressSanitizer the freed blocks it keeps in quarantine: twice the room
  // there, none under ThreadSanitizer.
  if (!testing::kUnderThreadSanitizer) {
    // The limit is in KiB: 64 * 1024 = 65536, or 131072 under AddressSanitizer. The line of 100
    // MiB used further down is 102400 KiB, so without a sanitizer a run that kept it in memory
    // would exceed the limit.
    EXPECT_LT(run.peak_rss_kib, (testing::kUnderAddressSanitizer ? 128 : 64) * 1024);
  }
}

// Adds nothing to SkylTest; it names the suite and is the type through which the prepare functions
// of FileCase reach the test's directory.
class FaultTest : public SkylTest {};

// --- Files that cannot be opened, read or written, and full disks ---

// Each case starts from a directory that holds the charts a.txt and c.txt and
// the datafiles a.dat and c.dat, of the people A and C.
struct FileCase {
  const char* what;
  void (*prepare)(FaultTest&);  // then changes it, if not null
  std::vector<std::string> args;
  bool unprivileged;
  std::string out;
  int status;
  // The files afterwards: their bytes, or nullopt where there is none.
  std::vector<std::pair<std::string, std::optional<std::string>>> files;
  std::vector<std::string> listed{};  // if any: who report.txt lists under Sun in Aries
  std::string err{};                  // on standard error
};

TEST_F(FaultTest, FilesThatCannotBeOpenedReadOrWritten) {
  const std::string read = ReadStart("*.txt", "people.dat");
  const std::string write = WriteStart("*.dat", "report.txt");
  const std::string generating = "Generating text report.txt...\n";
  const FileCase cases[] = {
      {"a chart that cannot be opened",
       [](FaultTest& t) { ::chmod(t.Path("a.txt").c_str(), 0); },
       {"read", "*.txt", "people.dat"},
       true,
       read + "  a.txt\nunable to open a.txt\n",
       1,
       {{"people.dat", std::nullopt}}},
      {"a chart that cannot be opened after a good one",
       [](FaultTest& t) {
         t.Put("b.txt", Chart("B"));
         ::chmod(t.Path("b.txt").c_str(), 0);
       },
       {"read", "*.txt", "people.dat"},
       true,
       read + "  a.txt\n  b.txt\nunable to open b.txt\n",
       1,
       {{"people.dat", Record("A")}}},
      {"a chart whose reading fails after a good one",
       [](FaultTest& t) { ASSERT_EQ(::symlink("/proc/self/mem", t.Path("b.txt").c_str()), 0); },
       {"read", "*.txt", "people.dat"},
       false,
       read + "  a.txt\n  b.txt\nunable to read b.txt\n",
       1,
       {{"people.dat", Record("A")}}},
      {"a directory among the charts is no chart",
       [](FaultTest& t) { t.MakeDirectory("b.txt"); },
       {"read", "*.txt", "people.dat"},
       false,
       read + "  a.txt\n  c.txt\n",
       0,
       {{"people.dat", Record("A") + Record("C")}}},
      {"a missing chart matches nothing",
       nullptr,
       {"read", "b.txt", "people.dat"},
       false,
       ReadStart("b.txt", "people.dat"),
       1,
       {{"people.dat", std::nullopt}},
       {},
       "skyl: no file matches 'b.txt'\n"},
      {"a datafile on a full disk: the first record stops the run",
       nullptr,
       {"read", "*.txt", "/dev/full"},
       false,
       ReadStart("*.txt", "/dev/full") + "  a.txt\nunable to write /dev/full\n",
       1,
       {}},
      {"a datafile that is a directory",
       [](FaultTest& t) { t.MakeDirectory("people.dat"); },
       {"read", "*.txt", "people.dat"},
       false,
       read + "  a.txt\nunable to open people.dat for writing\n",
       1,
       {}},
      {"a datafile in a missing directory",
       nullptr,
       {"read", "*.txt", "missing/people.dat"},
       false,
       ReadStart("*.txt", "missing/people.dat") +
           "  a.txt\nunable to open missing/people.dat for writing\n",
       1,
       {{"missing", std::nullopt}}},
      {"a datafile without write permission",
       [](FaultTest& t) {
         t.Put("people.dat", Record("Earlier"));
         ::chmod(t.Path("people.dat").c_str(), 0444);
       },
       {"read", "*.txt", "people.dat"},
       true,
       read + "  a.txt\nunable to open people.dat for writing\n",
       1,
       {{"people.dat", Record("Earlier")}}},
      {"a datafile in a directory without write permission",
       [](FaultTest& t) {
         t.MakeDirectory("locked");
         ::chmod(t.Path("locked").c_str(), 0555);
       },
       {"read", "*.txt", "locked/people.dat"},
       true,
       ReadStart("*.txt", "locked/people.dat") +
           "  a.txt\nunable to open locked/people.dat for writing\n",
       1,
       {{"locked/people.dat", std::nullopt}}},

      {"a datafile that cannot be opened after a good one",
       [](FaultTest& t) {
         t.Put("b.dat", Record("B"));
         ::chmod(t.Path("b.dat").c_str(), 0);
       },
       {"write", "*.dat", "report.txt"},
       true,
       write + "  a.dat\n  b.dat\nunable to open b.dat for reading\n",
       1,
       {{"report.txt", std::nullopt}}},
      {"a datafile whose reading fails after a good one",
       [](FaultTest& t) { ASSERT_EQ(::symlink("/proc/self/mem", t.Path("b.dat").c_str()), 0); },
       {"write", "*.dat", "report.txt"},
       false,
       write + "  a.dat\n  b.dat\nunable to read b.dat\n",
       1,
       {{"report.txt", std::nullopt}}},
      {"a directory among the datafiles is no datafile",
       [](FaultTest& t) { t.MakeDirectory("b.dat"); },
       {"write", "*.dat", "report.txt"},
       false,
       write + "  a.dat\n  c.dat\n" + generating,
       0,
       {},
       {"A", "C"}},
      {"a missing datafile matches nothing",
       nullptr,
       {"write", "b.dat", "report.txt"},
       false,
       WriteStart("b.dat", "report.txt") + generating + "nothing to write; no data available\n",
       1,
       {{"report.txt", kNoDataReport}},
       {},
       "skyl: no file matches 'b.dat'\n"},
      {"a report on a full disk",
       nullptr,
       {"write", "a.dat", "/dev/full"},
       false,
       WriteStart("a.dat", "/dev/full") +
           "  a.dat\nGenerating text /dev/full...\nunable to write /dev/full\n",
       1,
       {}},
      {"a report of more than a megabyte, far beyond any output buffer, on a full disk",
       [](FaultTest& t) {
         std::string datafile;
         for (int i = 0; i < 100000; ++i) datafile += Record("Person " + std::to_string(i));
         t.Put("big.dat", datafile);
       },
       {"write", "big.dat", "/dev/full"},
       false,
       WriteStart("big.dat", "/dev/full") +
           "  big.dat\nGenerating text /dev/full...\nunable to write /dev/full\n",
       1,
       {}},
      {"a report that is a directory",
       [](FaultTest& t) { t.MakeDirectory("report.txt"); },
       {"write", "*.dat", "report.txt"},
       false,
       write + "  a.dat\n  c.dat\n" + generating + "unable to open report.txt for writing\n",
       1,
       {}},
      {"a report in a missing directory",
       nullptr,
       {"write", "*.dat", "missing/report.txt"},
       false,
       WriteStart("*.dat", "missing/report.txt") +
           "  a.dat\n  c.dat\nGenerating text missing/report.txt...\n"
           "unable to open missing/report.txt for writing\n",
       1,
       {{"missing", std::nullopt}}},
      {"a report without write permission",
       [](FaultTest& t) {
         t.Put("report.txt", "an earlier report\n");
         ::chmod(t.Path("report.txt").c_str(), 0444);
       },
       {"write", "*.dat", "report.txt"},
       true,
       write + "  a.dat\n  c.dat\n" + generating + "unable to open report.txt for writing\n",
       1,
       {{"report.txt", "an earlier report\n"}}},
  };
  // Cases run as nobody need a build that nobody may reach.
  const bool unprivileged_runs = testing::UnprivilegedCanRun(SKYL_BINARY);
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.unprivileged && !unprivileged_runs) continue;
    Clear();
    Put("a.txt", Chart("A"));
    Put("c.txt", Chart("C"));
    Put("a.dat", Record("A"));
    Put("c.dat", Record("C"));
    if (c.prepare != nullptr) c.prepare(*this);
    const Outcome run = Direct(c.args, {.unprivileged = c.unprivileged});
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    for (const auto& [name, bytes] : c.files) {
      if (bytes) {
        EXPECT_EQ(File(name), *bytes) << name;
      } else {
        EXPECT_FALSE(Exists(name)) << name;
      }
    }
    if (!c.listed.empty()) {
      EXPECT_EQ(SunInAries(File("report.txt")), c.listed);
    }
  }
}

TEST_F(FaultTest, AFileSizeLimitMidRecordOrReportTakesItBack) {
  const std::vector<std::string> names = {"Anna", "Ben", "Cleo", "Dora"};
  for (const std::string& name : names) Put(name + ".txt", Chart(name));
  const std::string whole = Record("Zed") + Record("Anna") + Record("Ben");
  // Room for Zed's, Anna's and Ben's records and "\nName=Cle" of Cleo's.
  const std::size_t room = whole.size() + 9;
  // The runner ignores SIGXFSZ under a file-size limit; env gives the
  // program the signal's default action, as a user's shell would.
  const bool default_signal =
      testing::Run("/usr/bin/env", {"--default-signal=XFSZ", "true"}).status == 0;
  for (const bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "SIGXFSZ ignored" : "SIGXFSZ by default");
    if (!ignored && !default_signal) continue;
    const std::string program = ignored ? SKYL_BINARY : "/usr/bin/env";
    std::vector<std::string> prefix;
    if (!ignored) prefix = {"--default-signal=XFSZ", SKYL_BINARY};
    const auto run = [&](std::vector<std::string> args, std::size_t limit) {
      args.insert(args.begin(), prefix.begin(), prefix.end());
      return testing::Run(program, args,
                          {.cwd = dir_.path().string(), .limits = {{RLIMIT_FSIZE, limit}}});
    };
    Put("people.dat", Record("Zed"));
    const Outcome read = run({"read", "*.txt", "people.dat"}, room);
    EXPECT_EQ(read.out, ReadStart("*.txt", "people.dat") +
                            "  Anna.txt\n  Ben.txt\n  Cleo.txt\nunable to write people.dat\n");
    EXPECT_EQ(read.err, "");
    EXPECT_EQ(read.signal, 0);
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(File("people.dat"), whole);

    // A report that does not fit leaves the report file as it was.
    Put("cut.txt", "EARLIER\n");
    const Outcome cut = run({"write", "people.dat", "cut.txt"}, 100);
    EXPECT_EQ(cut.out, WriteStart("people.dat", "cut.txt") +
                           "  people.dat\nGenerating text cut.txt...\nunable to write cut.txt\n");
    EXPECT_EQ(cut.err, "");
    EXPECT_EQ(cut.signal, 0);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(File("cut.txt"), "EARLIER\n");
  }
  // What a killed run can still leave, a record cut short, loads all the
  // same.
  Put("people.dat", whole + Record("Cleo").substr(0, 9));
  const Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.out, WriteStart("people.dat", "report.txt") +
                           "  people.dat\n"
                           "warning: missing END marker detected at EOF\n"
                           "Generating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
  EXPECT_EQ(SunInAries(File("report.txt")), (std::vector<std::string>{"Zed", "Anna", "Ben"}));
}

// --- Killed mid-run ---

TEST_F(FaultTest, KilledReadLeavesWholeRecordsAndWriteLoadsThem) {
  constexpr int kCharts = 400;
  std::string full;
  std::vector<std::string> names;
  for (int i = 0; i < kCharts; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Person %04d", i);
    // Four digits with leading zeros make the order of the file names that of the numbers, so full
    // matches the order in which the charts are read.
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

  // The fixed seed repeats the random sequence, but the delays still depend on the time measured
  // above, so the rounds are not cut at the same bytes on each execution.
  std::mt19937 random(20240611);
  // Guards against a test that proves nothing: if each kill came before the first record or after
  // the last, the checks in the loop would pass without having seen a cut file.
  int cut_runs = 0;  // runs that were stopped with some records written, not all
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Read appends, so each round needs an empty datafile. Creating it here also means that there
    // is a file to look at when the child is killed before opening it.
    Put("people.dat", "");
    const pid_t child = StartIn({"read", pattern, "people.dat"});
    const long delay_us = std::uniform_int_distribution<long>(0, whole_us)(random);
    // The nanoseconds must stay below one second, hence the split: 1,250,000 microseconds become 1
    // second and 250,000,000 nanoseconds.
    const timespec delay{delay_us / 1000000, (delay_us % 1000000) * 1000};
    ::nanosleep(&delay, nullptr);
    ::kill(child, SIGKILL);
    // Waiting comes before looking at the file, so that the child can write no more. A child that
    // finished before the kill keeps its process id until this wait, so the signal cannot reach
    // another process.
    testing::Wait(child);

    // What was written is the beginning of what a whole run writes: every
    // record is whole except perhaps the last.
    const std::string left = File("people.dat");
    // Also fails when left is longer than full. The count below compares sizes alone, which is
    // enough only because the bytes are known to match here; hence the assertion that ends the
    // test.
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
    // An end line counts even when the cut took the line feeds after it: a rest ending in "\nEnd"
    // gives no warning, one ending in "\nEn" does.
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
    EXPECT_EQ(write.out, expected);
    EXPECT_EQ(write.status, 0);
    std::vector<std::string> listed = SunInAries(File("report.txt"));
    // The size is compared first, which keeps the index in range: with all 400 records whole,
    // listed would need 401 entries to get to names[400]. A cut record may be listed or not,
    // depending on how much of its Sun line was written.
    if (listed.size() == whole_records + 1 && listed.back() == names[whole_records]) {
      listed.pop_back();  // the record of the rest, when its Sun line made it
    }
    EXPECT_EQ(listed, std::vector<std::string>(names.begin(), names.begin() + whole_records));
    // Otherwise a write that produced no report in the next round would be judged by this one.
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
      // Starting at 10000 gives all numbers five digits, so the pattern yields the charts in the
      // order of i.
      Put("run" + std::to_string(run) + "/" + std::to_string(10000 + i) + ".txt", Chart(name));
      records[run].push_back(Record(name));
    }
  }
  std::vector<pid_t> children;
  for (int run = 0; run < kRuns; ++run) {
    // All runs are started before the first is waited for, so that they overlap, and all append to
    // the same datafile.
    children.push_back(StartIn({"read", "run" + std::to_string(run) + "/*.txt", "people.dat"}));
  }
  for (const pid_t child : children) EXPECT_EQ(testing::Wait(child).status, 0);

  // Every record whole and each run's records in its order: taking records
  // off the front of the file, each must be the next one of some run.
  const std::string datafile = File("people.dat");
  // For each run, the index of the record expected next from it; it moves on only when that record
  // is found whole at the front.
  std::vector<std::size_t> next(kRuns, 0);
  std::size_t at = 0;
  std::size_t count = 0;
  while (at < datafile.size()) {
    bool found = false;
    // The search stops at the first match because at has moved by then. The names hold the run
    // number, so a record fits one run at most.
    for (int run = 0; run < kRuns && !found; ++run) {
      if (next[run] < records[run].size() &&
          datafile.compare(at, records[run][next[run]].size(), records[run][next[run]]) == 0) {
        at += records[run][next[run]++].size();
        found = true;
      }
    }
    // Must end the test and not just note a failure: without a match at stays where it is and the
    // loop would not finish.
    ASSERT_TRUE(found) << "no whole record at byte " << at << ": " << datafile.substr(at, 80);
    ++count;
  }
  // 4 * 2000 = 8000. The loop proves that what is in the file is whole and in order; this proves
  // that no record was lost.
  EXPECT_EQ(count, static_cast<std::size_t>(kRuns * kCharts));

  const Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.out, WriteStart("people.dat", "report.txt") +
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
    // Adding 128 moves a letter out of the alphabet and still fits a byte: 'A' goes from 65 to
    // 193, 'z' from 122 to 250.
    c = static_cast<char>(((v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z')) ? v + 128 : v);
  }
  return bytes;
}

TEST_F(FaultTest, BinaryFiles) {
  Put("binary.txt", LetterFreeBytes(1 << 20, 1));
  Put("binary-body.txt", "Astrolog 7.80 chart for Bin\n" + LetterFreeBytes(1 << 20, 2));
  const Outcome chart = In({"read", "binary.txt", "people.dat"}, kMeasured);
  EXPECT_EQ(chart.out, ReadStart("binary.txt", "people.dat") +
                           "  binary.txt\n"
                           "Unable to find person's name in chart binary.txt.\n"
                           "Is it an Astrolog v5.30 compatible chart?\n");
  EXPECT_EQ(chart.status, 1);
  ExpectBoundedMemory(chart);
  const Outcome body = In({"read", "binary-body.txt", "people.dat"});
  EXPECT_EQ(body.status, 0);
  // The name comes from the first line, and the mebibyte after it adds nothing. The file holds
  // just this record because the failed run before it wrote none.
  EXPECT_EQ(File("people.dat"), "\nName=Bin\nEnd\n\n");

  Put("binary.dat", LetterFreeBytes(1 << 20, 3));
  const Outcome datafile = In({"write", "binary.dat", "report.txt"}, kMeasured);
  EXPECT_EQ(datafile.out, WriteStart("binary.dat", "report.txt") +
                              "  binary.dat\nGenerating text report.txt...\n"
                              "nothing to write; no data available\n");
  EXPECT_EQ(datafile.status, 0);
  ExpectBoundedMemory(datafile);

  // Random bytes thick with the format's words: whatever they give, it is
  // only warnings of the known kinds, and no crash.
  std::mt19937 random(4);
  // The NUL is built with a count, since a string made from the literal "\0" would end before it
  // and be empty.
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
  ASSERT_EQ(noisy.out.compare(0, head.size(), head), 0);
  std::size_t at = head.size();
  int warnings = 0;
  while (at < noisy.out.size()) {
    const std::size_t end = noisy.out.find('\n', at);
    // Without a line feed end would be npos, and end + 1 would wrap to 0 and start the loop over;
    // the assertion stops that.
    ASSERT_NE(end, std::string::npos);
    const std::string line = noisy.out.substr(at, end - at);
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
  // The loop leaves at behind the line about generating, so nothing may follow it, not even the
  // note that there is no data.
  EXPECT_EQ(noisy.out.substr(at), "");
  // Shows that the random words do reach the reader's checks and are not passed over in silence.
  EXPECT_GT(warnings, 1000);
}

// A file of head, size bytes of filler and tail, written piece by piece.
void PutLarge(const std::string& path, const std::string& head, std::size_t size, char filler,
              const std::string& tail) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(head.data(), 1, head.size(), file);
  // One block of 1 MiB is written again and again, so the test itself does not hold the large file
  // in memory.
  const std::string block(1 << 20, filler);
  for (std::size_t left = size; left > 0;) {
    const std::size_t n = std::min(left, block.size());
    std::fwrite(block.data(), 1, n, file);
    left -= n;
  }
  std::fwrite(tail.data(), 1, tail.size(), file);
  // Closing writes out what is still buffered, so a failure at the very end shows up here.
  ASSERT_EQ(std::fclose(file), 0);
}

TEST_F(FaultTest, HundredMebibyteLine) {
  constexpr std::size_t kLine = 100 << 20;
  PutLarge(Path("long.txt"), "Astrolog 7.80 chart for Anna\n", kLine, 'x', "\nSun : 21Ari14\n");
  const Outcome read = In({"read", "long.txt", "people.dat"}, kMeasured);
  EXPECT_EQ(read.out, ReadStart("long.txt", "people.dat") + "  long.txt\n");
  EXPECT_EQ(read.status, 0);
  ExpectBoundedMemory(read);
  // The Sun line after the long line is still recognized, so reading finds its way back to the
  // start of the next line.
  EXPECT_EQ(File("people.dat"), Record("Anna"));
  std::filesystem::remove(dir_ / "long.txt");

  // The long line counts as kLine / 199 pieces of 199 characters and one
  // more with the rest, which shifts the line number of the last End.
  PutLarge(Path("long.dat"), "Name=Anna\n", kLine, 'x', "\nSun=21Ari14 \nEnd\nEnd\n");
  const Outcome write = In({"write", "long.dat", "report.txt"}, kMeasured);
  const std::size_t last_end = 1 + (kLine / 199 + 1) + 3;
  EXPECT_EQ(write.out, WriteStart("long.dat", "report.txt") +
                           "  long.dat\nwarning: misplaced END marker detected (line " +
                           std::to_string(last_end) + ")\nGenerating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
  ExpectBoundedMemory(write);
  EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{"Anna"});
}

TEST_F(FaultTest, NulBytesAndCarriageReturns) {
  using namespace std::string_literals;
  // A NUL ends its line for the reader: the name becomes "An" and the Sun line loses its position,
  // while the Moon line after it is read as usual. The s suffix keeps the NULs in the string.
  Put("nul.txt",
      "Astrolog 7.80 chart for An\0na\nSun : 21A\0ri14\nMoon:  3Ari05\n\0\0\0\nMars: 1\0"s);
  Put("returns.txt", "Astrolog 7.80 chart for Cee\r\r\n\r\r\r\r\n" + std::string(500, '\r') +
                         "\nSun : 21Ari14\r\r\n\r");
  // The usable line comes second here, after one of carriage returns alone, and the name in it is
  // not found.
  Put("only-returns.txt", "\r\r\r\r\nAstrolog 7.80 chart for Dee\n");
  // The pattern leaves out only-returns.txt, whose failure would end the run with status 1; it
  // gets a run of its own below.
  const Outcome read = In({"read", "[nr]*.txt", "people.dat"});
  EXPECT_EQ(read.out, ReadStart("[nr]*.txt", "people.dat") + "  nul.txt\n  returns.txt\n");
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(File("people.dat"), "\nName=An\nMoon= 3Ari 5 \nEnd\n\n" + Record("Cee"));
  const Outcome no_name = In({"read", "only-returns.txt", "people.dat"});
  EXPECT_EQ(no_name.out, ReadStart("only-returns.txt", "people.dat") +
                             "  only-returns.txt\n"
                             "Unable to find person's name in chart only-returns.txt.\n"
                             "Is it an Astrolog v5.30 compatible chart?\n");
  EXPECT_EQ(no_name.status, 1);

  // "\0End" has to count as an empty line. Taken as an end line, it would close the record and
  // make the End after it misplaced, and no warning is expected.
  Put("people.dat", File("people.dat") + "Name=Be\0n\nSun=21Ari14 \0R\n\0End\nEnd\n"s +
                        "Name=Dee\r\n\r\r\r\n" + std::string(1000, '\r') +
                        "\nSun=21Ari14 \r\r\nEnd\r\n\r");
  const Outcome write = In({"write", "people.dat", "report.txt"});
  EXPECT_EQ(write.out, WriteStart("people.dat", "report.txt") +
                           "  people.dat\nGenerating text report.txt...\n");
  EXPECT_EQ(write.status, 0);
  const std::string report = File("report.txt");
  // An is missing because its Sun line was cut at the NUL; the Moon entry below shows that its
  // record was loaded all the same.
  EXPECT_EQ(SunInAries(report), (std::vector<std::string>{"Cee", "Be", "Dee"}));
  EXPECT_NE(report.find("\n  Moon in Aries\n   An [3 deg]\n"), std::string::npos);
}

TEST_F(FaultTest, NamesOfTenThousandBytesAndInvalidUtf8) {
  std::string umlauts;
  while (umlauts.size() < 10000) umlauts += "\xC3\xA4";  // ä
  const std::string invalid(10000, '\xC3');              // lead bytes without continuation
  // A valid euro sign (3 bytes) that would straddle the cut after invalid bytes.
  const std::string straddling = std::string(49, '\xFF') + "\xE2\x82\xAC" + std::string(9948, 'x');
  // At most 51 bytes of a name are kept, and a valid character is not split. Of the two-byte
  // umlauts 25 fit, which makes 50; invalid bytes are cut at 51; and after 49 bytes the euro sign
  // would reach 52, so it is dropped whole.
  struct Case {
    std::string name;
    std::string kept;
  } cases[] = {
      {umlauts, umlauts.substr(0, 50)},
      {invalid, invalid.substr(0, 51)},
      {straddling, straddling.substr(0, 49)},
  };
  for (const Case& c : cases) {
    // Names the case by its first and last byte, so that a failure does not print ten thousand
    // bytes of broken text.
    SCOPED_TRACE("a name of bytes " + std::to_string(static_cast<unsigned char>(c.name[0])) +
                 " to " + std::to_string(static_cast<unsigned char>(c.name.back())));
    // The name starts in column 10, so that 89 of its bytes are in the first
    // line's first piece of 99 characters.
    Put("long.txt", "chart for " + c.name + "\nSun : 21Ari14\n");
    // Read appends, so the record of the case before would otherwise still stand in front.
    std::filesystem::remove(dir_ / "people.dat");
    const Outcome read = In({"read", "long.txt", "people.dat"}, kMeasured);
    EXPECT_EQ(read.out, ReadStart("long.txt", "people.dat") +
                            "  long.txt\nwarning: long name cut (line 1)\n");
    EXPECT_EQ(read.status, 0);
    ExpectBoundedMemory(read);
    EXPECT_EQ(File("people.dat"), Record(c.kept));

    // The same name now goes through the datafile reader, which must cut it at the same byte as
    // the chart reader did.
    Put("long.dat", "Name=" + c.name + "\nSun=21Ari14 \nEnd\n");
    const Outcome write = In({"write", "long.dat", "report.txt"});
    EXPECT_EQ(write.out, WriteStart("long.dat", "report.txt") +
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
  EXPECT_EQ(write.out, expected + "Generating text report.txt...\n");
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
  EXPECT_EQ(run.out, expected + "Generating text report.txt...\n");
  EXPECT_EQ(run.status, 0);
  ExpectBoundedMemory(run);
  // The surplus end lines must leave the record that was already closed as it is, neither dropping
  // nor doubling it.
  EXPECT_EQ(SunInAries(File("report.txt")), std::vector<std::string>{"Eve"});
}

}  // namespace
}  // namespace skyl::driver
