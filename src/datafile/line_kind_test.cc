#include "datafile/line_kind.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "datafile/record_assembler.h"
#include "testing/reference_models.h"
#include "text/keyword.h"

namespace skyl::datafile {

// GoogleTest finds this function through the namespace of LineClass, so it must stay outside the
// unnamed namespace. The cast prints npos as -1.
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
  // Reached only when neither record keyword occurs, which gives those two priority over planets
  // and signs.
  const int planet = text::FindKeyword(line, chart::PlanetNameTable);
  const int sign = text::FindKeyword(line, chart::SignAbbrevTable);
  if (planet < 0 || sign < 0) return {LineKind::kOther, -1, -1, equals};
  return {LineKind::kPlanet, planet, sign, equals};
}

// The facts that the readers must find in a line, written out by hand.
struct Facts {
  LineFacts::Kind What;
  int Planet = 0;  // 0 Sun ... 18 Poseido
  int SignCode = 0;
  int Degree = 0;
  int Minute = 0;
  int Retrograde = 0;
  std::string_view Name = {};
};

// The guesses of the planet that a line names: none, right, wrong (a name of
// the same length among them), and numbers of no planet.
constexpr int kGuesses[] = {-1, 0, 1, 2, 3, 4, 9, 16, 17, 18, 19, 1000, -7};

void ExpectFacts(std::string_view line, const Facts& expected) {
  SCOPED_TRACE("'" + testing::Shown(line) + "'");
  for (const int guess : kGuesses) {
    SCOPED_TRACE("guessed " + std::to_string(guess));
    const LineFacts got = ExamineLine(line, guess);
    EXPECT_EQ(got.What, expected.What);
    EXPECT_EQ(got.Name, expected.Name);
    if (expected.What != LineFacts::kPlanet) continue;
    EXPECT_EQ(got.Planet, expected.Planet);
    EXPECT_EQ(got.Entry.SignCode, expected.SignCode);
    EXPECT_EQ(got.Entry.Degree, expected.Degree);
    EXPECT_EQ(got.Entry.Minute, expected.Minute);
    EXPECT_EQ(got.Entry.Retrograde, expected.Retrograde);
  }
}

// The line kinds of both classifiers against the rule.
void ExpectKindsAgree(const std::string& line) {
  const LineClass rule = Rule(line);
  ASSERT_EQ(ClassifyLineByKeywords(line), rule) << "'" << line << "'";
  ASSERT_EQ(ClassifyLine(line), rule) << "'" << line << "'";
}

TEST(LineKindTest, WhatTheReadersFindInEachKindOfLine) {
  constexpr auto kPlanet = LineFacts::kPlanet;
  const struct {
    std::string_view line;
    Facts facts;
  } kCases[] = {
      // As the writer makes them: the degree, the sign and the minute after
      // the '=', and "R" two columns after the minute.
      {"Sun=16Can36 ", {kPlanet, 0, 4, 16, 36, 0}},
      {"Mars=18Cap00 R", {kPlanet, 4, 10, 18, 0, 1}},
      {"Venus=18Pis 7 ", {kPlanet, 3, 12, 18, 7, 0}},
      {"Mars= 9Sag21 ", {kPlanet, 4, 9, 9, 21, 0}},
      {"Hades= 0Ari55 ", {kPlanet, 11, 1, 0, 55, 0}},
      {"Pluto=29Sco59 R", {kPlanet, 9, 8, 29, 59, 1}},
      {"Proserpina= 3Lib34 R", {kPlanet, 17, 7, 3, 34, 1}},
      {"Poseido=27Vir39 R", {kPlanet, 18, 6, 27, 39, 1}},
      {"Name=Anna Lind", {LineFacts::kName, 0, 0, 0, 0, 0, "Anna Lind"}},
      {"Name=", {LineFacts::kName, 0, 0, 0, 0, 0, ""}},
      {"Name=End of Days", {LineFacts::kName, 0, 0, 0, 0, 0, "End of Days"}},
      {"Name=Anna=Lind", {LineFacts::kName, 0, 0, 0, 0, 0, "Anna=Lind"}},  // after the first '='
      {"Name=Zo\xC3\xAB", {LineFacts::kName, 0, 0, 0, 0, 0, "Zo\xC3\xAB"}},
      {"End", {LineFacts::kEnd}},
      {"", {LineFacts::kSkip}},
      // Detail lines: a '+' first and no keyword; a keyword makes the line
      // what it makes it for every reader.
      {"+houses 10 - 3", {LineFacts::kDetail, 0, 0, 0, 0, 0, "+houses 10 - 3"}},
      {"+", {LineFacts::kDetail, 0, 0, 0, 0, 0, "+"}},
      {"+birth 1999-10-31 Ostend", {LineFacts::kEnd}},
      {"+birth Namen", {LineFacts::kNameWithoutEquals}},
      {"+cusps Sun=05Ari03 ", {kPlanet, 0, 1, 5, 3, 0}},
      {"+Sun Ari", {LineFacts::kSkip}},  // a planet and a sign but no '='
      {" +houses 1", {LineFacts::kSkip}},
      // Keywords in any case, anywhere; the first of each table wins.
      {"sun=05ari03 r", {kPlanet, 0, 1, 5, 3, 0}},  // only a capital R marks retrograde
      {"SUN=05ARI03 R", {kPlanet, 0, 1, 5, 3, 1}},
      {"Sunday=05Ari03 ", {kPlanet, 0, 1, 5, 3, 0}},
      {"Moon=05Ari03 RSun", {kPlanet, 0, 1, 5, 3, 1}},  // Sun comes before Moon
      {"Mars=12Leo34 R Sun", {kPlanet, 0, 5, 12, 34, 1}},
      {"Sun=05Leo03 Ari", {kPlanet, 0, 1, 5, 3, 0}},  // Aries before Leo
      {"Venus=12Pis34 Ari", {kPlanet, 3, 1, 12, 34, 0}},
      {"Surname=Anna", {LineFacts::kName, 0, 0, 0, 0, 0, "Anna"}},
      {"NAME=Anna", {LineFacts::kName, 0, 0, 0, 0, 0, "Anna"}},
      {"Name", {LineFacts::kNameWithoutEquals}},
      {"Nam", {LineFacts::kSkip}},
      {"end of notes", {LineFacts::kEnd}},
      {"Endless=05Ari03 ", {LineFacts::kEnd}},  // End before any planet
      // The fields at their places after the first '=', each read as atoi
      // reads two characters: blanks, then a sign, then digits.
      {"Sun =05Ari03 ", {kPlanet, 0, 1, 5, 3, 0}},
      {"Sun=05Ari03", {kPlanet, 0, 1, 5, 3, 0}},
      {"Sun=05Ari03  R", {kPlanet, 0, 1, 5, 3, 0}},
      {"Sun=05Ari03 x", {kPlanet, 0, 1, 5, 3, 0}},
      {"Sun=05Ari03 \r", {kPlanet, 0, 1, 5, 3, 0}},
      {"Sun=0aAri03 ", {kPlanet, 0, 1, 0, 3, 0}},
      {"Sun=05Ari0b ", {kPlanet, 0, 1, 5, 0, 0}},
      {"Sun=-5Ari 5 ", {kPlanet, 0, 1, -5, 5, 0}},
      {"Mercury=+9Sco-1 R", {kPlanet, 2, 8, 9, -1, 1}},
      {"Sun=5 Ari5  R", {kPlanet, 0, 1, 5, 5, 1}},
      {"Sun=  Ari   ", {kPlanet, 0, 1, 0, 0, 0}},
      {"Sun=\t5Ari\t3 ", {kPlanet, 0, 1, 5, 3, 0}},
      {"Moon=1Leo", {kPlanet, 1, 5, 1, 0, 0}},  // a line too short for the minute
      // No planet, no sign, or no '=': nothing.
      {"Sun=05Xyz03 ", {LineFacts::kSkip}},
      {"=05Ari03 ", {LineFacts::kSkip}},
      {"Sun Ari 05 03", {LineFacts::kSkip}},
  };
  for (const auto& c : kCases) {
    ExpectFacts(c.line, c.facts);
    ExpectKindsAgree(std::string(c.line));
  }
}

