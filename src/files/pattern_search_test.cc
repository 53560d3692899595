#include "files/pattern_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::files {
namespace {

// Every path that a search over pattern delivers, in order.
std::vector<std::string> Matches(const std::string& pattern) {
  std::vector<std::string> paths;
  PatternSearch search;
  for (int found = PatternFindFirst(pattern, search); found == 0; found = PatternFindNext(search)) {
    paths.push_back(search.MatchPath);
  }
  EXPECT_NE(PatternFindNext(search), 0);  // the end stays the end
  EXPECT_EQ(PatternFindClose(search), 0);
  return paths;
}

class PatternSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"b.txt", "a.txt", "C.txt", "c.dat", ".hidden.txt", "a b.txt"}) {
      testing::WriteFile(dir_ / name, "x");
    }
    ASSERT_EQ(::mkdir((dir_ / "sub.txt").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo((dir_ / "fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("a.txt", (dir_ / "link.txt").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir_ / "dangling.txt").c_str()), 0);
    prefix_ = dir_.path().string() + "/";
  }
  testing::TempDir dir_;
  std::string prefix_;
};

TEST_F(PatternSearchTest, DeliversRegularFilesSortedWithTheDirectoryPart) {
  EXPECT_EQ(Matches(prefix_ + "*.txt"),
            (std::vector<std::string>{prefix_ + "C.txt", prefix_ + "a b.txt", prefix_ + "a.txt",
                                      prefix_ + "b.txt", prefix_ + "link.txt"}));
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
  EXPECT_EQ(Matches(prefix_ + ".*.txt"), (std::vector<std::string>{prefix_ + ".hidden.txt"}));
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
  ASSERT_EQ(::symlink("loop", (dir_ / "loop").c_str()), 0);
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
    PatternSearch search;
    EXPECT_EQ(PatternFindFirst(c.pattern, search), kUnreadableDirectory);
    EXPECT_EQ(search.DirectoryError, c.error);
    EXPECT_EQ(SearchedDirectory(search), c.shown);
    EXPECT_NE(PatternFindNext(search), 0);
    EXPECT_EQ(PatternFindClose(search), 0);
  }
  // Names that exist, or may, but cannot be examined are delivered.
  EXPECT_EQ(Matches(prefix_ + "loop"), std::vector<std::string>{prefix_ + "loop"});
  EXPECT_EQ(Matches(prefix_ + "l*"),
            (std::vector<std::string>{prefix_ + "link.txt", prefix_ + "loop"}));
  EXPECT_EQ(Matches(long_dir + "a.txt"), std::vector<std::string>{long_dir + "a.txt"});
  EXPECT_EQ(Matches(prefix_ + "loop/a.txt"), std::vector<std::string>{prefix_ + "loop/a.txt"});
}

TEST_F(PatternSearchTest, MatchesCarryTheFilesIdentity) {
  ASSERT_EQ(::symlink("loop", (dir_ / "loop").c_str()), 0);
  PatternSearch search;
  ASSERT_EQ(PatternFindFirst(prefix_ + "l*", search), 0);
  EXPECT_EQ(search.MatchPath, prefix_ + "link.txt");
  EXPECT_TRUE(SameFile(MatchId(search), FileIdOfPath((prefix_ + "a.txt").c_str())));
  EXPECT_FALSE(SameFile(MatchId(search), FileIdOfPath((prefix_ + "b.txt").c_str())));
  ASSERT_EQ(PatternFindNext(search), 0);
  EXPECT_EQ(search.MatchPath, prefix_ + "loop");
  EXPECT_FALSE(MatchId(search).Known);
  EXPECT_NE(PatternFindNext(search), 0);
  EXPECT_FALSE(MatchId(search).Known);
  PatternSearch none;
  EXPECT_NE(PatternFindFirst("*.none", none), 0);
  EXPECT_EQ(SearchedDirectory(none), ".");
  none.DirectoryPart = "/";
  EXPECT_EQ(SearchedDirectory(none), "/");
}

TEST_F(PatternSearchTest, PatternWithoutDirectoryLooksInTheCurrentDirectory) {
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  const std::vector<std::string> found = Matches("?.txt");
  const std::vector<std::string> plain = Matches("b.txt");
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(found, (std::vector<std::string>{"C.txt", "a.txt", "b.txt"}));
  EXPECT_EQ(plain, (std::vector<std::string>{"b.txt"}));
}

}  // namespace
}  // namespace skyl::files
