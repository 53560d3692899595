#include "chart/chart_reader.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "testing/test_util.h"

namespace skyl::chart {

void PrintTo(const PlanetEntry& e, std::ostream* os) {
  *os << "{" << e.SignCode << ", " << e.Degree << ", " << e.Minute << ", " << e.Retrograde << "}";
}

namespace {

PersonRecord Read(std::string_view text, ChartStatus expected = ChartStatus::kRead) {
  PersonRecord person;
  EXPECT_EQ(ReadChartText(text, person).Status, expected);
  return person;
}

constexpr PlanetEntry kNone{0, 0, 0, 0};

TEST(ChartReaderTest, NameAndPlanetsOfAShortChartWithANode) {
  const PersonRecord person = Read(
      "Astrolog 5.30 chart for Pat Example\n"
      "Body  Locat. Ret. Decl.\n"
      "Sun : 10Cap36    -22:58\n"
      "Moon:  3Ari05\n"
      "Mars: 19Lib32 R   -7:32\n"
      "Node: 12Tau40\n"
      "Satu: 28Sco01\n");
  EXPECT_STREQ(person.PersonName, "Pat Example");
  const PlanetEntry expected[PlanetCount] = {{10, 10, 36, 0}, {1, 3, 5, 0}, kNone,        kNone,
                                             {7, 19, 32, 1},  kNone,        {8, 28, 1, 0}};
  for (int i = 0; i < PlanetCount; ++i) EXPECT_EQ(person.Planets[i], expected[i]) << i;
}

TEST(ChartReaderTest, PlanetLineColumns) {
  struct Case {
    std::string line;
    int planet;
    PlanetEntry entry;
  } cases[] = {
      {"MARS: 19LIB32 R", 4, {7, 19, 32, 1}},              // labels and signs in any case
      {"Mars: 19Lib32 r", 4, {7, 19, 32, 0}},              // only an upper-case R
      {"Mars: 19Lib32  R", 4, {7, 19, 32, 0}},             // R in another column is no mark
      {"Moon: 12Tau40  Sun : 1Ari00", 0, {2, 12, 40, 0}},  // first label in table order
      {"Sun : 07Gem3x", 0, {3, 7, 3, 0}},                  // digits then a letter
      {"Sun : abGemcd", 0, {3, 0, 0, 0}},                  // no digits gives 0
      {"Sun : -3Gem+4", 0, {3, -3, 4, 0}},                 // a sign before the digits
      {"Sun :", 0, kNone},                                 // no sign in columns 0 to 14
      {"Sun : 10xxx36 R Ari", 0, kNone},                   // the sign must lie in columns 0 to 14
      {"Sun : 10xxx36 Ari", 0, kNone},                     // ... "Ari" starts at column 14
      {"Sun : 10xxx3Ari", 0, {1, 10, 3, 0}},               // but may stand anywhere before
      {"Sun  : 10Cap36", 0, kNone},                        // column 4 must hold the colon
      {"Plut: 4Sco32 R", 9, {8, 4, 2, 0}},  // one column short: minute "2 ", no column 14
      {"Pose: 26Lib44 R - 0:00' (-)", 18, {7, 26, 44, 1}},
      {"Vulk: 13Can00", 16, {4, 13, 0, 0}},
  };
  for (const Case& c : cases) {
    const PersonRecord person = Read("Astrolog 7.80 chart for X\n" + c.line + "\n");
    EXPECT_EQ(person.Planets[c.planet], c.entry) << c.line;
  }
}

TEST(ChartReaderTest, LinesThatAreNoPlanetOfOursArePassedOver) {
  const PersonRecord person = Read(
      "Astrolog 7.80 chart for X\n"
      "Nort: 25Ari48 R + 0:00' (-) [ 7th house]\n"
      "Asce:  1Lib00   + 0:00'     [ 1st house]\n"
      "Vulc: 13Can00\n"
      "Sun: 10Cap36\n");
  for (const PlanetEntry& entry : person.Planets) EXPECT_EQ(entry, kNone);
}

TEST(ChartReaderTest, LaterLineForAPlanetWinsAndSignlessLineKeepsTheEntry) {
  const PersonRecord person = Read(
      "Astrolog 7.80 chart for X\n"
      "Mars: 19Lib32 R\n"
      "Mars:  1Sco02\n"
      "Moon:  3Ari05\n"
      "Moon: 10xxx05\n");
  EXPECT_EQ(person.Planets[4], (PlanetEntry{8, 1, 2, 0}));
  EXPECT_EQ(person.Planets[1], (PlanetEntry{1, 3, 5, 0}));
}

TEST(ChartReaderTest, NameFromTheFirstLine) {
  struct Case {
    std::string first_line;
    std::string name;
  } cases[] = {
      {"Astrolog 7.80 chart for Anna Lind", "Anna Lind"},
      {"chart for  Two Blanks ", " Two Blanks "},
      {"chart for:Colon", "Colon"},
      {"Astrolog chart for", ""},
      {"Astrolog chart for ", ""},
      {"chart for A chart for B", "A chart for B"},
      {"chart for Windows\r", "Windows"},  // from a CRLF file
  };
  for (const Case& c : cases) {
    const PersonRecord person = Read(c.first_line + "\nSun : 10Cap36\n");
    EXPECT_EQ(std::string(person.PersonName), c.name) << c.first_line;
  }
  for (const char* text :
       {"", "\n", "Astrolog Chart for X\n", "chart  for X\n", "no name\nchart for X\n"}) {
    Read(text, ChartStatus::kNoName);
  }
}

TEST(ChartReaderTest, NameEndsBeforeCarriageReturns) {
  // Found by fuzzing: a cut within a run of carriage returns left them at the
  // end of the name, and the datafile writer put them before a line feed.
  const std::string fuzzed = "Astrolog 7.80 chart for J\xC3\xBCrgen M\xC3\xBCller-\xFF\xFF" +
                             std::string(80, '\r') + "L\xC3\xBC\nMA\xFF\nMoon: 12Ta";
  struct Case {
    std::string text;
    std::string name;
    bool cut;
  } cases[] = {
      {fuzzed, "J\xC3\xBCrgen M\xC3\xBCller-\xFF\xFF", false},
      {"chart for " + std::string(40, 'x') + std::string(20, '\r') + "tail\n", std::string(40, 'x'),
       true},
      {"chart for Anna\r\r\n", "Anna", false},  // CR CR LF
      {"chart for Anna\r", "Anna", false},      // a last line without its LF
      {"chart for " + std::string(51, 'a') + "\r\r\n", std::string(51, 'a'), false},
      {"chart for \r\r\n", "", false},
      {"chart for A\rB\r\n", "A\rB", false},  // a return inside the name stays
  };
  for (const Case& c : cases) {
    PersonRecord person;
    const ChartResult result = ReadChartText(c.text, person);
    EXPECT_EQ(result.Status, ChartStatus::kRead);
    EXPECT_EQ(std::string(person.PersonName), c.name) << c.text;
    EXPECT_EQ(result.NameCut, c.cut) << c.text;
  }
}

TEST(ChartReaderTest, LongLinesAreReadInPiecesOf99Characters) {
  // The first line's name is cut to 51 bytes; what passes 99 characters is
  // a piece of its own, here one that looks like a Venus line.
  const std::string first = "Astrolog 7.80 chart for " + std::string(75, 'n') + "Venu: 27Leo03";
  std::string long_line = "Satu:  3Sag43 R" + std::string(84, ' ') + "Mars: 18Cap00 R";
  PersonRecord person;
  const ChartResult result = ReadChartText(first + "\n" + long_line + "\n", person);
  EXPECT_EQ(result.Status, ChartStatus::kRead);
  EXPECT_TRUE(result.NameCut);
  EXPECT_EQ(std::string(person.PersonName), std::string(51, 'n'));
  EXPECT_EQ(person.Planets[3], (PlanetEntry{5, 27, 3, 0}));
  EXPECT_EQ(person.Planets[6], (PlanetEntry{9, 3, 43, 1}));
  EXPECT_EQ(person.Planets[4], (PlanetEntry{10, 18, 0, 1}));
  // "chart for" beyond the first 99 characters is not seen.
  Read(std::string(95, 'x') + "chart for X\n", ChartStatus::kNoName);
}

TEST(ChartReaderTest, ClearsThePreviousPerson) {
  PersonRecord person;
  ReadChartText("chart for First\nSun : 10Cap36\nMoon:  3Ari05\n", person);
  ReadChartText("chart for Second\nSun : 11Cap36\n", person);
  EXPECT_STREQ(person.PersonName, "Second");
  EXPECT_EQ(person.Planets[0], (PlanetEntry{10, 11, 36, 0}));
  EXPECT_EQ(person.Planets[1], kNone);
}

TEST(ChartReaderTest, CrlfChartReadsLikeLfChart) {
  const std::string lf = testing::ReadFile(SKYL_EXAMPLES_DIR "/anna-lind.txt");
  ASSERT_FALSE(lf.empty());
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const PersonRecord a = Read(lf);
  const PersonRecord b = Read(crlf);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_STREQ(a.PersonName, "Anna Lind");
  EXPECT_EQ(a.Planets[0], (PlanetEntry{4, 16, 36, 0}));   // Sun : 16Can36
  EXPECT_EQ(a.Planets[4], (PlanetEntry{10, 18, 0, 1}));   // Mars: 18Cap00 R
  EXPECT_EQ(a.Planets[17], (PlanetEntry{8, 4, 11, 1}));   // Pros:  4Sco11 R
  EXPECT_EQ(a.Planets[18], (PlanetEntry{7, 26, 44, 1}));  // Pose: 26Lib44 R
}

TEST(ReadChartFileTest, StatusOfEachOutcome) {
  testing::TempDir dir;
  const std::string no_name = dir / "noname.txt";
  testing::WriteFile(no_name, "Astrolog 7.80 Chart For X\n");
  const std::string long_name = dir / "long.txt";
  testing::WriteFile(long_name, "chart for " + std::string(60, 'x') + "\n");
  struct Case {
    std::string path;
    ChartStatus status;
    bool name_cut;
  } cases[] = {
      {dir / "missing.txt", ChartStatus::kOpenError, false},
      {no_name, ChartStatus::kNoName, false},
      {long_name, ChartStatus::kRead, true},
      {dir.path().string(), ChartStatus::kReadError, false},  // a directory opens, then fails
      {SKYL_EXAMPLES_DIR "/anna-lind.txt", ChartStatus::kRead, false},
  };
  for (const Case& c : cases) {
    PersonRecord person;
    const ChartResult result = ReadChartFile(c.path.c_str(), person);
    EXPECT_EQ(result.Status, c.status) << c.path;
    EXPECT_EQ(result.NameCut, c.name_cut) << c.path;
  }
  PersonRecord anna;
  ReadChartFile(SKYL_EXAMPLES_DIR "/anna-lind.txt", anna);
  EXPECT_STREQ(anna.PersonName, "Anna Lind");
}

}  // namespace
}  // namespace skyl::chart
