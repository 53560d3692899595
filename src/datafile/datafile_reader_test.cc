/*
 * Feeds datafile text to the loaders and compares the resulting records, warnings and count with
 * what is expected. Most tests go through Load, which reads texts from memory into one new list
 * and copies the outcome out of it; the last test uses LoadDatafile on real paths, with and
 * without workers. Records are compared byte by byte, and warnings as one transcript with their
 * line numbers.
 */
#include "datafile/datafile_reader.h"
#include "datafile/record_reader.h"
#include "datafile/record_test_util.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person_test_util.h"
#include "datafile/datafile_writer.h"
#include "testing/failing_allocations.h"
#include "testing/record_models.h"
#include "testing/test_util.h"

namespace skyl::datafile {
namespace {

using chart::Person;
using chart::PersonRecord;
using chart::PlanetEntry;

struct Loaded {
  std::vector<PersonRecord> people;
  std::string console;
  std::int32_t count = 0;
  // Of the last text loaded; count, by contrast, adds up over all of them.
  LoadStatus status = LoadStatus::kLoaded;
};

std::vector<std::string> Names(const std::vector<PersonRecord>& people) {
  std::vector<std::string> names;
  for (const PersonRecord& p : people) names.emplace_back(p.PersonName);
  return names;
}

// Loads each text in turn into one new list.
Loaded Load(const std::vector<std::string>& texts) {
  const lls::List list = lls::CreateList(sizeof(PersonRecord));
  Loaded loaded;
  WarningTranscript warnings;
  for (const std::string& text : texts) {
    text::LineCursor lines;
    text::OpenTextLines(lines, text);
    loaded.status = LoadDatafileLines(lines, list, loaded.count, &warnings);
  }
  // The records are copied out here, since the list is deleted before the result is returned.
  loaded.people = testing::Items(list);
  loaded.console = warnings.text;
  lls::DeleteList(list);
  return loaded;
}

Loaded Load(const std::string& text) {
  return Load(std::vector<std::string>{text});
}

void ExpectSameRecord(const PersonRecord& a, const PersonRecord& b) {
  // Compares whole records, so bytes after the name's end count too: both sides must have the
  // unused part of the name filled alike.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a.PersonName << " / " << b.PersonName;
}

TEST(DatafileReaderTest, MissingAndMisplacedEndMarkers) {
  const Loaded loaded = Load(
      "\n"
      "Name=Anna\n"
      "Sun=21Ari14 \n"
      "\n"
      "Name=Ben\n"
      "Mercury= 5Tau 3 R\n"
      "End\n"
      "End\n"
      "Name=Cleo\n");
  EXPECT_EQ(loaded.console,
            "warning: missing end marker; chart already active (line 5)\n"
            "warning: misplaced END marker detected (line 8)\n"
            "warning: missing END marker detected at EOF\n");
  EXPECT_EQ(loaded.count, 3);
  ASSERT_EQ(loaded.people.size(), 3u);
  // An expected position is the planet's index, then sign code, degree, minute and retrograde
  // flag: "Sun=21Ari14" is planet 0 with {1, 21, 14, 0}.
  ExpectSameRecord(loaded.people[0], Person("Anna", {{0, {1, 21, 14, 0}}}));
  ExpectSameRecord(loaded.people[1], Person("Ben", {{2, {2, 5, 3, 1}}}));
  ExpectSameRecord(loaded.people[2], Person("Cleo", {}));
}

TEST(DatafileReaderTest, ReadsBackWhatTheWriterWrote) {
  std::vector<PersonRecord> people;
  people.push_back(Person("Anna", {{0, {1, 21, 14, 0}}, {18, {12, 29, 59, 1}}}));
  people.push_back(Person("", {}));
  PersonRecord all = Person("Every Planet", {});
  // Gives neighbouring planets different values, so that swapped planets or fields show: planet 13
  // gets sign 2, degree 13, minute 46 and is retrograde.
  for (int i = 0; i < chart::PlanetCount; ++i) all.Planets[i] = {i % 12 + 1, i, 59 - i, i % 2};
  people.push_back(all);
  std::string text;
  for (const PersonRecord& p : people) FormatPersonRecord(p, text);
  // The text is also read without its last one or two characters; the empty console shows that the
  // last record's end marker is still recognised then.
  for (const std::string& variant :
       {text, text.substr(0, text.size() - 1), text.substr(0, text.size() - 2)}) {
    const Loaded loaded = Load(variant);
    EXPECT_EQ(loaded.console, "");
    ASSERT_EQ(loaded.people.size(), 3u);
    for (int i = 0; i < 3; ++i) ExpectSameRecord(loaded.people[i], people[i]);
  }
  const Loaded empty = Load("");
  EXPECT_EQ(empty.people.size(), 0u);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.console, "");
}

TEST(DatafileReaderTest, LinesAreKnownByTheKeywordsTheyContain) {
  // Positions are read by column after the '=': characters 0 and 1 are the degree, 5 and 6 the
  // minute, and 8 is the retrograde mark, which must be a capital R. Planet and sign are instead
  // searched for in the whole line, in any case and in table order, so "Venus=12Pis34 Ari" gives
  // Aries with 12 and 34. Columns without a number give 0.
  struct Case {
    std::string body;  // the lines between "Name=X" and "End"
    PersonRecord person;
  } cases[] = {
      {"sun=05ari03 r\n", Person("X", {{0, {1, 5, 3, 0}}})},
      {"SUN=05ARI03 R\n", Person("X", {{0, {1, 5, 3, 1}}})},
      {"Sun= 5Ari 3 R\n", Person("X", {{0, {1, 5, 3, 1}}})},
      {"Sun=05Ari03\n", Person("X", {{0, {1, 5, 3, 0}}})},  // no character 8
      {"Sun=05Ari03 \n", Person("X", {{0, {1, 5, 3, 0}}})},
      {"Sun=5\n", Person("X", {})},                                         // no sign: skipped
      {"Sun 05Ari03 R\n", Person("X", {})},                                 // no '=': skipped
      {"Sun=05Ari03 R\nSun=07Gem09 \n", Person("X", {{0, {3, 7, 9, 0}}})},  // later wins
      {"Sun=07Gem09 \nSun=07xxx09 R\n", Person("X", {{0, {3, 7, 9, 0}}})},
      {"Mars=12Leo34 R Sun\n", Person("X", {{0, {5, 12, 34, 1}}})},  // first planet in table order
      {"Venus=12Pis34 Ari\n", Person("X", {{3, {1, 12, 34, 0}}})},   // first sign in table order
      {"Plutonian Ariadne\n", Person("X", {})},                      // keywords, but no '='
      {"Pluto=xyAriab\n", Person("X", {{9, {1, 0, 0, 0}}})},
      {"Poseido=-3Pis+4 R\n", Person("X", {{18, {12, -3, 4, 1}}})},
      // Out of the sign's range, kept as they are, and write says nothing.
      {"Mars=99Leo99 R\n", Person("X", {{4, {5, 99, 99, 1}}})},
      {"Moon=30Tau-9 \n", Person("X", {{1, {2, 30, -9, 0}}})},
      {"a note\n\n", Person("X", {})},
  };
  // Every body stands inside a properly closed record, so a skipped line must leave exactly one
  // person and no warning.
  for (const Case& c : cases) {
    const Loaded loaded = Load("Name=X\n" + c.body + "End\n");
    ASSERT_EQ(loaded.people.size(), 1u) << c.body;
    ExpectSameRecord(loaded.people[0], c.person);
    EXPECT_EQ(loaded.console, "") << c.body;
  }
}

TEST(DatafileReaderTest, NameAndEndLines) {
  const Loaded loaded = Load(
      "NAME=Anna\n"
      "end of notes\n"
      "Surname=Ben = the second  \n"
      "END\n"
      "Name=Friend\n"  // "end" inside a name line: still a name line
      "Sun=21Ari14 \n"
      "End\n"
      "Name=\n"
      "xENDx\n");
  // "end of notes" and "xENDx" close records, as the keyword may stand anywhere in the line.
  // "Surname" counts as a name line too, and the name is all that follows its first '=', further
  // '=' and trailing blanks included.
  EXPECT_EQ(Names(loaded.people),
            (std::vector<std::string>{"Anna", "Ben = the second  ", "Friend", ""}));
  EXPECT_EQ(loaded.console, "");
  // Had "Friend" been taken as an end marker, this Sun line would have fallen outside a record and
  // been lost.
  EXPECT_EQ(loaded.people[2].Planets[0].SignCode, 1);
}

TEST(DatafileReaderTest, PlanetLinesOutsideRecordsHaveNoEffect) {
  const Loaded loaded = Load(
      "Sun=21Ari14 \n"
      "Name=Anna\n"
      "End\n"
      "Moon=21Ari14 \n"
      "Name=Ben\n"
      "End\n");
  // The Sun before Anna and the Moon between the two records must not be kept for the record that
  // starts next.
  ASSERT_EQ(loaded.people.size(), 2u);
  ExpectSameRecord(loaded.people[0], Person("Anna", {}));
  ExpectSameRecord(loaded.people[1], Person("Ben", {}));
}

TEST(DatafileReaderTest, LongLinesCountAsSeveralLines) {
  // 250 characters: a piece of 199 and one of 51, so later lines count one more.
  const Loaded loaded = Load("Name=Anna\n" + std::string(250, 'x') + "\nEnd\nEnd\n");
  EXPECT_EQ(loaded.console, "warning: misplaced END marker detected (line 5)\n");
  // A piece can start a record of its own.
  const Loaded piece = Load(std::string(199, 'x') + "Name=Cut\nEnd\n");
  EXPECT_EQ(Names(piece.people), std::vector<std::string>{"Cut"});
}

TEST(DatafileReaderTest, MendedCases) {
  const Loaded loaded = Load("Name=" + std::string(60, 'a') +
                             "\n"
                             "End\n"
                             "Name Ben\n"  // no '=': skipped, the state does not change
                             "End\n"
                             "Name=Cleo\r\n"
                             "Sun=21Ari14 R\r\n"
                             "End\r\n");
  EXPECT_EQ(loaded.console,
            "warning: long name cut (line 1)\n"
            "warning: name line without '=' skipped (line 3)\n"
            "warning: misplaced END marker detected (line 4)\n");
  // The name of 60 letters is cut to 51. Cleo's lines end in a carriage return and a line feed,
  // and neither may reach the name or disturb the position.
  EXPECT_EQ(Names(loaded.people), (std::vector<std::string>{std::string(51, 'a'), "Cleo"}));
  EXPECT_EQ(loaded.people[1].Planets[0], (PlanetEntry{1, 21, 14, 1}));
}

TEST(DatafileReaderTest, LaterDatafilesGoAfterTheFirstRecord) {
  const std::string r = "Name=R1\nEnd\nName=R2\nEnd\nName=R3\nEnd\n";
  const std::string s = "Name=S1\nEnd\nName=S2\nEnd\nName=S3\nEnd\n";
  const std::string t = "Name=T1\nEnd\nName=T2\nEnd\nName=T3\nEnd\n";
  // The second load starts again from R1 and each record goes in after the one before it, so the S
  // records part R1 from R2. A third file then lands ahead of the second.
  EXPECT_EQ(Names(Load({r, s}).people),
            (std::vector<std::string>{"R1", "S1", "S2", "S3", "R2", "R3"}));
  EXPECT_EQ(Names(Load({r, s, t}).people),
            (std::vector<std::string>{"R1", "T1", "T2", "T3", "S1", "S2", "S3", "R2", "R3"}));
  // An empty text leaves the list empty, so S1 becomes the first item and the R records go in
  // after it.
  EXPECT_EQ(Names(Load({"", s, r}).people),
            (std::vector<std::string>{"S1", "R1", "R2", "R3", "S2", "S3"}));
  EXPECT_EQ(Load({r, s, t}).count, 9);
}

TEST(LoadDatafileTest, StatusOfTheFileReader) {
  // On the calling thread alone and with workers.
  for (int workers : {0, 2}) {
    work::WorkQueue queue(workers);
    testing::TempDir dir;
    const lls::List list = lls::CreateList(sizeof(PersonRecord));
    std::int32_t count = 0;

    const std::string path = dir / "missing.dat";
    EXPECT_EQ(LoadDatafile(path.c_str(), list, count, nullptr, queue), LoadStatus::kOpenError);
    // A directory can be opened for reading, but reading it fails, so this gives the read error
    // and not the open error.
    EXPECT_EQ(LoadDatafile(dir.path().c_str(), list, count, nullptr, queue),
              LoadStatus::kReadError);

    const std::string people = dir / "people.dat";
    // Positions out of range: a warning of count and export only.
    testing::WriteFile(people, "Name=A\nSun=99Ari-9 \nEnd\nName=B\nMoon=30Tau60 R\nEnd\nEnd\n");
    WarningTranscript warnings;
    EXPECT_EQ(LoadDatafile(people.c_str(), list, count, &warnings, queue), LoadStatus::kLoaded);
    EXPECT_EQ(warnings.text, "warning: misplaced END marker detected (line 7)\n");
    // List and count are the ones that the two failed loads were given, so 2 also shows that those
    // added nothing.
    EXPECT_EQ(count, 2);

    if (testing::kAllocationsCanFail) {
      // A record that the list cannot take stops the load; it is not counted.
      testing::FailAllocations({.Persistent = true, .NothrowOnly = true});
      const LoadStatus status = LoadDatafile(people.c_str(), list, count, nullptr, queue);
      // Allocations must work again before the checks below, which build strings and vectors; the
      // status is kept aside until then.
      testing::StopFailingAllocations();
      EXPECT_EQ(status, LoadStatus::kOutOfMemory);
      // The same file is loaded again, but its very first record is refused, so count and list
      // stay as the load before left them.
      EXPECT_EQ(count, 2);
      EXPECT_EQ(Names(testing::Items(list)), (std::vector<std::string>{"A", "B"}));
    }
    lls::DeleteList(list);
  }
}

}  // namespace
}  // namespace skyl::datafile
