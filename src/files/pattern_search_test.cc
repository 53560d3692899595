/*
 * Checks pattern listing against a small directory tree made anew for each test, with names chosen
 * so that sorting, hidden files, links and file types each change the result. Most tests compare
 * only the listed paths; others call ListPattern directly, to see errors, sizes, identities and
 * what happens to entries already in the vector. Paths come back with the directory part as typed,
 * so expectations are built from the same prefix as the patterns.
 */
#include "files/pattern_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::files {
namespace {

// Every path that pattern lists, in order.
std::vector<std::string> Matches(const std::string& pattern) {
  std::vector<InputFile> files;
  // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that returns
  // void.
  EXPECT_EQ(ListPattern(pattern, files), 0) << pattern;
  std::vector<std::string> paths;
  for (const InputFile& file : files) paths.push_back(file.Path);
  return paths;
}

class PatternSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.txt", "a.txt", "C.txt", "c.dat", ".hidden.txt", "a b.txt"}) {
      testing::WriteFile(dir_ / name, "x");
    }
    // This directory, the FIFO below and the dangling link all end in .txt, so a *.txt pattern
    // must drop them by file type, not by name.
    ASSERT_EQ(::mkdir((dir_ / "sub.txt").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir_ / "fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("a.txt", (dir_ / "link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir_ / "dangling.txt").c_str()), 0);
    // The slash at the end lets a test append a leaf directly, and makes the prefix equal to the
    // directory part that comes back in each path.
    prefix_ = dir_.path().string() + "/";
  }
  testing::TempDir dir_;
  std::string prefix_;
};

TEST_F(PatternSearchTest, DeliversRegularFilesSortedWithTheDirectoryPart) {
  // Bytewise order puts 'C' (0x43) before 'a' (0x61), and "a b.txt" before "a.txt" because a space
  // (0x20) is below '.' (0x2E).
  EXPECT_EQ(Matches(prefix_ + "*.txt"),
            (std::vector<std::string>{prefix_ + "C.txt", prefix_ + "a b.txt", prefix_ + "a.txt",
                                      prefix_ + "b.txt", prefix_ + "link.txt"}));
  // '?' stands for exactly one character, so "a b.txt" is left out.
  EXPECT_EQ(Matches(prefix_ + "?.*"),
            (std::vector<std::string>{prefix_ + "C.txt", prefix_ + "a.txt", prefix_ + "b.txt",
                                      prefix_ + "c.dat"}));
  EXPECT_EQ(Matches(prefix_ + "[ab].txt"),
            (std::vector<std::string>{prefix_ + "a.txt", prefix_ + "b.txt"}));
  EXPECT_EQ(Matches(prefix_ + "c.*"), (std::vector<std::string>{prefix_ + "c.dat"}));  // case
}

TEST_F(PatternSearchTest, NamesWithoutWildcardsAndHiddenFiles) {
  EXPECT_EQ(Matches(prefix_ + "a.txt"), (std::vector<std::string>{prefix_ + "a.txt"}));
  EXPECT_EQ(Matches(prefix_ + ".hidden.txt"), (std::vector<std::string>{prefix_ + ".hidden.txt"}));
  // A leading dot written out in the pattern does match a hidden name; only a wildcard may not
  // stand for it.
  EXPECT_EQ(Matches(prefix_ + ".*.txt"), (std::vector<std::string>{prefix_ + ".hidden.txt"}));
  // The pattern holds one backslash, which counts as a wildcard character: the name goes through
  // fnmatch, where it makes the space literal.
  EXPECT_EQ(Matches(prefix_ + "a\\ b.txt"), (std::vector<std::string>{prefix_ + "a b.txt"}));
}

TEST_F(PatternSearchTest, MatchesNothingWhereNoRegularFileIs) {
  for (const std::string& pattern :
       {prefix_ + "sub.txt", prefix_ + "sub*", prefix_ + "fifo.txt", prefix_ + "dangling.txt",
        prefix_ + "*.none", prefix_ + "nothing", prefix_ + "missing/*.txt",
        prefix_ + "missing/a.txt", prefix_, prefix_ + "*/a.txt", std::string()}) {
    EXPECT_EQ(Matches(pattern), std::vector<std::string>()) << pattern;
  }
}

TEST_F(PatternSearchTest, UnreadableDirectoriesFailAndUnexaminableNamesMatch) {
  // A link to itself fails with ELOOP for every user, root included, whom missing permissions
  // would not stop.
  ASSERT_EQ(::symlink("loop", (dir_ / "loop").c_str()), 0);
  // Each round adds 201 bytes; with a PATH_MAX of 4096 the loop ends after 21 rounds, at 4221.
  std::string long_dir;  // longer than PATH_MAX, each component within NAME_MAX
  while (long_dir.size() <= PATH_MAX) long_dir += std::string(200, 'd') + "/";
  const struct {
    std::string pattern;
    int error;
    std::string shown;
  } unreadable[] = {
      {prefix_ + "loop/*.txt", ELOOP, prefix_ + "loop"},
      {prefix_ + "loop//*", ELOOP, prefix_ + "loop/"},
      {long_dir + "*.txt", ENAMETOOLONG, long_dir.substr(0, long_dir.size() - 1)},
  };
  for (const auto& c : unreadable) {
    SCOPED_TRACE(c.pattern.substr(0, 80));
    // What an earlier pattern listed stays as it was.
    std::vector<InputFile> files = {{"earlier", FileId{}, 7}};
    EXPECT_EQ(ListPattern(c.pattern, files), c.error);
    EXPECT_EQ(SearchedDirectory(c.pattern), c.shown);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Path, "earlier");
  }
  // Names that exist, or may, but cannot be examined are delivered.
  EXPECT_EQ(Matches(prefix_ + "loop"), std::vector<std::string>{prefix_ + "loop"});
  EXPECT_EQ(Matches(prefix_ + "l*"),
            (std::vector<std::string>{prefix_ + "link.txt", prefix_ + "loop"}));
  // A plain name is examined without opening its directory, so the same ENAMETOOLONG that fails a
  // wildcard listing makes this one a match.
  EXPECT_EQ(Matches(long_dir + "a.txt"), std::vector<std::string>{long_dir + "a.txt"});
  EXPECT_EQ(Matches(prefix_ + "loop/a.txt"), std::vector<std::string>{prefix_ + "loop/a.txt"});
}

