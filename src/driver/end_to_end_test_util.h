// Shared by the end-to-end tests of the built skyl: its banner and the first
// lines of its commands, small charts and the records they give, small
// datafiles and large made ones, a reader of the CSV that the data commands
// write, and a fixture that runs skyl (directly, or through the shell for
// redirections) in a fresh directory of its own and reads back its SVG.
#ifndef SKYL_DRIVER_END_TO_END_TEST_UTIL_H_
#define SKYL_DRIVER_END_TO_END_TEST_UTIL_H_

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "testing/process_runner.h"
#include "testing/rendered_image.h"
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

// Sun and Moon of four people, for what the data commands share: G1 has
// them 2 degrees apart in Aries (a conjunction), G2 in Leo and Sagittarius
// (a trine), G3 in Taurus and Leo (a square); G4 has no Moon.
inline const std::string kSunMoon =
    "Name=G1\nSun=10Ari 0 \nMoon=12Ari 0 \nEnd\n"
    "Name=G2\nSun=10Leo 0 \nMoon=10Sag 0 \nEnd\n"
    "Name=G3\nSun=10Tau 0 \nMoon=10Leo 0 R\nEnd\n"
    "Name=G4\nSun=10Ari 0 \nMars=10Ari 0 \nEnd\n";
// A control of three for kSunMoon, G2 among them.
inline const std::string kSunMoonControl =
    "Name=G2\nSun=10Leo 0 \nMoon=10Sag 0 \nEnd\n"
    "Name=K1\nSun= 1Vir 0 \nMoon= 1Cap 0 \nEnd\n"
    "Name=K2\nSun= 1Pis 0 \nMoon= 1Aqu 0 \nEnd\n";

// The first lines of the CSV of aspects and of crosstab.
inline const std::string kAspectsCsvHeader =
    "pair,point_a,point_b,aspect,angle,orb,observed,n,percent,percent_low,percent_high,expected,"
    "ratio,ratio_low,ratio_high,z,p,p_exact,p_bonferroni,p_exact_bonferroni,p_bh,"
    "control_observed,control_n\n";
inline const std::string kCrosstabCsvHeader =
    "row_point,row_level,col_point,col_level,observed,n,percent,percent_low,percent_high,"
    "expected,ratio,ratio_low,ratio_high,z,p,p_exact,p_bonferroni,p_exact_bonferroni,p_bh,"
    "control_observed,control_n,table_chi2,table_df,table_p,table_cramer_v\n";

// Many people with six points each, the Moon near the Sun more often than
// not, a point now and then missing, names repeating and every fifth person
// written twice: enough records for many batches on many workers. The first
// records of ManyPeople(n, seed) are all of ManyPeople(m, seed), m < n.
inline std::string ManyPeople(int people, unsigned seed) {
  static const char* const kSigns[] = {"Ari", "Tau", "Gem", "Can", "Leo", "Vir",
                                       "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};
  static const char* const kPoints[] = {"Mercury", "Venus", "Mars", "Saturn"};
  std::string text;
  unsigned state = seed;
  const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
  for (int i = 0; i < people; ++i) {
    std::string record = "Name=P" + std::to_string(next() % 1000) + "\n";
    char line[48];
    const unsigned sun = next() % 12;
    std::snprintf(line, sizeof line, "Sun=%2u%s 5 \n", next() % 30, kSigns[sun]);
    record += line;
    const unsigned moon = next() % 3 == 0 ? next() % 12 : (sun + next() % 2) % 12;
    std::snprintf(line, sizeof line, "Moon=%2u%s30 \n", next() % 30, kSigns[moon]);
    if (next() % 9 != 0) record += line;
    for (const char* point : kPoints) {
      std::snprintf(line, sizeof line, "%s=%2u%s%2u \n", point, next() % 30, kSigns[next() % 12],
                    next() % 60);
      if (next() % 10 != 0) record += line;
    }
    record += "End\n";
    text += record;
    if (i % 5 == 0) text += record;
  }
  return text;
}

// The fields of each line of a CSV without quoted fields.
inline std::vector<std::vector<std::string>> SplitCsv(const std::string& csv) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
      if (c == ',') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    lines.push_back(fields);
  }
  return lines;
}

// A row of a CSV by its header's names.
using NamedRow = std::map<std::string, std::string>;

// The rows under the header of a CSV without quoted fields.
inline std::vector<NamedRow> NamedCsvRows(const std::string& csv) {
  const std::vector<std::vector<std::string>> lines = SplitCsv(csv);
  std::vector<NamedRow> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    NamedRow row;
    EXPECT_EQ(lines[i].size(), lines[0].size()) << "row " << i;
    for (std::size_t f = 0; f < lines[0].size() && f < lines[i].size(); ++f) {
      row[lines[0][f]] = lines[i][f];
    }
    rows.push_back(row);
  }
  return rows;
}

// A field that must hold a number.
inline double Real(const NamedRow& row, const std::string& column) {
  const auto at = row.find(column);
  EXPECT_TRUE(at != row.end() && !at->second.empty()) << column;
  return at == row.end() || at->second.empty() ? std::nan("") : std::stod(at->second);
}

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
  // The text of the n-th text element of an SVG file, as an XML reader
  // (xmllint) gives it back.
  std::string SvgText(const std::string& svg, int n) {
    const testing::Outcome text = Shell("xmllint --xpath 'string(//*[local-name()=\"text\"][" +
                                        std::to_string(n) + "])' " + svg);
    EXPECT_EQ(text.status, 0) << text.err;
    return text.out;
  }
  // An SVG file drawn at the heatmaps' size by rsvg-convert, as pixels.
  testing::Image Drawn(const std::string& svg) {
    const testing::Outcome drawn = Shell("rsvg-convert -w 1188 -h 840 -f png -o drawn.png " + svg +
                                         " && pngtopnm drawn.png > drawn.ppm 2>/dev/null");
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    return testing::ReadPpm(File("drawn.ppm"));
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
  std::string Listing() { return testing::DirectoryListing(dir_.path()); }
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
