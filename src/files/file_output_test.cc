#include "files/file_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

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

}  // namespace
}  // namespace skyl::files
