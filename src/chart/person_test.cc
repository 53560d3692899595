#include "chart/person.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace skyl::chart {
namespace {

TEST(PersonTablesTest, OrderAndSpellingCarryMeaning) {
  EXPECT_EQ(PlanetAbbrevTable[0], "Sun :");
  EXPECT_EQ(PlanetNameTable[18], "Poseido");
  EXPECT_EQ(SignAbbrevTable[4], "Leo");
  EXPECT_EQ(SignNameTable[4], "Leo");
  for (std::string_view label : PlanetAbbrevTable) {
    EXPECT_EQ(label.size(), 5u);
    EXPECT_EQ(label[4], ':');
  }
}

TEST(PlanetEntryTest, OnlySignCodesOneToTwelveArePositions) {
  for (int code : {-1, 0, 13, 99}) EXPECT_FALSE(HasPosition({code, 0, 0, 0})) << code;
  for (int code : {1, 7, 12}) EXPECT_TRUE(HasPosition({code, 0, 0, 0})) << code;
}

TEST(PlanetEntryTest, DegreesZeroToTwentyNineAndMinutesZeroToFiftyNineLieInTheSign) {
  // Every number that two columns of a datafile can hold, and the widest.
  for (int degree = -10; degree <= 100; ++degree) {
    for (int minute = -10; minute <= 100; ++minute) {
      const bool inside = degree >= 0 && degree <= 29 && minute >= 0 && minute <= 59;
      ASSERT_EQ(InSignRange({5, degree, minute, 1}), inside) << degree << " " << minute;
    }
  }
  for (const int far : {INT32_MIN, -1000000, 1000000, INT32_MAX}) {
    EXPECT_FALSE(InSignRange({1, far, 0, 0})) << far;
    EXPECT_FALSE(InSignRange({1, 0, far, 0})) << far;
  }
}

TEST(PersonNameTest, CutsLongNamesWithoutSplittingUtf8) {
  const std::string a50(50, 'a');
  const std::string a49(49, 'a');
  struct Case {
    std::string name;
    std::size_t kept;
  } cases[] = {
      {"Anna", 4},
      {std::string(51, 'a'), 51},
      {std::string(52, 'a'), 51},
      {std::string(200, 'a'), 51},
      {a50 + "\xC3\xA9", 50},          // é would straddle: dropped whole
      {a49 + "\xC3\xA9" + "x", 51},    // é ends at the cut: kept
      {a49 + "\xE2\x82\xAC", 49},      // € straddles
      {a50 + "\xF0\x9F\x98\x80", 50},  // a four-byte sequence straddles
      {a49 + "\xF0\x9F\x98\x80", 49},
      {a50 + "\xC3" + "x", 51},       // not a well-formed sequence: cut at 51
      {a50 + "\xE0\x80\x80", 51},     // overlong form: not well-formed
      {a50 + "\xED\xA0\x80", 51},     // surrogate: not well-formed
      {a49 + "\xE2\x82", 51},         // sequence cut short by the end of the text
      {std::string(60, '\x80'), 51},  // stray continuation bytes
  };
  for (const Case& c : cases) {
    PersonRecord person{};
    const bool cut = SetPersonName(person, c.name);
    EXPECT_EQ(std::string(person.PersonName), c.name.substr(0, c.kept)) << c.name;
    EXPECT_EQ(cut, c.kept != c.name.size()) << c.name;
  }
}

}  // namespace
}  // namespace skyl::chart
