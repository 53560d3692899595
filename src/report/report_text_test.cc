/*
 * Compares the text functions with literal strings, and the size functions with the lengths of
 * those strings, since the layout relies on the two agreeing.
 */
#include "report/report_text.h"

#include <climits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace skyl::report {
namespace {

TEST(ReportTextTest, HeadingsAndGroupHeaders) {
  const struct {
    int planet;
    int sign_index;
    std::string heading;
    std::string group;
  } cases[] = {
      {0, 0, "\n** Sun\n", "\n  Sun in Aries\n"},
      {2, 11, "\n** Mercury\n", "\n  Mercury in Pisces\n"},
      {17, 6, "\n** Proserpina\n", "\n  Proserpina in Libra\n"},
  };
  for (const auto& c : cases) {
    // The functions write no terminating zero, so each string is built from the buffer's start and
    // the returned end.
    char text[64];
    EXPECT_EQ(std::string(text, PutPlanetHeading(text, c.planet)), c.heading);
    EXPECT_EQ(PlanetHeadingBytes(c.planet), c.heading.size());
    EXPECT_EQ(std::string(text, PutGroupHeader(text, c.planet, c.sign_index)), c.group);
    EXPECT_EQ(GroupHeaderBytes(c.planet, c.sign_index), c.group.size());
  }
}

// The degrees that no real position has, as a damaged datafile may give
// them: the line end still fits.
TEST(ReportTextTest, LineEndsOfTheWidestDegrees) {
  // INT32_MIN with the mark is the longest line end, at 31 bytes. -129 is the first degree below a
  // signed byte, and 15 lies in the middle range where no degree is shown.
  const struct {
    std::int32_t degree;
    bool retrograde;
    std::string end;
  } cases[] = {
      {INT32_MIN, true, " [-2147483648 deg, retrograde]\n"},
      {INT32_MAX, false, " [2147483647 deg]\n"},
      {-129, false, " [-129 deg]\n"},
      {15, false, "\n"},
  };
  for (const auto& c : cases) {
    const LineEnd end = MakeLineEnd(c.degree, c.retrograde);
    EXPECT_EQ(std::string(end.Text, end.Length), c.end) << c.degree;
  }
}

}  // namespace
}  // namespace skyl::report