TEST_F(PatternSearchTest, MatchesCarryTheFilesIdentityAndSize) {
  ASSERT_EQ(::symlink("loop", (dir_ / "loop").c_str()), 0);
  testing::WriteFile(dir_ / "big.dat", std::string(70000, 'z'));
  testing::WriteFile(dir_ / "empty.dat", "");
  // Appended after what was there, which stays first though it sorts after.
  std::vector<InputFile> files = {{"zz", FileId{}, 5}};
  ASSERT_EQ(ListPattern(prefix_ + "l*", files), 0);
  // Each call sorts only what it appended, so big.dat stays behind the loop entry of the call
  // before.
  ASSERT_EQ(ListPattern(prefix_ + "*.dat", files), 0);
  // Fatal, because the loop below indexes the six expected rows by the size of files.
  ASSERT_EQ(files.size(), 6u);
  const struct {
    std::string path;
    std::uint64_t size;
    const char* same_as;  // a name of the file, or null when it is unknown
  } expected[] = {
      {"zz", 5, nullptr},
      {prefix_ + "link.txt", 1, "a.txt"},  // the file that the link names
      {prefix_ + "loop", 0, nullptr},
      {prefix_ + "big.dat", 70000, "big.dat"},
      {prefix_ + "c.dat", 1, "c.dat"},
      {prefix_ + "empty.dat", 0, "empty.dat"},
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(files[i].Path, expected[i].path);
    EXPECT_EQ(files[i].Size, expected[i].size);
    EXPECT_EQ(files[i].Id.Known, expected[i].same_as != nullptr);
    if (expected[i].same_as != nullptr) {
      EXPECT_TRUE(SameFile(files[i].Id, FileIdOfPath((prefix_ + expected[i].same_as).c_str())));
      EXPECT_FALSE(SameFile(files[i].Id, FileIdOfPath((prefix_ + "b.txt").c_str())));
    }
  }
  // The looping link, whose size is unknown, and the empty file add 0 each.
  EXPECT_EQ(TotalSize(files), 5u + 1 + 1 + 70000);
  EXPECT_EQ(TotalSize({}), 0u);
  EXPECT_EQ(SearchedDirectory("*.none"), ".");
  EXPECT_EQ(SearchedDirectory("/*.none"), "/");
  // The last '/' is at index 1, so what remains before it is the first one.
  EXPECT_EQ(SearchedDirectory("//x*"), "/");
  EXPECT_EQ(SearchedDirectory("d/e/x*"), "d/e");
}

TEST_F(PatternSearchTest, AnInputIsTheOutputWhenTheyAreOneFile) {
  // A hard link is a second name for one inode, so writing to b.txt would also change the input
  // hard.dat.
  ASSERT_EQ(::link((prefix_ + "b.txt").c_str(), (prefix_ + "hard.dat").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (dir_ / "loop").c_str()), 0);
  std::vector<InputFile> inputs;
  // This order fixes the columns of the marks below: "-++--" picks b.txt and hard.dat.
  for (const char* pattern : {"a.txt", "b.txt", "hard.dat", "link.txt", "loop"}) {
    ASSERT_EQ(ListPattern(prefix_ + pattern, inputs), 0);
  }
  ASSERT_EQ(inputs.size(), 5u);
  const struct {
    std::string output;
    std::string same;  // per input above: '+' when it is the output
  } cases[] = {
      {"b.txt", "-++--"},
      {"a.txt", "+--+-"},
      {"new.txt", "-----"},  // an output not yet made is no input
      {"loop", "-----"},     // nor one that cannot be examined
  };
  for (const auto& c : cases) {
    // An unknown identity equals nothing, not even another unknown one: "loop" as output does not
    // match "loop" as input.
    const FileId output = FileIdOfPath((prefix_ + c.output).c_str());
    std::string got;
    for (const InputFile& input : inputs) got += IsTheOutput(input, output) ? '+' : '-';
    EXPECT_EQ(got, c.same) << c.output;
  }
}

TEST_F(PatternSearchTest, PatternWithoutDirectoryLooksInTheCurrentDirectory) {
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  const std::vector<std::string> found = Matches("?.txt");
  const std::vector<std::string> plain = Matches("b.txt");
  // The current directory belongs to the whole process, so it is restored before the results are
  // compared.
  ASSERT_EQ(::chdir(previous), 0);
  // The listing opens ".", yet the paths carry no "./", as the pattern had no directory part.
  EXPECT_EQ(found, (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(plain, (std::vector<std::string>{"b.txt"}));
}

}  // namespace
}  // namespace skyl::files
