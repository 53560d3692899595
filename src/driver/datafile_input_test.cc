/*
 * Checks the road from datafile patterns to records: patterns expand to paths with sizes and
 * identities, inputs that are the output file are dropped, and the remaining files are read into a
 * consumer. The tests work on real files in a temporary directory, because links, directories and
 * missing names must give the system's own answers. Console text is captured and compared whole,
 * so the wording, order and number of messages are all pinned. The last test drives the two
 * warning printers directly, without a datafile.
 */
#include "driver/datafile_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datafile/record_test_util.h"
#include "files/pattern_search.h"
#include "files/same_file.h"
#include "testing/test_util.h"

namespace skyl::driver {
namespace {

TEST(DatafileInputTest, ExpandsPatternsInOrderAndFailsOnOneThatMatchesNothing) {
  testing::TempDir dir;
  testing::WriteFile(dir / "b.dat", "bb");
  testing::WriteFile(dir / "a.dat", "");
  testing::WriteFile(dir / "c.txt", "ccc");
  std::filesystem::create_directory(dir / "sub.dat");
  // A link to itself: following it fails with ELOOP, even for root, so this error does not depend
  // on the user who runs the test.
  std::filesystem::create_symlink("loop", dir / "loop");
  // Matches a.dat, b.dat and also the directory sub.dat, which the expected list lacks: a pattern
  // passes over a directory, while naming sub.dat outright is an error.
  const std::string all = dir / "*.dat";
  const std::string c_txt = dir / "c.txt";
  const struct {
    std::vector<std::string> patterns;
    std::string files;  // or the error
  } cases[] = {
      {{c_txt, all}, c_txt + ":3 " + (dir / "a.dat") + ":0 " + (dir / "b.dat") + ":2 "},
      {{c_txt, dir / "*.none"}, "skyl: " + (dir / "*.none") + ": no file matches\n"},
      {{dir / "gone.dat"}, "skyl: " + (dir / "gone.dat") + ": No such file or directory\n"},
      {{dir / "sub.dat"}, "skyl: " + (dir / "sub.dat") + ": Is a directory\n"},
      {{dir / "c.txt/x"}, "skyl: " + (dir / "c.txt/x") + ": Not a directory\n"},
      // Kept, so that opening it tells why it cannot be read.
      {{dir / "loop"}, (dir / "loop") + ":0 "},
      {{c_txt, dir / "loop/*.dat"},
       "skyl: unable to read directory " + (dir / "loop") +
           ": Too many levels of symbolic links\n"},
  };
  for (const auto& c : cases) {
    // The views point into the strings of the case table, which outlives them.
    const std::vector<std::string_view> patterns(c.patterns.begin(), c.patterns.end());
    std::vector<files::InputFile> files;
    testing::CapturedConsole err;
    std::string got;
    // On failure got stays empty, so the comparison below sees the error text alone. On success a
    // stray message would be appended to the list and fail the case.
    if (ExpandPatterns(patterns, files, err.get())) {
      for (const files::InputFile& f : files) got += f.Path + ":" + std::to_string(f.Size) + " ";
    }
    EXPECT_EQ(got + err.Text(), c.files);
  }
}

TEST(DatafileInputTest, TellsAnInputThatIsTheOutputFile) {
  testing::TempDir dir;
  for (const char* name : {"in.dat", "out.txt"}) testing::WriteFile(dir / name, "x");
  // A hard link shares the inode of out.txt, so only a comparison of identities, not of paths, can
  // tell that hard.dat is the output.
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
    // The identity as a listing would take it, now.
    const files::InputFile input{c.input, files::FileIdOfPath(c.input.c_str()), 0};
    EXPECT_EQ(files::IsTheOutput(input, OutputFileId(c.output)), c.same);
    testing::CapturedConsole err;
    // The return value tells the caller to skip the input, and the warning must appear exactly
    // when it is true.
    EXPECT_EQ(SkipIfOutputFile(input, OutputFileId(c.output), err.get()), c.same);
    EXPECT_EQ(err.Text(),
              c.same ? "skyl: " + c.input + ": warning: input file is output file; skipped\n" : "");
  }

