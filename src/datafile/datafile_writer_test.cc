/*
 * Checks the exact text of a formatted record and the outcome of appending one. Records start out
 * as zeros from Person, and a test fills in the planets it needs. The formatting tests compare the
 * text that Format returns, while the append tests work in a temporary directory and read the file
 * back.
 */
#include "datafile/datafile_writer.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

using chart::PersonRecord;

PersonRecord Person(const char* name) {
  PersonRecord person;
  // Zero bytes give each planet sign code 0, which has no position, so only planets that a test
  // sets produce lines.
  std::memset(&person, 0, sizeof person);
  std::strcpy(person.PersonName, name);
  return person;
}

std::string Format(const PersonRecord& person) {
  std::string out;
  FormatPersonRecord(person, out);
  return out;
}

TEST(FormatPersonRecordTest, WritesTheRecordLines) {
  PersonRecord anna = Person("Anna");
  // The fields are sign code, degree, minute and retrograde, so this entry comes out as 21Ari14.
  anna.Planets[0] = {1, 21, 14, 0};
  anna.Planets[2] = {8, 17, 52, 1};
  EXPECT_EQ(Format(anna), "\nName=Anna\nSun=21Ari14 \nMercury=17Sco52 R\nEnd\n\n");

  PersonRecord ben = Person("Ben");
  ben.Planets[2] = {2, 5, 3, 7};  // any non-zero value is retrograde
  // Degree 0 and minute 0 are a real position; only the sign code decides whether a line is
  // written.
  ben.Planets[18] = {12, 0, 0, 0};
  ben.Planets[17] = {0, 12, 12, 1};  // no sign: no line
  EXPECT_EQ(Format(ben), "\nName=Ben\nMercury= 5Tau 3 R\nPoseido= 0Pis 0 \nEnd\n\n");

  EXPECT_EQ(Format(Person("")), "\nName=\nEnd\n\n");
}

TEST(FormatPersonRecordTest, EveryPlanetInTableOrder) {
  PersonRecord person = Person("All");
  // Sign codes start over after 12, so index 12 gets Ari again. Degrees rise from 0, covering
  // padded and two-digit numbers, and odd indexes are retrograde.
  for (int i = 0; i < chart::PlanetCount; ++i) person.Planets[i] = {i % 12 + 1, i, 59 - i, i % 2};
  // Two-column numbers, the sign's abbreviation, and the mark.
  const std::string expected =
      "\nName=All\n"
      "Sun= 0Ari59 \n"
      "Moon= 1Tau58 R\n"
      "Mercury= 2Gem57 \n"
      "Venus= 3Can56 R\n"
      "Mars= 4Leo55 \n"
      "Jupiter= 5Vir54 R\n"
      "Saturn= 6Lib53 \n"
      "Uranus= 7Sco52 R\n"
      "Neptune= 8Sag51 \n"
      "Pluto= 9Cap50 R\n"
      "Cupido=10Aqu49 \n"
      "Hades=11Pis48 R\n"
      "Zeus=12Ari47 \n"
      "Kronos=13Tau46 R\n"
      "Apollon=14Gem45 \n"
      "Admetos=15Can44 R\n"
      "Vulkanus=16Leo43 \n"
      "Proserpina=17Vir42 R\n"
      "Poseido=18Lib41 \n"
      "End\n\n";
  EXPECT_EQ(Format(person), expected);
}

TEST(AppendPersonRecordTest, AppendsAfterWhateverTheFileHolds) {
  testing::TempDir dir;
  const std::string path = dir / "people.dat";
  // The old text has no final line feed, so only the record's leading one keeps "Name=" off its
  // line.
  testing::WriteFile(path, "no newline at the end");
  PersonRecord anna = Person("Anna");
  anna.Planets[0] = {1, 21, 14, 0};
  ASSERT_EQ(AppendPersonRecord(path.c_str(), anna), AppendStatus::kAppended);
  ASSERT_EQ(AppendPersonRecord(path.c_str(), anna), AppendStatus::kAppended);
  const std::string record = "\nName=Anna\nSun=21Ari14 \nEnd\n\n";
  EXPECT_EQ(testing::ReadFile(path), "no newline at the end" + record + record);

  const std::string fresh = dir / "fresh.dat";
  ASSERT_EQ(AppendPersonRecord(fresh.c_str(), anna), AppendStatus::kAppended);
  EXPECT_EQ(testing::ReadFile(fresh), record);
}

TEST(AppendPersonRecordTest, ReportsWhatCannotBeOpenedOrWritten) {
  testing::TempDir dir;
  const PersonRecord anna = Person("Anna");
  // The first two paths fail at the open: one is a directory, the other lies in a directory that
  // does not exist. /dev/full opens but refuses data, which reaches the write error.
  struct Case {
    std::string path;
    AppendStatus status;
  } cases[] = {
      {dir.path().string(), AppendStatus::kOpenError},
      {dir / "missing/people.dat", AppendStatus::kOpenError},
      {"/dev/full", AppendStatus::kWriteError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AppendPersonRecord(c.path.c_str(), anna), c.status) << c.path;
  }
}

}  // namespace
}  // namespace skyl::datafile