TEST(LineKindTest, EveryLineTheWriterCanMake) {
  // The writer's numbers, and by hand the pairs of digits and blanks that
  // it never writes, each with its value.
  const struct {
    const char* text;
    int value;
  } kNumbers[] = {{" 0", 0},  {" 9", 9},  {"10", 10}, {"29", 29}, {"59", 59},
                  {"99", 99}, {"-5", -5}, {"5 ", 5},  {"  ", 0}};
  for (int p = 0; p < chart::PlanetCount; ++p) {
    for (int s = 0; s < chart::SignCount; ++s) {
      for (const auto& degree : kNumbers) {
        for (const auto& minute : kNumbers) {
          for (const int retrograde : {0, 1}) {
            const std::string line = std::string(chart::PlanetNameTable[p]) + "=" + degree.text +
                                     std::string(chart::SignAbbrevTable[s]) + minute.text +
                                     (retrograde != 0 ? " R" : " ");
            ExpectKindsAgree(line);
            ExpectFacts(line,
                        {LineFacts::kPlanet, p, s + 1, degree.value, minute.value, retrograde});
            if (::testing::Test::HasFailure()) return;
          }
        }
      }
    }
  }
}

TEST(LineKindTest, DamagedLinesGetTheKindOfTheRule) {
  std::mt19937 random(5);
  const std::string alphabet = "NnAaMmEeDdRr= 059-+\t\xC3\xA9";
  for (int i = 0; i < 50000; ++i) {
    std::string line =
        testing::WriterShapedLine(random, chart::PlanetNameTable, chart::SignAbbrevTable);
    testing::Damage(line, random, alphabet, 2);
    ExpectKindsAgree(line);
    // The readers' facts tell the same kind, planet and sign.
    const LineClass rule = Rule(line);
    const LineFacts facts =
        ExamineLine(line, kGuesses[static_cast<std::size_t>(i) % std::size(kGuesses)]);
    const bool has_equals = rule.Equals != std::string_view::npos;
    switch (rule.Kind) {
      case LineKind::kName:
        ASSERT_EQ(facts.What, has_equals ? LineFacts::kName : LineFacts::kNameWithoutEquals)
            << line;
        break;
      case LineKind::kEnd:
        ASSERT_EQ(facts.What, LineFacts::kEnd) << line;
        break;
      case LineKind::kPlanet:
        ASSERT_EQ(facts.What, has_equals ? LineFacts::kPlanet : LineFacts::kSkip) << line;
        if (has_equals) {
          ASSERT_EQ(facts.Planet, rule.Planet) << line;
          ASSERT_EQ(facts.Entry.SignCode, rule.Sign + 1) << line;
        }
        break;
      case LineKind::kOther:
        // Of the lines that no keyword marks, those that begin with '+' are
        // a record's detail lines.
        ASSERT_EQ(facts.What, line.starts_with('+') ? LineFacts::kDetail : LineFacts::kSkip)
            << line;
        break;
    }
  }
}

}  // namespace
}  // namespace skyl::datafile
