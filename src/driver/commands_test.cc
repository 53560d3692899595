// End to end: the inputs of read and write, as their pattern lists them, and
// which of them is the output, where the output is reached through standard
// output or is no file at all.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/end_to_end_test_util.h"
#include "testing/process_runner.h"

namespace skyl::driver {
namespace {

class CommandInputsTest : public SkylTest {};

TEST_F(CommandInputsTest, AnInputReachedAsStandardOutputIsTheOutput) {
  const struct {
    std::string script;
    std::string input;     // the file that standard output appends to
    std::string expected;  // in it afterwards, its own first bytes left out
    std::string reported;  // the person in the report appended, if any
  } cases[] = {
      {"\"$1\" write '*.dat' /dev/stdout >> a.dat", "a.dat",
       WriteStart("*.dat", "/dev/stdout") +
           "  a.dat\nwarning: a.dat is the output file; skipped\n  b.dat\n"
           "Generating text /dev/stdout...\n",
       "B"},
      {"\"$1\" read '*.txt' /dev/stdout >> a.txt", "a.txt",
       ReadStart("*.txt", "/dev/stdout") +
           "  a.txt\nwarning: a.txt is the output file; skipped\n  b.txt\n" + Record("B"),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Clear();
    Put("a.dat", Record("A"));
    Put("b.dat", Record("B"));
    Put("a.txt", Chart("A"));
    Put("b.txt", Chart("B"));
    const std::string before = File(c.input);
    const testing::Outcome run = Shell(c.script);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string after = File(c.input);
    ASSERT_EQ(after.substr(0, before.size()), before);
    const std::string added = after.substr(before.size());
    EXPECT_EQ(added.substr(0, c.expected.size()), c.expected);
    if (c.reported.empty()) {
      EXPECT_EQ(added, c.expected);
    } else {
      EXPECT_EQ(SunInAries(added), std::vector<std::string>{c.reported});
    }
  }
}

// write's output is the file that its argument names: an empty name is no
// file, not standard output, so every input is read before the output fails.
TEST_F(CommandInputsTest, WriteToAnEmptyNameReadsEveryInput) {
  Put("a.dat", Record("A"));
  Put("b.dat", Record("B"));
  const testing::Outcome run = Shell("\"$1\" write '*.dat' '' >> a.dat");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::string added = File("a.dat").substr(Record("A").size());
  EXPECT_EQ(added, WriteStart("*.dat", "") +
                       "  a.dat\n  b.dat\nGenerating text ...\nunable to open  for writing\n");
}

}  // namespace
}  // namespace skyl::driver