  // Without -o the output is standard output.
  std::fflush(stdout);
  // Keeps the real standard output so that it can be put back. The flush before it stops text
  // already buffered from landing in out.txt.
  const int saved = ::dup(STDOUT_FILENO);
  // Opened without O_CREAT or O_TRUNC, so this is the existing inode that hard.dat also names.
  const int fd = ::open(out.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  // Looks at standard output at the time of the call, so it must run while the redirection is in
  // place.
  const auto is_stdout = [](const std::string& path) {
    return files::IsTheOutput({path, files::FileIdOfPath(path.c_str()), 0}, OutputFileId(""));
  };
  // Results are held in variables and checked after the restore, so that a failure message reaches
  // the real standard output instead of out.txt.
  const bool hard_is_stdout = is_stdout(dir / "hard.dat");
  const bool in_is_stdout = is_stdout(dir / "in.dat");
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(hard_is_stdout);
  EXPECT_FALSE(in_is_stdout);
}

// The inputs of a group with their sizes, and the output among them.
TEST(DatafileInputTest, ExpandsInputsLeavingOutTheOutput) {
  testing::TempDir dir;
  testing::WriteFile(dir / "b.dat", "bbbb");
  testing::WriteFile(dir / "a.dat", "a");
  testing::WriteFile(dir / "all.dat", "all");
  // Sorts before a.dat, since matches are ordered by byte and 'B' (0x42) is less than 'a' (0x61).
  testing::WriteFile(dir / "B.dat", "");
  std::filesystem::create_symlink("gone", dir / "dangling.dat");  // no file, no match
  // Listed with size 1, the size of a.dat behind the link and not that of the link. It also shares
  // the identity of a.dat, so it is left out when a.dat is the output.
  std::filesystem::create_symlink("a.dat", dir / "to_a.dat");
  const std::string all = dir / "*.dat";
  const std::string skip = ": warning: input file is output file; skipped\n";
  // Follows the skip warnings when they leave no input at all, which makes the expansion fail.
  const std::string nothing =
      "skyl: no datafile to read: each one that matched is the output file\n";
  const struct {
    std::vector<std::string> patterns;
    std::string output;
    bool done;
    std::string files;  // path:size, each followed by a space
    std::string err;
  } cases[] = {
      {{all},
       dir / "all.dat",
       true,
       (dir / "B.dat") + ":0 " + (dir / "a.dat") + ":1 " + (dir / "b.dat") + ":4 " +
           (dir / "to_a.dat") + ":1 ",
       "skyl: " + (dir / "all.dat") + skip},
      // Every name of the output is left out, in the order listed.
      {{dir / "b.dat", all},
       dir / "a.dat",
       true,
       (dir / "b.dat") + ":4 " + (dir / "B.dat") + ":0 " + (dir / "all.dat") + ":3 " +
           (dir / "b.dat") + ":4 ",
       "skyl: " + (dir / "a.dat") + skip + "skyl: " + (dir / "to_a.dat") + skip},
      {{dir / "a.dat", dir / "to_a.dat"},
       dir / "a.dat",
       false,
       "",
       "skyl: " + (dir / "a.dat") + skip + "skyl: " + (dir / "to_a.dat") + skip + nothing},
      // An output not yet made is none of the inputs.
      {{dir / "a.dat"}, dir / "new.dat", true, (dir / "a.dat") + ":1 ", ""},
      {{dir / "dangling.dat"},
       dir / "new.dat",
       false,
       "",
       "skyl: " + (dir / "dangling.dat") + ": No such file or directory\n"},
      {{dir / "a.dat", dir / "a.dat/*.dat"},
       dir / "new.dat",
       false,
       "",
       // A directory that is no directory: nothing there.
       "skyl: " + (dir / "a.dat/*.dat") + ": no file matches\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patterns.back() + " " + c.output);
    const std::vector<std::string_view> patterns(c.patterns.begin(), c.patterns.end());
    std::vector<files::InputFile> inputs;
    testing::CapturedConsole err;
    EXPECT_EQ(ExpandInputs(patterns, c.output, inputs, err.get()), c.done);
    std::string got;
    // Checked after a failure too: in the last case a.dat matched before the second pattern
    // failed, yet inputs must be empty.
    for (const files::InputFile& input : inputs) {
      got += input.Path + ":" + std::to_string(input.Size) + " ";
      EXPECT_TRUE(files::SameFile(input.Id, files::FileIdOfPath(input.Path.c_str())));
    }
    EXPECT_EQ(got, c.files);
    EXPECT_EQ(err.Text(), c.err);
  }
}

TEST(DatafileInputTest, RecordsGoToTheConsumerAndWarningsNameTheFile) {
  testing::TempDir dir;
  const std::string path = dir / "a.dat";
  testing::WriteFile(path, "End\nName=Anna\nEnd\nName=Ben\n");
  work::WorkQueue queue(2);
  // Without a queue and with two workers the events must be the same and in the same order. The
  // cast gives both list elements one type, which the loop needs to deduce it.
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
  // A directory can be opened for reading but not read, so the message says "read error", unlike
  // that of the missing file, which fails on opening.
  EXPECT_FALSE(ReadDatafileRecords(dir.path().string(), recorder, {}, err.get()));
  EXPECT_EQ(err.Text(), "skyl: " + (dir / "gone.dat") + ": No such file or directory\n" +
                            "skyl: " + dir.path().string() + ": read error: Is a directory\n");
  // Neither failure may hand on a record or a warning, such as one about a missing end marker.
  EXPECT_EQ(recorder.events, "");
}

TEST(DatafileWarningsTest, PrintedWithTheirPrefixAndLine) {
  testing::CapturedConsole out;
  PrintedWarnings console("", out.get());
  console.Warn(datafile::Warning::kMisplacedEnd, 7);
  console.WarnPosition(4, 12);  // write does not tell of positions
  // Positions are given by a planet index counted from 0: 4 prints as Mars and, below, 18 as
  // Poseido.
  FileWarnings a("data/a.dat", out.get());
  a.Warn(datafile::Warning::kMisplacedEnd, 7);
  a.Warn(datafile::Warning::kMissingEndAtEof, 9);
  a.WarnPosition(4, 12);
  FileWarnings b("b.dat", out.get());
  b.WarnPosition(18, 3);
  // Six calls give five lines, as the position warning to the plain printer prints nothing.
  EXPECT_EQ(out.Text(),
            "warning: misplaced END marker detected (line 7)\n"
            "skyl: data/a.dat: warning: misplaced END marker detected (line 7)\n"
            "skyl: data/a.dat: warning: missing END marker detected at EOF\n"
            "skyl: data/a.dat: warning: Mars position out of range (line 12)\n"
            "skyl: b.dat: warning: Poseido position out of range (line 3)\n");
}

}  // namespace
}  // namespace skyl::driver
