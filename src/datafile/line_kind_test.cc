#include "datafile/line_kind.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "datafile/record_assembler.h"
#include "testing/reference_models.h"
#include "text/columns.h"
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

// What the rule makes of a line for the record state machine, with the
// numbers converted as atoi converts them.
LineFacts RuleFacts(std::string_view line) {
  const LineClass rule = Rule(line);
  const std::size_t equals = rule.Equals;
  switch (rule.Kind) {
    case LineKind::kName:
      if (equals == std::string_view::npos) return {LineFacts::kNameWithoutEquals, 0, {}, {}};
      return {LineFacts::kName, 0, {}, line.substr(equals + 1)};
    case LineKind::kEnd:
      return {LineFacts::kEnd, 0, {}, {}};
    case LineKind::kPlanet:
      if (equals == std::string_view::npos) break;
      return {LineFacts::kPlanet,
              static_cast<std::int8_t>(rule.Planet),
              {rule.Sign + 1, text::ConvertTwoColumns(line, equals + 1),
               text::ConvertTwoColumns(line, equals + 6),
               text::ColumnChar(line, equals + 9) == 'R' ? 1 : 0},
              {}};
    case LineKind::kOther:
      if (line.starts_with('+')) return {LineFacts::kDetail, 0, {}, line};
      break;
  }
  return {LineFacts::kSkip, 0, {}, {}};
}

void ExpectAllAgree(const std::string& line) {
  const LineClass rule = Rule(line);
  ASSERT_EQ(ClassifyLineByKeywords(line), rule) << "'" << line << "'";
  ASSERT_EQ(ClassifyLine(line), rule) << "'" << line << "'";
  const LineFacts expected = RuleFacts(line);
  const LineFacts got = ExamineLine(line);
  ASSERT_EQ(got.What, expected.What) << "'" << line << "'";
  ASSERT_EQ(got.Name, expected.Name) << "'" << line << "'";
  if (expected.What != LineFacts::kPlanet) return;
  ASSERT_EQ(got.Planet, expected.Planet) << "'" << line << "'";
  ASSERT_EQ(got.Entry.SignCode, expected.Entry.SignCode) << "'" << line << "'";
  ASSERT_EQ(got.Entry.Degree, expected.Entry.Degree) << "'" << line << "'";
  ASSERT_EQ(got.Entry.Minute, expected.Entry.Minute) << "'" << line << "'";
  ASSERT_EQ(got.Entry.Retrograde, expected.Entry.Retrograde) << "'" << line << "'";
}

// Line kinds, and what the readers make of each line.
TEST(LineKindTest, EveryLineTheWriterCanMake) {
  // The writer's numbers, and by hand the pairs of digits and blanks that
  // it never writes.
  const char* numbers[] = {" 0", " 9", "10", "29", "59", "99", "-5", "5 ", "  "};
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
