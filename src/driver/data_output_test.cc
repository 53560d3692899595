// End-to-end tests of where the data of count and export goes: -o names that
// are the process's own descriptors, symbolic links, names at the length
// limit, files the caller may not write, signals and file-size limits during
// the run, and a standard output closed at start.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl {
namespace {

using testing::Outcome;

// A person without planets: the CSV row has no field that depends on how
// positions are written.
const std::string kCleo = "\nName=Cleo\nEnd\n\n";
const std::string kCleoCsv =
    "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n"
    "1,Cleo,a.dat,2,,,,,,,,\n";

class DataOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chmod(dir_.path().c_str(), 0777);  // writable when run unprivileged
    Put("a.dat", kCleo);
  }

  // Runs a shell script in the test's directory with skyl's path as $1, for
  // the redirections that a user's shell makes.
  Outcome Shell(const std::string& script, testing::RunOptions options = {}) {
    options.cwd = dir_.path().string();
    return testing::Run("/bin/sh", {"-c", script, "sh", SKYL_BINARY}, options);
  }
  Outcome Skyl(const std::vector<std::string>& args, testing::RunOptions options = {}) {
    options.cwd = dir_.path().string();
    return testing::Run(SKYL_BINARY, args, options);
  }

  void Put(const std::string& name, const std::string& bytes) {
    testing::WriteFile(dir_ / name, bytes);
  }
  std::string File(const std::string& name) { return testing::ReadFile(dir_ / name); }
  std::string Path(const std::string& name) { return dir_ / name; }

  // The names in the directory, sorted, to see that no temporary file is
  // left and no other file made.
  std::string Listing() { return testing::DirectoryListing(dir_.path()); }

  testing::TempDir dir_;
};

// --- -o names of the process's own descriptors ---

