/*
 * Runs the two parsers over tables of option values and compares the point, the grouping or the
 * full text of the error. Point indices are written as numbers, so the order of the points is
 * pinned along with their names. Failing calls start from axes with distinctive values, which
 * shows that an error writes nothing. The names of groupings and levels are checked last.
 */
#include "crosstab/crosstab_axes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace skyl::crosstab {
namespace {

using chart::Grouping;

// A value without a colon must come back as sign; names are given in mixed case, and the hyphen of
// 'key-sectors' is part of the name.
TEST(CrosstabAxesTest, ReadsPointsAndGroupingsInAnyCase) {
  struct Case {
    std::string_view value;
    int point;
    Grouping by;
  } cases[] = {
      {"Sun", 0, Grouping::kSign},
      {"moon:ELEMENT", 1, Grouping::kElement},
      {"MERCURY:modality", 2, Grouping::kModality},
      {"venus:Polarity", 3, Grouping::kPolarity},
      {"poseido:decan", 18, Grouping::kDecan},
      {"Proserpina:sign", 17, Grouping::kSign},
      {"Mars:sector12", 4, Grouping::kSector12},
      {"node:HOUSE", 19, Grouping::kHouse},
      {"Midheaven:angularity", 21, Grouping::kAngularity},
      {"Ascendant:Sector18", 20, Grouping::kSector18},
      {"sun:key-sectors", 0, Grouping::kKeySectors},
      {"Venus:sector", 3, Grouping::kSector},
  };
  for (const Case& c : cases) {
    Axis axis;
    EXPECT_EQ(ParseAxis("--rows", c.value, axis), "") << c.value;
    EXPECT_EQ(axis.Point, c.point) << c.value;
    EXPECT_EQ(axis.By, c.by) << c.value;
  }
}

TEST(CrosstabAxesTest, ReadsBothOptions) {
  CrosstabAxes axes;
  ASSERT_EQ(ParseCrosstabAxes("Mars:decan", "saturn:element", axes), "");
  // The outer parentheses keep the commas inside the braces from splitting the macro's argument.
  EXPECT_EQ(axes, (CrosstabAxes{{4, Grouping::kDecan}, {6, Grouping::kElement}}));
}

// Listed by index, from 0 for Sun to 21 for Midheaven; the message must hold them in this order.
constexpr std::string_view kValidPoints =
    "(valid: Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto, Cupido, "
    "Hades, Zeus, Kronos, Apollon, Admetos, Vulkanus, Proserpina, Poseido, Node, Ascendant, "
    "Midheaven)";
constexpr std::string_view kValidGroupings =
    "(valid: sign, element, modality, polarity, decan, house, angularity, sector, sector18, "
    "sector12, key-sectors)";

// A case with several mistakes expects the first one: 'Sol' without --cols reports the point, not
// the missing option. The value splits at its first colon, so 'Sun:sign:decan' names an unknown
// grouping 'sign:decan', and blanks are not trimmed.
TEST(CrosstabAxesTest, UsageErrorsInTheirOrder) {
  const std::optional<std::string_view> none;
  struct Case {
    std::optional<std::string_view> rows, cols;
    // Owns its text, since most messages are joined at run time and a view of the temporary would
    // dangle.
    std::string message;
  } cases[] = {
      {none, "Moon", "missing option '--rows'"},
      {none, none, "missing option '--rows'"},
      {"Sun", none, "missing option '--cols'"},
      {"Sol", "Moon", "invalid point 'Sol' for '--rows' " + std::string(kValidPoints)},
      {"Sol", none, "invalid point 'Sol' for '--rows' " + std::string(kValidPoints)},
      {"Sun", "Luna:sign", "invalid point 'Luna' for '--cols' " + std::string(kValidPoints)},
      {":sign", "Moon", "invalid point '' for '--rows' " + std::string(kValidPoints)},
      {"", "Moon", "invalid point '' for '--rows' " + std::string(kValidPoints)},
      {"Sun ", "Moon", "invalid point 'Sun ' for '--rows' " + std::string(kValidPoints)},
      {"Sun", "Moon:houses",
       "invalid grouping 'houses' for '--cols' " + std::string(kValidGroupings)},
      {"Sun", "Moon:key_sectors",
       "invalid grouping 'key_sectors' for '--cols' " + std::string(kValidGroupings)},
      {"Sun:", "Moon", "invalid grouping '' for '--rows' " + std::string(kValidGroupings)},
      {"Sun:sign:decan", "Moon",
       "invalid grouping 'sign:decan' for '--rows' " + std::string(kValidGroupings)},
      {"Sun:signs", "Moon",
       "invalid grouping 'signs' for '--rows' " + std::string(kValidGroupings)},
      {"Sun", "sun", "'--rows' and '--cols' name the same point, Sun; a table needs two"},
      {"Moon:sign", "MOON:decan",
       "'--rows' and '--cols' name the same point, Moon; a table needs two"},
  };
  for (const Case& c : cases) {
    // Neither point 5 nor 7 is in a case, so a side written early shows: for 'Sun' without --cols
    // the rows parse before the call fails.
    CrosstabAxes axes{{5, Grouping::kPolarity}, {7, Grouping::kDecan}};
    EXPECT_EQ(ParseCrosstabAxes(c.rows, c.cols, axes), c.message)
        << c.rows.value_or("(none)") << " / " << c.cols.value_or("(none)");
    // A axes that fails leaves the one given untouched.
    EXPECT_EQ(axes, (CrosstabAxes{{5, Grouping::kPolarity}, {7, Grouping::kDecan}}));
  }
}

TEST(CrosstabAxesTest, FailedAxisLeavesTheAxisAlone) {
  Axis axis{9, Grouping::kModality};
  // 'Moon' parses and 'phase' does not, so the point must not be stored before the grouping is
  // known.
  EXPECT_NE(ParseAxis("--cols", "Moon:phase", axis), "");
  EXPECT_EQ(axis, (Axis{9, Grouping::kModality}));
}

TEST(CrosstabAxesTest, NamesGroupingsAndLevels) {
  EXPECT_EQ(GroupingName(Grouping::kSign), "sign");
  EXPECT_EQ(GroupingName(Grouping::kDecan), "decan");
  // A decan's level is three times the sign's plus the part, both from 0: 14 = 4 x 3 + 2 is the
  // third part of Leo, 25 = 8 x 3 + 1 the second of Sagittarius.
  struct Case {
    Grouping by;
    int level;
    std::string_view name;
  } cases[] = {
      {Grouping::kSign, 0, "Aries"},           {Grouping::kSign, 11, "Pisces"},
      {Grouping::kElement, 1, "Earth"},        {Grouping::kElement, 3, "Water"},
      {Grouping::kModality, 2, "Mutable"},     {Grouping::kPolarity, 1, "Negative"},
      {Grouping::kDecan, 0, "Aries 1"},        {Grouping::kDecan, 14, "Leo 3"},
      {Grouping::kDecan, 25, "Sagittarius 2"}, {Grouping::kDecan, 35, "Pisces 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(LevelName(c.by, c.level), c.name) << c.name;
}

}  // namespace
}  // namespace skyl::crosstab
