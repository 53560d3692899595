#include "export/fields.h"

#include <cstdint>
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

TEST(DegreesTest, ArcMinutesAsSignedDecimalDegrees) {
  const struct {
    long long minutes;
    const char* expected;
  } kCases[] = {
      {-4440, "-74.0000"},  // 74:00W
      {2443, "40.7167"},    // 40:43N
      {-2032, "-33.8667"},  // 33:52S
      {-222, "-3.7000"},    // 3:42W
      {9073, "151.2167"},   // 151:13E
      {0, "0.0000"},        // Greenwich, or the equator
      {-1, "-0.0167"},      // a minute west
      {10800, "180.0000"},  // the date line
      {-5400, "-90.0000"},  // the south pole
  };
  for (const auto& c : kCases) {
    char out[kLongitudeMax];
    EXPECT_EQ(std::string(out, WriteDegrees(out, c.minutes)), c.expected) << c.minutes;
  }
}

TEST(BirthFieldsTest, IsoDateClockTimeAndZone) {
  const struct {
    int year, month, day, hour, minute;
    bool lmt;
    int zone;
    const char *date, *time, *zone_text;
  } kCases[] = {
      {1976, 7, 4, 15, 15, false, -300, "1976-07-04", "15:15", "-05:00"},  // DT Zone 5W
      {1950, 12, 25, 23, 45, false, 330, "1950-12-25", "23:45", "+05:30"},
      {1999, 10, 31, 23, 59, false, 0, "1999-10-31", "23:59", "+00:00"},  // 0W
      {1885, 3, 10, 6, 0, true, 0, "1885-03-10", "06:00", "LMT"},
      {2001, 6, 21, 12, 0, false, 600, "2001-06-21", "12:00", "+10:00"},
      {1, 1, 1, 0, 0, false, -570, "0001-01-01", "00:00", "-09:30"},
      // Year 0 is 1 BC; outside 0 to 9999, a sign and six digits.
      {0, 2, 29, 0, 0, false, 0, "0000-02-29", "00:00", "+00:00"},
      {-1, 3, 1, 0, 0, false, 0, "-000001-03-01", "00:00", "+00:00"},
      {-44, 3, 15, 12, 0, true, 0, "-000044-03-15", "12:00", "LMT"},
      {-999999, 1, 1, 0, 0, false, 0, "-999999-01-01", "00:00", "+00:00"},
      {9999, 12, 31, 23, 59, false, 1440, "9999-12-31", "23:59", "+24:00"},
      {10000, 1, 1, 0, 0, false, -1440, "+010000-01-01", "00:00", "-24:00"},
      {999999, 1, 1, 0, 0, false, 0, "+999999-01-01", "00:00", "+00:00"},
  };
  for (const auto& c : kCases) {
    chart::BirthData birth{};
    birth.Known = true;
    birth.Year = c.year;
    birth.Month = static_cast<std::int8_t>(c.month);
    birth.Day = static_cast<std::int8_t>(c.day);
    birth.Hour = static_cast<std::int8_t>(c.hour);
    birth.Minute = static_cast<std::int8_t>(c.minute);
    birth.LocalMeanTime = c.lmt;
    birth.ZoneMinutes = c.zone;
    char out[kBirthFieldMax];
    EXPECT_EQ(std::string(out, WriteBirthDate(out, birth)), c.date) << c.year;
    EXPECT_EQ(std::string(out, WriteClockTime(out, birth)), c.time) << c.date;
    EXPECT_EQ(std::string(out, WriteZone(out, birth)), c.zone_text) << c.zone;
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