TEST_F(DataOutputTest, ANameOfAnOpenDescriptorIsWrittenThroughItInOrder) {
  // What count writes to standard output, checked byte for byte elsewhere.
  const Outcome plain = Skyl({"count", "a.dat"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_NE(plain.out, "");
  const struct {
    std::string script;
    std::string expected;  // in log.txt
  } cases[] = {
      {"\"$1\" export -o /dev/stdout a.dat >> log.txt", "keep me\n" + kCleoCsv},
      {"{ echo header; \"$1\" export -o /dev/stdout a.dat; echo footer; } > log.txt",
       "header\n" + kCleoCsv + "footer\n"},
      {"{ echo header; \"$1\" count -o /dev/stdout a.dat; echo footer; } > log.txt",
       "header\n" + plain.out + "footer\n"},
      {"\"$1\" count -o /dev/stdout a.dat >> log.txt", "keep me\n" + plain.out},
      {"\"$1\" export -o /dev/stderr a.dat 2>> log.txt", "keep me\n" + kCleoCsv},
      {"\"$1\" export -o /dev/fd/1 a.dat >> log.txt", "keep me\n" + kCleoCsv},
      {"\"$1\" export -o /dev/fd/3 a.dat 3>> log.txt", "keep me\n" + kCleoCsv},
      {"\"$1\" count -o /proc/self/fd/4 a.dat 4>> log.txt", "keep me\n" + plain.out},
      // After exec, $$ is skyl's own number.
      {"exec \"$1\" export -o \"/proc/$$/fd/1\" a.dat >> log.txt", "keep me\n" + kCleoCsv},
      // Any name of the file that standard output or standard error is.
      {"\"$1\" export --format csv -o log.txt a.dat >> log.txt", "keep me\n" + kCleoCsv},
      {"\"$1\" count -o link.txt a.dat 2>> log.txt", "keep me\n" + plain.out},
      {"\"$1\" export -o /dev/stdout a.dat | cat >> log.txt", "keep me\n" + kCleoCsv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Put("log.txt", "keep me\n");
    std::filesystem::remove(Path("link.txt"));
    ASSERT_EQ(::symlink("log.txt", Path("link.txt").c_str()), 0);
    const Outcome run = Shell(c.script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(File("log.txt"), c.expected);
    EXPECT_EQ(Listing(), "a.dat link.txt log.txt ");
  }
}

TEST_F(DataOutputTest, ANameOfADescriptorThatIsNotOpenIsAnError) {
  for (const std::string command : {"count", "export"}) {
    for (const std::string name : {"/dev/fd/9999", "/proc/self/fd/9999"}) {
      SCOPED_TRACE(command + " -o " + name);
      const Outcome run = Skyl({command, "-o", name, "a.dat"});
      EXPECT_EQ(run.err, "skyl: cannot open " + name + ": Bad file descriptor\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
    }
  }
  // Closed at start, standard output stands on /dev/null: nowhere to write.
  const Outcome closed = Shell("exec \"$1\" export -o /dev/stdout a.dat >&-");
  EXPECT_EQ(closed.err, "skyl: cannot open /dev/stdout: Bad file descriptor\n");
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(Listing(), "a.dat ");
}

// --- A standard output closed at start ---

TEST_F(DataOutputTest, DataForAStandardOutputClosedAtStartIsAWriteError) {
  for (const std::string args :
       {"count a.dat", "export a.dat", "count --help", "export --help", "--help", "--version"}) {
    SCOPED_TRACE(args);
    const Outcome run = Shell("exec \"$1\" " + args + " >&-");
    EXPECT_EQ(run.err, "skyl: write error on standard output: Bad file descriptor\n");
    EXPECT_EQ(run.status, 1);
  }
  // With -o, standard output is not needed.
  const Outcome to_file = Shell("exec \"$1\" export -o out.csv a.dat >&-");
  EXPECT_EQ(to_file.err, "");
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(File("out.csv"), kCleoCsv);
}

// --- Symbolic links ---

TEST_F(DataOutputTest, ALinkThatLeadsNowhereMakesTheFileItNames) {
  std::filesystem::create_directory(Path("sub"));
  const struct {
    std::string link;
    std::string target;  // what the link holds
    std::string made;    // the file made, relative to the directory
  } cases[] = {
      {"dangling.csv", "new.csv", "new.csv"},
      {"into-sub.csv", "sub/new.csv", "sub/new.csv"},
      {"sub/up.csv", "../up-new.csv", "up-new.csv"},
      {"absolute.csv", Path("abs-new.csv"), "abs-new.csv"},
      {"chain.csv", "into-sub-2.csv", "sub/chained.csv"},
  };
  ASSERT_EQ(::symlink("sub/chained.csv", Path("into-sub-2.csv").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    ASSERT_EQ(::symlink(c.target.c_str(), Path(c.link).c_str()), 0);
    const Outcome run = Skyl({"export", "-o", c.link, "a.dat"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(Path(c.link)));
    EXPECT_EQ(std::filesystem::read_symlink(Path(c.link)).string(), c.target);
    EXPECT_EQ(File(c.made), kCleoCsv);
  }
  EXPECT_EQ(Listing(),
            "a.dat abs-new.csv absolute.csv chain.csv dangling.csv into-sub-2.csv "
            "into-sub.csv new.csv sub up-new.csv ");

  ASSERT_EQ(::symlink("no/such/dir/x.csv", Path("lost.csv").c_str()), 0);
  ASSERT_EQ(::symlink("loop-b.csv", Path("loop-a.csv").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a.csv", Path("loop-b.csv").c_str()), 0);
  const std::string before = Listing();
  const Outcome lost = Skyl({"count", "-o", "lost.csv", "a.dat"});
  EXPECT_EQ(lost.err, "skyl: cannot create lost.csv: No such file or directory\n");
  EXPECT_EQ(lost.status, 1);
  const Outcome loop = Skyl({"export", "-o", "loop-a.csv", "a.dat"});
  EXPECT_EQ(loop.err, "skyl: cannot create loop-a.csv: Too many levels of symbolic links\n");
  EXPECT_EQ(loop.status, 1);
  EXPECT_EQ(Listing(), before);
}

// --- Names at the length limit ---

TEST_F(DataOutputTest, NamesUpToTheLimitOfTheDirectoryWork) {
  const long limit = ::pathconf(dir_.path().c_str(), _PC_NAME_MAX);
  if (limit != 255) GTEST_SKIP() << "names here may have " << limit << " bytes, not 255";
  for (std::size_t size = 245; size <= 255; ++size) {
    const std::string name = std::string(size - 4, 'n') + ".csv";
    SCOPED_TRACE(size);
    for (const bool existing : {false, true}) {
      if (existing) Put(name, "EARLIER\n");
      const Outcome run = Skyl({"export", "-o", name, "a.dat"});
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(File(name), kCleoCsv);
      EXPECT_EQ(Listing(), "a.dat " + name + " ");
    }
    std::filesystem::remove(Path(name));
  }
  const std::string too_long = std::string(252, 'n') + ".csv";
  const Outcome run = Skyl({"count", "-o", too_long, "a.dat"});
  EXPECT_EQ(run.err, "skyl: cannot create " + too_long + ": File name too long\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(Listing(), "a.dat ");
}

// --- Files that the caller may not write ---

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info;
}

TEST_F(DataOutputTest, AFileTheCallerMayNotWriteIsRefusedAsTheShellRefusesIt) {
  const bool root = ::geteuid() == 0;
  if (root && !testing::UnprivilegedCanRun(SKYL_BINARY)) {
    GTEST_SKIP() << "user nobody cannot reach the built program here";
  }
  if (!root && ::access("/", W_OK) == 0) GTEST_SKIP() << "permissions do not apply";
  // As root, nobody runs it on root's file; otherwise the caller on a file
  // of their own that is write-protected.
  for (const std::string command : {"count", "export"}) {
    SCOPED_TRACE(command);
    Put("out.csv", "EARLIER\n");
    ASSERT_EQ(::chmod(Path("out.csv").c_str(), root ? 0644 : 0444), 0);
    const struct stat before = StatOf(Path("out.csv"));
    const Outcome run = Skyl({command, "-o", "out.csv", "a.dat"}, {.unprivileged = true});
    EXPECT_EQ(run.err, "skyl: cannot create out.csv: Permission denied\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(File("out.csv"), "EARLIER\n");
    const struct stat after = StatOf(Path("out.csv"));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(Listing(), "a.dat out.csv ");
  }
}

TEST_F(DataOutputTest, AReplacedFileKeepsItsOwnerGroupAndModeWhereTheSystemAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may make files of other owners";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  // Root may write a write-protected file, and give it back to its owner.
  Put("out.csv", "EARLIER\n");
  ASSERT_EQ(::chown(Path("out.csv").c_str(), kNobody, kNogroup), 0);
  ASSERT_EQ(::chmod(Path("out.csv").c_str(), 0440), 0);
  const Outcome by_root = Skyl({"export", "-o", "out.csv", "a.dat"});
  EXPECT_EQ(by_root.err, "");
  EXPECT_EQ(by_root.status, 0);
  EXPECT_EQ(File("out.csv"), kCleoCsv);
  struct stat info = StatOf(Path("out.csv"));
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNogroup);
  EXPECT_EQ(info.st_mode & 07777, 0440u);

  // A user who may write a file of root's through its group keeps the group,
  // but cannot give the file to root.
  if (!testing::UnprivilegedCanRun(SKYL_BINARY)) return;
  Put("group.txt", "EARLIER\n");
  ASSERT_EQ(::chown(Path("group.txt").c_str(), 0, kNogroup), 0);
  ASSERT_EQ(::chmod(Path("group.txt").c_str(), 0664), 0);
  const Outcome by_member = Skyl({"count", "-o", "group.txt", "a.dat"}, {.unprivileged = true});
  EXPECT_EQ(by_member.err, "");
  EXPECT_EQ(by_member.status, 0);
  EXPECT_TRUE(File("group.txt").starts_with("group:    a.dat\n"));
  info = StatOf(Path("group.txt"));
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNogroup);
  EXPECT_EQ(info.st_mode & 07777, 0664u);
  EXPECT_EQ(Listing(), "a.dat group.txt out.csv ");
}

// --- Signals and file-size limits during the run ---

// Waits until skyl has made its temporary file beside out.csv.
bool TemporaryAppears(const std::filesystem::path& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().filename().string().starts_with("out.csv.")) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

TEST_F(DataOutputTest, ASignalThatEndsTheRunRemovesTheTemporaryFile) {
  // Large enough that the export is still reading when it is stopped.
  std::string big;
  for (int i = 0; i < 400000; ++i) big += kCleo;
  Put("big.dat", big);
  // Every signal whose default action ends the process from outside it.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGABRT, SIGRTMIN + 3}) {
    SCOPED_TRACE(signal_number);
    Put("out.csv", "EARLIER\n");
    // The child would keep an ignored signal ignored.
    struct sigaction fallback {
    }, before{};
    fallback.sa_handler = SIG_DFL;
    ASSERT_EQ(::sigaction(signal_number, &fallback, &before), 0);
    // No core file in the directory from the signals that leave one.
    const pid_t child = testing::Start(
        SKYL_BINARY, {"export", "-o", "out.csv", "big.dat"},
        {.cwd = dir_.path().string(), .env = {"SKYL_THREADS=1"}, .limits = {{RLIMIT_CORE, 0}}});
    ::sigaction(signal_number, &before, nullptr);
    ASSERT_TRUE(TemporaryAppears(dir_.path()));
    // Stopped, so that the signal surely comes in the middle of the run.
    ASSERT_EQ(::kill(child, SIGSTOP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the export ended before it could be stopped";
    ASSERT_EQ(::kill(child, signal_number), 0);
    ASSERT_EQ(::kill(child, SIGCONT), 0);
    const Outcome run = testing::Wait(child);
    EXPECT_EQ(run.signal, signal_number);
    EXPECT_EQ(File("out.csv"), "EARLIER\n");
    EXPECT_EQ(Listing(), "a.dat big.dat out.csv ");
  }
  // A signal that the caller ignores (nohup) stays ignored.
  Put("out.csv", "EARLIER\n");
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
  const pid_t child = testing::Start(SKYL_BINARY, {"export", "-o", "out.csv", "a.dat", "big.dat"},
                                     {.cwd = dir_.path().string(), .env = {"SKYL_THREADS=1"}});
  ::sigaction(SIGHUP, &before, nullptr);
  ASSERT_TRUE(TemporaryAppears(dir_.path()));
  ASSERT_EQ(::kill(child, SIGHUP), 0);
  const Outcome run = testing::Wait(child);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(File("out.csv").starts_with(kCleoCsv));
  EXPECT_EQ(Listing(), "a.dat big.dat out.csv ");
}

TEST_F(DataOutputTest, AFileSizeLimitIsAWriteErrorAndRemovesTheTemporaryFile) {
  // The runner ignores SIGXFSZ under a file-size limit; env gives the
  // program the signal's default action, as a user's shell would.
  if (testing::Run("/usr/bin/env", {"--default-signal=XFSZ", "true"}).status != 0) {
    GTEST_SKIP() << "env --default-signal is not available";
  }
  std::string many;
  for (int i = 0; i < 1000; ++i) many += kCleo;
  Put("many.dat", many);
  for (const std::string command : {"count", "export"}) {
    SCOPED_TRACE(command);
    Put("out.csv", "EARLIER\n");
    const Outcome run =
        testing::Run("/usr/bin/env",
                     {"--default-signal=XFSZ", SKYL_BINARY, command, "-o", "out.csv", "many.dat"},
                     {.cwd = dir_.path().string(), .limits = {{RLIMIT_FSIZE, 1000}}});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.err, "skyl: write error on out.csv: File too large\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(File("out.csv"), "EARLIER\n");
    EXPECT_EQ(Listing(), "a.dat many.dat out.csv ");
  }
}

}  // namespace
}  // namespace skyl
