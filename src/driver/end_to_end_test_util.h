// Shared by the end-to-end tests of the built skyl: its banner and the first
// lines of its commands, small charts and the records they give, and a
// fixture that runs skyl (directly, or through the shell for redirections)
// in a fresh directory of its own.
#ifndef SKYL_DRIVER_END_TO_END_TEST_UTIL_H_
#define SKYL_DRIVER_END_TO_END_TEST_UTIL_H_

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process_runner.h"
#include "testing/test_util.h"

namespace skyl::driver {

// What read and write print first (doc/compatibility.md#banner).
inline const std::string kBanner =
    "\nSkyledger v1.00 -- Jan 11 1998\n"
    "(c) Skyledger contributors <skyledger@example.org>\n\n";

// The whole report on no data (doc/compatibility.md#report-text).
inline const std::string kNoDataReport =
    "*** A List of People's Planets in Each Sign\n\n"
    "*** Skyledger version 1.00\n"
    "*** (c) Skyledger contributors <skyledger@example.org>\n"
    "*** https://skyledger.example.org/\n"
    "\n\nNO DATA =(\n"
    "\n-- end of list\n";

inline std::string ReadStart(const std::string& pattern, const std::string& datafile) {
  return kBanner + "Reading Astrolog chartfile(s) " + pattern + " into " + datafile + "...\n";
}
inline std::string WriteStart(const std::string& pattern, const std::string& outfile) {
  return kBanner + "Generating datafile(s) " + pattern + " into text " + outfile + "...\n";
}

// A chart of one person with the Sun in Aries, and the record it gives.
inline std::string Chart(const std::string& name) {
  return "Astrolog 7.80 chart for " + name + "\nSun : 21Ari14   + 0:00' (-) [10th house]\n";
}
inline std::string Record(const std::string& name) {
  return "\nName=" + name + "\nSun=21Ari14 \nEnd\n\n";
}

// Datafiles for count and export, damaged on purpose: a stray end line, and a
// file that ends inside a record; and the warnings they give, read as
// "c.dat d/*.dat".
inline const std::vector<std::pair<std::string, std::string>> kDamagedDatafiles = {
    {"c.dat", "\nName=Cleo\nEnd\n\n"},
    {"d/b.dat", "Name=Ben, \"B\"\nMoon= 5Tau 3 R\n"},
    {"d/a.dat", "\nName=Anna\nSun=21Ari14 \nMercury=17Sco52 R\nEnd\n\nEnd\n"},
};
inline const std::string kDamagedDatafileWarnings =
    "skyl: d/a.dat: warning: misplaced END marker detected (line 7)\n"
    "skyl: d/b.dat: warning: missing END marker detected at EOF\n";

// A datafile o.dat with degrees and minutes outside their signs, among
// other damage, and what count and export warn of it.
inline const std::string kOutOfRange =
    "Name=Dora\nSun=21Ari14 \nMoon=99Tau99 R\nMars=-9Ari-9 \nEnd\n"
    "Name=Emil\nVenus=29Pis59 \nJupiter= 0Can60 \nSaturn=99Pis99 \nEnd\nEnd\n"
    "Name=Finn\nSun=30Leo 0 \n";
inline const std::string kOutOfRangeWarnings =
    "skyl: o.dat: warning: Moon position out of range (line 3)\n"
    "skyl: o.dat: warning: Mars position out of range (line 4)\n"
    "skyl: o.dat: warning: Jupiter position out of range (line 8)\n"
    "skyl: o.dat: warning: Saturn position out of range (line 9)\n"
    "skyl: o.dat: warning: misplaced END marker detected (line 11)\n"
    "skyl: o.dat: warning: Sun position out of range (line 13)\n"
    "skyl: o.dat: warning: missing END marker detected at EOF\n";

// The people listed under "Sun in Aries" in a report, in order.
inline std::vector<std::string> SunInAries(const std::string& report) {
  std::vector<std::string> names;
  const std::string heading = "\n  Sun in Aries\n";
  std::size_t at = report.find(heading);
  if (at == std::string::npos) return names;
  at += heading.size();
  while (report.compare(at, 3, "   ") == 0) {
    const std::size_t end = report.find('\n', at);
    names.push_back(report.substr(at + 3, end - at - 3));
    at = end + 1;
  }
  return names;
}

// Runs skyl in a temporary directory, which is reachable when run
// unprivileged.
class SkylTest : public ::testing::Test {
 public:
  void SetUp() override { ::chmod(dir_.path().c_str(), 0777); }

  // For read and write, which say everything on standard output: a run that
  // writes to standard error fails the test.
  testing::Outcome In(const std::vector<std::string>& args, testing::RunOptions options = {}) {
    testing::Outcome run = Direct(args, options);
    EXPECT_EQ(run.err, "") << "on standard error";
    return run;
  }
  // Runs skyl itself, standard error apart in the outcome.
  testing::Outcome Direct(const std::vector<std::string>& args, testing::RunOptions options = {}) {
    if (options.cwd.empty()) options.cwd = dir_.path().string();
    return testing::Run(SKYL_BINARY, args, options);
  }
  // The same with standard output replacing the file at stdout_path, or
  // written to the device there, as a shell redirects it.
  testing::Outcome DirectTo(const std::string& stdout_path, const std::vector<std::string>& args,
                            testing::RunOptions options = {}) {
    std::vector<std::string> shell = {"-c", "out=$1; shift; exec \"$0\" \"$@\" >\"$out\"",
                                      SKYL_BINARY, stdout_path};
    shell.insert(shell.end(), args.begin(), args.end());
    if (options.cwd.empty()) options.cwd = dir_.path().string();
    return testing::Run("/bin/sh", shell, options);
  }
  // Runs a shell script in the test's directory with skyl's path as $1, for
  // the redirections that a user's shell makes.
  testing::Outcome Shell(const std::string& script, testing::RunOptions options = {}) {
    if (options.cwd.empty()) options.cwd = dir_.path().string();
    return testing::Run("/bin/sh", {"-c", script, "sh", SKYL_BINARY}, options);
  }
  pid_t StartIn(const std::vector<std::string>& args) {
    return testing::Start(SKYL_BINARY, args, {.cwd = dir_.path().string()});
  }

  std::string Path(const std::string& name) { return dir_ / name; }
  std::string File(const std::string& name) { return testing::ReadFile(dir_ / name); }
  bool Exists(const std::string& name) {
    return std::filesystem::exists(std::filesystem::symlink_status(dir_ / name));
  }
  void Put(const std::string& name, std::string_view bytes) {
    const std::filesystem::path path = dir_.path() / name;
    std::filesystem::create_directories(path.parent_path());
    testing::WriteFile(path.string(), bytes);
  }
  void MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(dir_.path() / name);
  }
  // The names in the directory, sorted, each followed by a space: a
  // temporary file left behind shows.
  std::string Listing() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names) text += name + " ";
    return text;
  }
  // Removes everything in the directory.
  void Clear() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(entry.path());
    }
  }

  testing::TempDir dir_;
};

}  // namespace skyl::driver

#endif  // SKYL_DRIVER_END_TO_END_TEST_UTIL_H_
