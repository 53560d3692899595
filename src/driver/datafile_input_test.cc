#include "driver/datafile_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/record_test_util.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

TEST(DatafileInputTest, ExpandsPatternsInOrderAndFailsOnOneThatMatchesNothing) {
  testing::TempDir dir;
  for (const char* name : {"b.dat", "a.dat", "c.txt"}) testing::WriteFile(dir / name, "");
  std::filesystem::create_directory(dir / "sub.dat");
  std::filesystem::create_symlink("loop", dir / "loop");
  const std::string all = dir / "*.dat";
  const std::string c_txt = dir / "c.txt";
  const struct {
    std::vector<std::string> patterns;
    std::string files;  // or the error
  } cases[] = {
      {{c_txt, all}, c_txt + " " + (dir / "a.dat") + " " + (dir / "b.dat") + " "},
      {{c_txt, dir / "*.none"}, "skyl: " + (dir / "*.none") + ": no file matches\n"},
      {{dir / "gone.dat"}, "skyl: " + (dir / "gone.dat") + ": No such file or directory\n"},
      {{dir / "sub.dat"}, "skyl: " + (dir / "sub.dat") + ": Is a directory\n"},
      {{dir / "c.txt/x"}, "skyl: " + (dir / "c.txt/x") + ": Not a directory\n"},
      // Kept, so that opening it tells why it cannot be read.
      {{dir / "loop"}, (dir / "loop") + " "},
      {{c_txt, dir / "loop/*.dat"},
       "skyl: unable to read directory " + (dir / "loop") +
           ": Too many levels of symbolic links\n"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string_view> patterns(c.patterns.begin(), c.patterns.end());
    std::vector<std::string> files;
    testing::CapturedConsole err;
    std::string got;
    if (ExpandPatterns(patterns, files, err.get())) {
      for (const std::string& f : files) got += f + " ";
    }
    EXPECT_EQ(got + err.Text(), c.files);
  }
}

TEST(DatafileInputTest, TellsAnInputThatIsTheOutputFile) {
  testing::TempDir dir;
  for (const char* name : {"in.dat", "out.txt"}) testing::WriteFile(dir / name, "x");
  ASSERT_EQ(::link((dir / "out.txt").c_str(), (dir / "hard.dat").c_str()), 0);
  std::filesystem::create_symlink("out.txt", dir / "soft.dat");
  const std::string out = dir / "out.txt";
  const struct {
    std::string input;
    std::string output;
    bool same;
  } cases[] = {
      {dir / "out.txt", out, true},
      {dir / "hard.dat", out, true},
      {dir / "soft.dat", out, true},
      {dir / "in.dat", out, false},
      {dir / "in.dat", dir / "new.txt", false},  // an output not yet made
      {dir / "gone.dat", dir / "gone.dat", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + c.output);
    EXPECT_EQ(IsOutputFile(c.input, c.output), c.same);
    testing::CapturedConsole err;
    EXPECT_EQ(SkipIfOutputFile(c.input, c.output, err.get()), c.same);
    EXPECT_EQ(err.Text(),
              c.same ? "skyl: " + c.input + ": warning: input file is output file; skipped\n" : "");
  }

  // Without -o the output is standard output.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  const bool hard_is_stdout = IsOutputFile(dir / "hard.dat", "");
  const bool in_is_stdout = IsOutputFile(dir / "in.dat", "");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(hard_is_stdout);
  EXPECT_FALSE(in_is_stdout);
}

TEST(DatafileInputTest, RecordsGoToTheConsumerAndWarningsNameTheFile) {
  testing::TempDir dir;
  const std::string path = dir / "a.dat";
  testing::WriteFile(path, "End\nName=Anna\nEnd\nName=Ben\n");
  work::WorkQueue queue(2);
  for (work::WorkQueue* q : {static_cast<work::WorkQueue*>(nullptr), &queue}) {
    datafile::Recorder recorder;
    testing::CapturedConsole err;
    EXPECT_TRUE(ReadDatafileRecords(path, recorder, {}, err.get(), q));
    EXPECT_EQ(recorder.events, "warn " + path + ":1 misplaced END marker detected\n" + "record " +
                                   path + ":2 Anna\n" + "warn " + path +
                                   ":4 missing END marker detected at EOF\n" + "record " + path +
                                   ":4 Ben\n");
    // The warnings go to err, not to the consumer's sink.
    EXPECT_EQ(recorder.warned, "");
    EXPECT_EQ(err.Text(), "skyl: " + path + ": warning: misplaced END marker detected (line 1)\n" +
                              "skyl: " + path + ": warning: missing END marker detected at EOF\n");
  }
}

TEST(DatafileInputTest, FilesThatCannotBeOpenedOrReadAreErrors) {
  testing::TempDir dir;
  datafile::Recorder recorder;
  testing::CapturedConsole err;
  EXPECT_FALSE(ReadDatafileRecords(dir / "gone.dat", recorder, {}, err.get()));
  EXPECT_FALSE(ReadDatafileRecords(dir.path().string(), recorder, {}, err.get()));
  EXPECT_EQ(err.Text(), "skyl: " + (dir / "gone.dat") + ": No such file or directory\n" +
                            "skyl: " + dir.path().string() + ": read error: Is a directory\n");
  EXPECT_EQ(recorder.events, "");
}

TEST(DatafileWarningsTest, PrintedWithTheirPrefixAndLine) {
  testing::CapturedConsole out;
  PrintedWarnings console("", out.get());
  console.Warn(datafile::Warning::kMisplacedEnd, 7);
  console.WarnPosition(4, 12);  // write does not tell of positions
  FileWarnings a("data/a.dat", out.get());
  a.Warn(datafile::Warning::kMisplacedEnd, 7);
  a.Warn(datafile::Warning::kMissingEndAtEof, 9);
  a.WarnPosition(4, 12);
  FileWarnings b("b.dat", out.get());
  b.WarnPosition(18, 3);
  EXPECT_EQ(out.Text(),
            "warning: misplaced END marker detected (line 7)\n"
            "skyl: data/a.dat: warning: misplaced END marker detected (line 7)\n"
            "skyl: data/a.dat: warning: missing END marker detected at EOF\n"
            "skyl: data/a.dat: warning: Mars position out of range (line 12)\n"
            "skyl: b.dat: warning: Poseido position out of range (line 3)\n");
}

}  // namespace
}  // namespace skyl::driver
