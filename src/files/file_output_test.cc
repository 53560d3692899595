#include "files/file_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "testing/test_util.h"

namespace skyl::files {
namespace {

TEST(WriteAllTest, EveryByteOrTheFailureKnown) {
  // A pipe with room takes it all.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  int error = 0;
  EXPECT_EQ(WriteAllCounted(ends[1], "twelve bytes", error), 12u);
  EXPECT_EQ(error, 0);
  char got[16] = {};
  ASSERT_EQ(::read(ends[0], got, sizeof got), 12);
  EXPECT_EQ(std::string(got), "twelve bytes");

  // Its reader gone, nothing goes, and the reason is kept.
  ::close(ends[0]);
  const auto before = std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(WriteAllCounted(ends[1], "lost", error), 0u);
  EXPECT_EQ(error, EPIPE);
  EXPECT_FALSE(WriteAll(ends[1], "lost"));
  std::signal(SIGPIPE, before);
  ::close(ends[1]);

  // A full disk.
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  error = 0;
  EXPECT_EQ(WriteAllCounted(full, "x", error), 0u);
  EXPECT_EQ(error, ENOSPC);
  ::close(full);

  // Nothing to write is no failure.
  error = 0;
  EXPECT_EQ(WriteAllCounted(-1, "", error), 0u);
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(WriteAll(-1, ""));
  EXPECT_FALSE(WriteAll(-1, "x"));
}

TEST(TakeBackAppendTest, CutsBackWhatThisDescriptorAppendedAndNoOneElses) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  testing::WriteFile(path, "EARLIER\n");
  const int fd = OpenForAppending(path.c_str());
  ASSERT_GE(fd, 0);
  off_t start = AppendStart(fd);
  EXPECT_EQ(start, 8);
  ASSERT_TRUE(WriteAll(fd, "half a rec"));
  EXPECT_TRUE(TakeBackAppend(fd, start));
  EXPECT_EQ(testing::ReadFile(path), "EARLIER\n");
  // The next append goes where the cut one began.
  ASSERT_TRUE(WriteAll(fd, "whole\n"));
  EXPECT_EQ(testing::ReadFile(path), "EARLIER\nwhole\n");

  // Another writer's bytes after this one's stay, and so do this one's.
  start = AppendStart(fd);
  ASSERT_TRUE(WriteAll(fd, "mine"));
  const int other = OpenForAppending(path.c_str());
  ASSERT_GE(other, 0);
  ASSERT_TRUE(WriteAll(other, "theirs\n"));
  EXPECT_FALSE(TakeBackAppend(fd, start));
  EXPECT_EQ(testing::ReadFile(path), "EARLIER\nwhole\nminetheirs\n");
  ::close(other);
  ::close(fd);

  // A descriptor that writes at its offset, as a shell's '>' opens one.
  const int at_offset = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(at_offset, 0);
  ASSERT_TRUE(WriteAll(at_offset, "first\n"));
  start = AppendStart(at_offset);
  EXPECT_EQ(start, 6);
  ASSERT_TRUE(WriteAll(at_offset, "cut"));
  EXPECT_TRUE(TakeBackAppend(at_offset, start));
  ASSERT_TRUE(WriteAll(at_offset, "second\n"));
  EXPECT_EQ(testing::ReadFile(path), "first\nsecond\n");
  ::close(at_offset);

  // Nothing can be taken back from a pipe.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(AppendStart(ends[1]), -1);
  EXPECT_FALSE(TakeBackAppend(ends[1], -1));
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace skyl::files
