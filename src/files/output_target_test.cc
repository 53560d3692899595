/*
 * Runs OutputTarget against real files, links, a pipe and a full device, and looks at what is left
 * on disk. The file tests read the destination back after Finish, after Abandon and after plain
 * destruction, since only a finished target may change it. Messages go to a captured console.
 */
#include "files/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::files {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// The names in dir, to see that no temporary file is left behind.
std::string Listing(const testing::TempDir& dir) {
  std::string names;
  // The iterator's order is unspecified, so the result can be compared as a string only while one
  // name is expected.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names += entry.path().filename().string() + " ";
  }
  return names;
}

TEST(OutputTargetTest, ReplacesTheFileWholeKeepingItsMode) {
  testing::TempDir dir;
  const std::string path = dir / "out.csv";
  WriteFile(path, "EARLIER CONTENT THAT IS LONGER\n");
  // Under the common umask 022 a new file would get 0640 only by being given the old file's mode.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  testing::CapturedConsole err;
  OutputTarget out;
  ASSERT_TRUE(out.Open(path, err.get()));
  out.Write("a,b\n");
  // The 4 bytes already buffered go out first; this block, past 65536 bytes, then skips the
  // buffer, so the order holds.
  out.Write(std::string(100000, 'x'));  // more than the buffer holds
  out.Write("\n");
  EXPECT_EQ(ReadFile(path), "EARLIER CONTENT THAT IS LONGER\n");  // not yet
  ASSERT_TRUE(out.Finish(err.get()));
  EXPECT_EQ(ReadFile(path), "a,b\n" + std::string(100000, 'x') + "\n");
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Listing(dir), "out.csv ");
  EXPECT_EQ(err.Text(), "");
}

TEST(OutputTargetTest, ThroughASymbolicLinkTheFileItNamesIsReplaced) {
  testing::TempDir dir;
  WriteFile(dir / "real.csv", "old\n");
  // The link's text is relative and counts from the link's own directory, not from the current
  // one.
  ASSERT_EQ(::symlink("real.csv", (dir / "link.csv").c_str()), 0);
  testing::CapturedConsole err;
  OutputTarget out;
  ASSERT_TRUE(out.Open(dir / "link.csv", err.get()));
  out.Write("new\n");
  ASSERT_TRUE(out.Finish(err.get()));
  EXPECT_EQ(ReadFile(dir / "real.csv"), "new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.csv"));
}

TEST(OutputTargetTest, AFailedOrAbandonedRunLeavesTheFileAsItWas) {
  testing::TempDir dir;
  const std::string path = dir / "out.csv";
  WriteFile(path, "EARLIER\n");
  {
    // The inner scope makes the destructor run before the checks; it is what removes the temporary
    // file.
    testing::CapturedConsole err;
    OutputTarget out;
    ASSERT_TRUE(out.Open(path, err.get()));
    out.Write("half");
  }  // never finished
  EXPECT_EQ(ReadFile(path), "EARLIER\n");
  EXPECT_EQ(Listing(dir), "out.csv ");
  {
    testing::CapturedConsole err;
    OutputTarget out;
    ASSERT_TRUE(out.Open(path, err.get()));
    out.Write("half");
    out.Abandon();
  }
  EXPECT_EQ(ReadFile(path), "EARLIER\n");
  EXPECT_EQ(Listing(dir), "out.csv ");
  // A stream abandoned gets what was written to the target so far.
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  {
    testing::CapturedConsole err;
    OutputTarget stream;
    // A descriptor named this way is not owned by the target, so the test closes it itself.
    ASSERT_TRUE(stream.Open("/dev/fd/" + std::to_string(pipe_ends[1]), err.get()));
    stream.Write("half");
    stream.Abandon();
  }
  char got[8] = {};
  EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 4);
  EXPECT_STREQ(got, "half");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  testing::CapturedConsole err;
  OutputTarget missing;
  EXPECT_FALSE(missing.Open(dir / "no/such/dir/out.csv", err.get()));
  OutputTarget full;
  ASSERT_TRUE(full.Open("/dev/full", err.get()));  // a device: written in place
  // The byte is only buffered here; the device refuses it when Finish flushes.
  full.Write("x");
  EXPECT_FALSE(full.Finish(err.get()));
  EXPECT_EQ(err.Text(), "skyl: cannot create " + (dir / "no/such/dir/out.csv") +
                            ": No such file or directory\n"
                            "skyl: write error on /dev/full: No space left on device\n");
}

}  // namespace
}  // namespace skyl::files
