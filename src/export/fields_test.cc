#include "export/fields.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace skyl::exporting {
namespace {

std::string Longitude(int sign, int degree, int minute) {
  char out[kLongitudeMax];
  return std::string(out, WriteLongitude(out, {sign, degree, minute, 0}));
}

TEST(LongitudeTest, FourDecimalsRoundedToTheNearest) {
  const struct {
    int sign, degree, minute;
    const char* expected;
  } kCases[] = {
      {1, 21, 14, "21.2333"},    // 21 + 0.23333...
      {1, 0, 0, "0.0000"},       //
      {1, 0, 1, "0.0167"},       // 0.016666... rounds up
      {1, 0, 5, "0.0833"},       // 0.083333... rounds down
      {2, 5, 1, "35.0167"},      //
      {3, 12, 45, "72.7500"},    //
      {12, 29, 59, "359.9833"},  // the largest well-formed value
      {12, 99, 99, "430.6500"},  // two columns hold up to 99
      {1, -3, 99, "-1.3500"},    // and a sign with one digit
      {1, 0, -1, "-0.0167"},     //
      {1, -1, 1, "-0.9833"},     //
      {1, -9, -9, "-9.1500"},    //
      {5, 10, -9, "129.8500"},   //
      {1, 0, -100000, "-1666.6667"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Longitude(c.sign, c.degree, c.minute), c.expected)
        << c.sign << " " << c.degree << " " << c.minute;
  }
}

TEST(LongitudeTest, AgreesWithLongDoubleRoundingOverEveryReadableValue) {
  // Every degree and minute that two columns can hold, in every sign. A
  // value is never within a third of a unit of a tie, so printf's rounding
  // of the long double quotient is an exact model.
  for (int sign = 1; sign <= 12; ++sign) {
    for (int degree = -9; degree <= 99; ++degree) {
      for (int minute = -9; minute <= 99; ++minute) {
        const long double value = (sign - 1) * 30 + degree + minute / 60.0L;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.4Lf", value);
        ASSERT_EQ(Longitude(sign, degree, minute), expected)
            << sign << " " << degree << " " << minute;
      }
    }
  }
}

TEST(CsvRetrogradeTest, UpperCaseWordsThatBaseRReadsAsLogical) {
  EXPECT_EQ(CsvRetrograde({1, 21, 14, 1}), "TRUE");
  EXPECT_EQ(CsvRetrograde({1, 21, 14, 0}), "FALSE");
  // The flag is all that counts, whatever the position holds.
  EXPECT_EQ(CsvRetrograde({0, 0, 0, 1}), "TRUE");
  EXPECT_EQ(CsvRetrograde({12, 99, -9, 0}), "FALSE");
}

}  // namespace
}  // namespace skyl::exporting
