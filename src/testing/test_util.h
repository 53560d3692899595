// Helpers shared by the tests: a console that collects what is printed, a
// temporary directory, small file utilities, and a full datafile record.
#ifndef SKYL_TESTING_TEST_UTIL_H_
#define SKYL_TESTING_TEST_UTIL_H_

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace skyl::testing {

// A console stream whose contents can be read back.
class CapturedConsole {
 public:
  CapturedConsole() : stream_(open_memstream(&buffer_, &size_)) {}
  ~CapturedConsole() {
    std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedConsole(const CapturedConsole&) = delete;
  CapturedConsole& operator=(const CapturedConsole&) = delete;

  std::FILE* get() { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return std::string(buffer_, size_);
  }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// A fresh directory under the system's temporary directory, removed with all
// its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string name = (std::filesystem::temp_directory_path() / "skyl-test-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) std::abort();
    path_ = name;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names in dir, sorted: a temporary file left behind shows.
inline std::vector<std::string> DirectoryNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The same, each name followed by a space.
inline std::string DirectoryListing(const std::filesystem::path& dir) {
  std::string text;
  for (const std::string& name : DirectoryNames(dir)) text += name + " ";
  return text;
}

// A datafile record, as the writer makes it, named name with all 19 planets
// spread over the signs, degrees and minutes by i, every third one marked R.
inline std::string FullRecord(std::string_view name, int i) {
  static const char* const kPlanets[] = {"Sun",     "Moon",     "Mercury", "Venus",     "Mars",
                                         "Jupiter", "Saturn",   "Uranus",  "Neptune",   "Pluto",
                                         "Cupido",  "Hades",    "Zeus",    "Kronos",    "Apollon",
                                         "Admetos", "Vulkanus", "Poseido", "Proserpina"};
  static const char* const kSigns[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                       "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
  std::string text = "\nName=" + std::string(name) + "\n";
  for (int p = 0; p < 19; ++p) {
    char line[64];
    std::snprintf(line, sizeof line, "%s=%2d%s%2d %s\n", kPlanets[p], (i * 7 + p) % 30,
                  kSigns[(i + p * 5) % 12], (i + p) % 60, (i + p) % 3 == 0 ? "R" : "");
    text += line;
  }
  return text + "End\n";
}

}  // namespace skyl::testing

#endif  // SKYL_TESTING_TEST_UTIL_H_
