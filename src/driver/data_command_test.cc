/*
 * Tests the command runner's memory guard, its shared usage checks and the order of its steps,
 * without a real data command. Steps is a small command that appends a word to a static string at
 * each call, and its static flags make one step fail. The table test resets the string and the
 * flags, runs Steps through RunDataCommand, and compares the status, the words, standard error and
 * the bytes of the output file. That state outlives a run, so a case that did not reset it would
 * see what the one before it left.
 */
#include "driver/data_command.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "cli/shared_options.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

TEST(DataCommandTest, LackOfMemoryEndsTheCommandWithStatusOne) {
  testing::CapturedConsole err;
  // The lambda names its return type because a body that only throws would be deduced as void, and
  // the guard needs a status.
  EXPECT_EQ(GuardMemory(err.get(), []() -> int { throw std::bad_alloc(); }), 1);
  EXPECT_EQ(GuardMemory(err.get(), [] { return 0; }), 0);
  // One message after two calls: the body that returned 0 printed nothing.
  EXPECT_EQ(err.Text(), "skyl: out of memory\n");
}

// There is no --format entry here, and Steps gives no Formats, so its Run takes the DataRun alone.
constexpr cli::OptionEntry<cli::CommonValues> kStepsOptions[] = {
    cli::kWhereOption<cli::CommonValues>,        cli::kControlOption<cli::CommonValues>,
    cli::kControlWhereOption<cli::CommonValues>, cli::kOutputOption<cli::CommonValues>,
    cli::kHelpOption<cli::CommonValues>,
};

TEST(DataCommandTest, TheSharedUsageErrorsComeInTheirOrder) {
  const struct {
    std::vector<const char*> args;
    std::string problem;
  } cases[] = {
      {{"a.dat"}, ""},
      {{}, "missing operand"},
      {{"--control-where", "Sun known"}, "--control-where given without --control"},
      {{"--control", "c", "--control-where", "Sun known"}, "missing operand"},
      {{"--where", "Marz", "--control-where", "x"},
       "--where 'Marz': column 1: expected a planet, 'count', 'not' or '('; did you mean "
       "'Mars'?"},
      {{"--control-where", "Sun in", "a"},
       "--control-where 'Sun in': column 7: expected a sign, an element, a modality or a "
       "polarity"},
      {{"--control-where=Moon known", "a"}, "--control-where given without --control"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.problem);
    cli::CommonValues options;
    // Parsing has to succeed, so that the problem compared below can come only from
    // CheckConditionsAndOperands.
    ASSERT_EQ(cli::ParseOptions(c.args, std::span(kStepsOptions), options), "");
    where::Condition where;
    where::Condition control_where;
    EXPECT_EQ(CheckConditionsAndOperands(options, where, control_where), c.problem);
  }
}

// A command that tells each step of the road it is given, and fails where
// it is told to.
struct Steps {
  // Static, because RunDataCommand makes its own Steps, and the help is asked of yet another one;
  // no test holds either object.
  static inline std::string told;
  static inline bool fail_check = false;
  static inline bool fail_prepare = false;
  static inline bool fail_run = false;

  static constexpr std::string_view kName = "steps";
  using Values = cli::CommonValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kStepsOptions; }
  cli::HelpText Help() const {
    told += "help ";
    return {};
  }
  std::string CheckOwnOptions(const Values&) {
    told += "check ";
    return fail_check ? "own problem" : "";
  }
  bool Prepare(const Values&, std::FILE* err) {
    told += "prepare ";
    if (fail_prepare) std::fputs("skyl: unprepared\n", err);
    return !fail_prepare;
  }
  bool Run(DataRun& run) {
    // The number of expanded files goes into the word: the same input given twice is told as
    // run(2).
    told += "run(" + std::to_string(run.Group.Files.size()) + ") ";
    // Written before the failure is returned, so the fail_run case shows that bytes already
    // written do not reach out.txt.
    run.Out.Write("made\n");
    return !fail_run;
  }
  void Done(std::FILE*) { told += "done "; }
};

TEST(DataCommandTest, TheRoadRunsACommandsStepsInOrder) {
  const testing::TempDir dir;
  testing::WriteFile(dir / "a.dat", "");
  const std::string input = dir / "a.dat";
  const std::string output = dir / "out.txt";
  const struct {
    std::vector<const char*> args;
    bool fail_check, fail_prepare, fail_run;
    int status;
    std::string told;
    std::string err;
    std::string out;  // of out.txt, which holds "EARLIER\n" before
  } cases[] = {
      {{"--bogus"},
       false,
       false,
       false,
       2,
       "",
       "skyl: unrecognized option '--bogus'\nTry 'skyl steps --help'.\n",
       "EARLIER\n"},
      {{"-h", "--where", "Marz"}, false, false, false, 0, "help ", "", "EARLIER\n"},
      {{"--where", "Marz"},
       true,
       false,
       false,
       2,
       "check ",
       "skyl: own problem\nTry 'skyl steps --help'.\n",
       "EARLIER\n"},
      {{},
       false,
       false,
       false,
       2,
       "check ",
       "skyl: missing operand\nTry 'skyl steps --help'.\n",
       "EARLIER\n"},
      {{input.c_str(), "-o", output.c_str()},
       false,
       true,
       false,
       1,
       "check prepare ",
       "skyl: unprepared\n",
       "EARLIER\n"},
      {{"none.dat", "-o", output.c_str()},
       false,
       false,
       false,
       1,
       "check prepare ",
       "skyl: none.dat: No such file or directory\n",
       "EARLIER\n"},
      {{input.c_str(), "-o", output.c_str()},
       false,
       false,
       true,
       1,
       "check prepare run(1) ",
       "",
       "EARLIER\n"},
      {{input.c_str(), input.c_str(), "-o", output.c_str()},
       false,
       false,
       false,
       0,
       "check prepare run(2) done ",
       "",
       "made\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    // Put back for each case, since a run that succeeds replaces it with "made\n".
    testing::WriteFile(output, "EARLIER\n");
    Steps::told.clear();
    Steps::fail_check = c.fail_check;
    Steps::fail_prepare = c.fail_prepare;
    Steps::fail_run = c.fail_run;
    testing::CapturedConsole err;
    work::RunPolicy policy;
    EXPECT_EQ(RunDataCommand<Steps>(c.args, err.get(), policy), c.status);
    EXPECT_EQ(Steps::told, c.told);
    EXPECT_EQ(err.Text(), c.err);
    EXPECT_EQ(testing::ReadFile(output), c.out);
  }
}

}  // namespace
}  // namespace skyl::driver
