#include "datafile/line_kind.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "testing/reference_models.h"
#include "text/keyword.h"

namespace skyl::datafile {

void PrintTo(const LineClass& c, std::ostream* os) {
  *os << "{" << static_cast<int>(c.Kind) << ", " << c.Planet << ", " << c.Sign << ", "
      << static_cast<long long>(c.Equals) << "}";
}

namespace {

// The rule itself, through FindKeyword.
LineClass Rule(std::string_view line) {
  const std::size_t equals = line.find('=');
  switch (text::FindKeyword(line, RecordKeywordTable)) {
    case 0:
      return {LineKind::kName, -1, -1, equals};
    case 1:
      return {LineKind::kEnd, -1, -1, equals};
  }
  const int planet = text::FindKeyword(line, chart::PlanetNameTable);
  const int sign = text::FindKeyword(line, chart::SignAbbrevTable);
  if (planet < 0 || sign < 0) return {LineKind::kOther, -1, -1, equals};
  return {LineKind::kPlanet, planet, sign, equals};
}

void ExpectAllAgree(const std::string& line) {
  const LineClass rule = Rule(line);
  ASSERT_EQ(ClassifyLineByKeywords(line), rule) << "'" << line << "'";
  ASSERT_EQ(ClassifyLine(line), rule) << "'" << line << "'";
}

TEST(LineKindTest, EveryLineTheWriterCanMake) {
  const char* numbers[] = {" 0", " 9", "10", "29", "59", "99", "-5"};
  for (std::string_view planet : chart::PlanetNameTable) {
    for (std::string_view sign : chart::SignAbbrevTable) {
      for (const char* degree : numbers) {
        for (const char* minute : numbers) {
          for (const char* mark : {" ", " R"}) {
            ExpectAllAgree(std::string(planet) + "=" + degree + std::string(sign) + minute + mark);
          }
        }
      }
    }
  }
  for (const char* line : {"", "Name=", "Name=Anna", "End", "Name=End of Days"}) {
    ExpectAllAgree(line);
  }
}

TEST(LineKindTest, DamagedAndHandEditedLines) {
  for (const char* line : {"sun=05ari03 r",
                           "SUN=05ARI03 R",
                           "Sun=05Ari03 x",
                           "Sun=05Ari03  R",
                           "Sun=05Ari03",
                           "Sun =05Ari03 ",
                           "Sun=05Xyz03 ",
                           "Sun=05Ari03 R ",
                           "Sun=0aAri03 ",
                           "Sun=05Ari0b ",
                           "Moon=05Ari03 RSun",
                           "Sunday=05Ari03 ",
                           "XSun=05Ari03 ",
                           "Sun=05Leo03 Ari",
                           "Surname=Anna",
                           "NAME=Anna",
                           "end of notes",
                           "Venus=12Pis34 Ari",
                           "Mars=12Leo34 R Sun",
                           "=05Ari03 ",
                           "Sun=05Ari03 \r",
                           "Name",
                           "Nam",
                           "Endless=05Ari03 "}) {
    ExpectAllAgree(line);
  }
  std::mt19937 random(5);
  const std::string alphabet = "NnAaMmEeDdRr= 059-+\t\xC3\xA9";
  for (int i = 0; i < 50000; ++i) {
    std::string line =
        testing::WriterShapedLine(random, chart::PlanetNameTable, chart::SignAbbrevTable);
    testing::Damage(line, random, alphabet, 2);
    ExpectAllAgree(line);
  }
}

}  // namespace
}  // namespace skyl::datafile
