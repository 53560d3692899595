#include "driver/datafile_input.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::driver {
namespace {

class Names final : public datafile::RecordConsumer {
 public:
  bool Record(const chart::PersonRecord& person, const datafile::RecordPlace& place) override {
    text += std::string(person.PersonName) + "@" + std::to_string(place.Line) + " ";
    return true;
  }
  void Warn(datafile::Warning, const datafile::RecordPlace&) override { text += "unexpected "; }
  std::string text;
};

TEST(DatafileInputTest, ExpandsPatternsInOrderAndFailsOnOneThatMatchesNothing) {
  testing::TempDir dir;
  for (const char* name : {"b.dat", "a.dat", "c.txt"}) testing::WriteFile(dir / name, "");
  std::filesystem::create_directory(dir / "sub.dat");
  const std::string all = dir / "*.dat";
  const std::string c = dir / "c.txt";
  const struct {
    std::vector<std::string> patterns;
    std::string files;  // or the error
  } cases[] = {
      {{c, all}, c + " " + (dir / "a.dat") + " " + (dir / "b.dat") + " "},
      {{c, dir / "*.none"}, "skyl: " + (dir / "*.none") + ": no file matches\n"},
      {{dir / "gone.dat"}, "skyl: " + (dir / "gone.dat") + ": No such file or directory\n"},
      {{dir / "sub.dat"}, "skyl: " + (dir / "sub.dat") + ": Is a directory\n"},
      {{dir / "c.txt/x"}, "skyl: " + (dir / "c.txt/x") + ": Not a directory\n"},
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

TEST(DatafileInputTest, RecordsGoToTheConsumerAndWarningsNameTheFile) {
  testing::TempDir dir;
  const std::string path = dir / "a.dat";
  testing::WriteFile(path, "End\nName=Anna\nEnd\nName=Ben\n");
  work::WorkQueue queue(2);
  for (work::WorkQueue* q : {static_cast<work::WorkQueue*>(nullptr), &queue}) {
    Names names;
    testing::CapturedConsole err;
    EXPECT_TRUE(ReadDatafileRecords(path, names, err.get(), q));
    EXPECT_EQ(names.text, "Anna@2 Ben@4 ");
    EXPECT_EQ(err.Text(), "skyl: " + path + ": warning: misplaced END marker detected (line 1)\n" +
                              "skyl: " + path + ": warning: missing END marker detected at EOF\n");
  }
}

TEST(DatafileInputTest, FilesThatCannotBeOpenedOrReadAreErrors) {
  testing::TempDir dir;
  Names names;
  testing::CapturedConsole err;
  EXPECT_FALSE(ReadDatafileRecords(dir / "gone.dat", names, err.get()));
  EXPECT_FALSE(ReadDatafileRecords(dir.path().string(), names, err.get()));
  EXPECT_EQ(err.Text(), "skyl: " + (dir / "gone.dat") + ": No such file or directory\n" +
                            "skyl: " + dir.path().string() + ": read error: Is a directory\n");
  EXPECT_EQ(names.text, "");
}

}  // namespace
}  // namespace skyl::driver
