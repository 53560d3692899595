// The README's drawing of the folders is the allowed-edges table: a folder's
// library may include only the folders drawn on the lines below its own.
// Read from the README itself, so that the drawing and the code cannot part.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::driver {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each folder's line in the drawing, counted from 0 at its top.
std::map<std::string, int> DrawnLines(const std::string& readme) {
  const std::size_t heading = readme.find("points down this graph:");
  EXPECT_NE(heading, std::string::npos) << "no drawing of the folders in the README";
  std::map<std::string, int> lines;
  if (heading == std::string::npos) return lines;
  const std::size_t open = readme.find("```\n", heading);
  const std::size_t close = readme.find("```\n", open + 4);
  std::istringstream block(readme.substr(open + 4, close - open - 4));
  int number = 0;
  for (std::string line; std::getline(block, line);) {
    // The names stand left of the descriptions' column; a line without one
    // goes on with the description above.
    const std::string names = line.substr(0, std::min<std::size_t>(line.size(), 32));
    std::istringstream words(names);
    bool any = false;
    for (std::string word; words >> word;) {
      lines[word] = number;
      any = true;
    }
    if (any) ++number;
  }
  return lines;
}

// The folders that the library files of folder include, each with a file
// that shows it.
std::map<std::string, std::string> IncludedFolders(const fs::path& folder) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s+"([a-z_]+)/)re");
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool source = name.ends_with(".h") || name.ends_with(".cc");
    // Tests may use testing/ and whatever their folder may.
    if (!source || name.ends_with("_test.cc") || name.find("test_util") != std::string::npos) {
      continue;
    }
    std::istringstream text(ReadText(entry.path()));
    for (std::string line; std::getline(text, line);) {
      std::smatch match;
      if (std::regex_search(line, match, kInclude)) found.emplace(match[1], name);
    }
  }
  return found;
}

TEST(LayersTest, EveryIncludeOfTheLibrariesPointsDownTheReadmesDrawing) {
  const fs::path source = SKYL_SOURCE_DIR;
  const std::map<std::string, int> drawn = DrawnLines(ReadText(source / "README.md"));
  ASSERT_GE(drawn.size(), 10u);
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(source / "src")) {
    if (!entry.is_directory() || !fs::exists(entry.path() / "CMakeLists.txt")) continue;
    const std::string folder = entry.path().filename().string();
    if (folder == "testing") continue;  // for tests only
    folders.insert(folder);
    EXPECT_EQ(drawn.count(folder), 1u) << "src/" << folder << " is not in the README's drawing";
  }
  for (const auto& [name, line] : drawn) {
    EXPECT_EQ(folders.count(name), 1u) << name << " is drawn but is no folder of src/";
  }
  for (const std::string& folder : folders) {
    if (drawn.count(folder) == 0) continue;
    for (const auto& [included, file] : IncludedFolders(source / "src" / folder)) {
      if (included == folder) continue;
      ASSERT_EQ(drawn.count(included), 1u)
          << "src/" << folder << "/" << file << " includes " << included << "/, which is not drawn";
      EXPECT_GT(drawn.at(included), drawn.at(folder))
          << "src/" << folder << "/" << file << " includes " << included
          << "/, drawn on its line or above it";
    }
  }
}

// The rule can fail: the drawing's lines as the test reads them.
TEST(LayersTest, TheDrawingIsReadLineByLine) {
  const std::map<std::string, int> drawn = DrawnLines(
      "Every include\npoints down this graph:\n\n```\n"
      "top                             what is on top\n"
      "                                and more of it\n"
      "  left  right                   two beside each other\n"
      "    bottom                      the bottom\n```\n");
  EXPECT_EQ(drawn,
            (std::map<std::string, int>{{"top", 0}, {"left", 1}, {"right", 1}, {"bottom", 2}}));
}

}  // namespace
}  // namespace skyl::driver
