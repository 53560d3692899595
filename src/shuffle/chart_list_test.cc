/*
 * Compares chart-list text with literal lines, byte for byte, on the path from a birth record
 * through MakeBirthText and WriteChartLine. Birth builds the records, and Line writes one whose
 * date, clock and place come from the same person; a later test fills LinePieces from a BirthTable
 * instead, mixing members. The remaining tests cover which records UsableBirth admits and how the
 * header treats control characters. The tests share no state, so each can be run or changed alone.
 */
#include "shuffle/chart_list.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace skyl::shuffle {
namespace {

// Zone and coordinates are signed minutes, east and north positive: 126 * 60 + 59 is written
// 126:59E, -(99 * 60 + 8) is 99:08W, and a zone of 345 is 5:45E.
chart::BirthData Birth(int year, int month, int day, int hour, int minute, bool daylight,
                       int zone_minutes, int longitude, int latitude, const std::string& place,
                       bool local_mean_time = false) {
  // The zeroed start matters for Place: the memcpy below copies no terminator, so the zeros left
  // after the text are what end it. The caller must keep place shorter than the field, as nothing
  // here checks its length.
  chart::BirthData birth{};
  birth.Known = true;
  birth.Daylight = daylight;
  birth.LocalMeanTime = local_mean_time;
  birth.Year = year;
  birth.Month = static_cast<std::int8_t>(month);
  birth.Day = static_cast<std::int8_t>(day);
  birth.Hour = static_cast<std::int8_t>(hour);
  birth.Minute = static_cast<std::int8_t>(minute);
  birth.ZoneMinutes = zone_minutes;
  birth.LongitudeMinutes = longitude;
  birth.LatitudeMinutes = latitude;
  std::memcpy(birth.Place, place.data(), place.size());
  return birth;
}

// WriteChartLine returns the end of what it wrote, so the string is built from the range [line,
// end) and the buffer needs no terminator.
std::string Line(const std::string& prefix, const BirthText& birth) {
  char line[kChartLineMax];
  return std::string(line, WriteChartLine(line, prefix, OwnPieces(birth)));
}

// Each case pins a rule of the form. The day is padded to two places with a space, the hour is not
// padded, and hours 0 and 12 become 12am and 12pm. A zone shows minutes only when it has some (9E,
// but 5:45E). A zero zone is written 0W while a zero longitude is 0:00E, and local mean time puts
// LMT in place of the zone. Double quotes inside a name or place become single ones, since double
// quotes delimit both texts.
TEST(ChartListTest, LinesTakeTheFormOfTheListsThatAstrologReads) {
  // The expected lines are those of the chart lists that the real streams
  // were made from, but that the clock is always standard time.
  const struct {
    std::string name;
    chart::BirthData birth;
    std::string line;
  } cases[] = {
      {"Anna Lind", Birth(1986, 7, 9, 11, 30, false, 540, 126 * 60 + 59, 37 * 60 + 34, "Seoul"),
       "-qcl Jul  9 1986 11:30am ST 9E 126:59E 37:34N \"1/Anna Lind\" \"Seoul\"\n"},
      {"Ana María  de la Cruz",
       Birth(1924, 2, 3, 3, 6, false, -360, -(99 * 60 + 8), 19 * 60 + 26, "Mexico City"),
       "-qcl Feb  3 1924 3:06am ST 6W 99:08W 19:26N \"1/Ana María  de la Cruz\" \"Mexico "
       "City\"\n"},
      {"Jürgen Müller",
       Birth(1973, 10, 14, 14, 53, false, 345, 85 * 60 + 19, 27 * 60 + 42, "Kathmandu"),
       "-qcl Oct 14 1973 2:53pm ST 5:45E 85:19E 27:42N \"1/Jürgen Müller\" \"Kathmandu\"\n"},
      {"Maxi",
       Birth(1972, 12, 23, 16, 1, false, -210, -(52 * 60 + 43), 47 * 60 + 34, "St. John's, NL"),
       "-qcl Dec 23 1972 4:01pm ST 3:30W 52:43W 47:34N \"1/Maxi\" \"St. John's, NL\"\n"},
      {"Priya Sharma", Birth(1905, 3, 14, 9, 16, false, 0, -12, 5 * 60 + 33, "Accra"),
       "-qcl Mar 14 1905 9:16am ST 0W 0:12W 5:33N \"1/Priya Sharma\" \"Accra\"\n"},
      {"Bernd",
       Birth(2008, 8, 12, 21, 28, false, -180, -(58 * 60 + 23), -(34 * 60 + 36), "Buenos Aires"),
       "-qcl Aug 12 2008 9:28pm ST 3W 58:23W 34:36S \"1/Bernd\" \"Buenos Aires\"\n"},
      {"Elle Emtee", Birth(1885, 3, 10, 6, 0, false, 0, 13 * 60 + 24, 52 * 60 + 31, "Berlin", true),
       "-qcl Mar 10 1885 6:00am ST LMT 13:24E 52:31N \"1/Elle Emtee\" \"Berlin\"\n"},
      // "Jul  4 1976 3:15pm DT 5W": an hour earlier in standard time.
      {"Dee Tee", Birth(1976, 7, 4, 15, 15, true, -300, -(74 * 60), 40 * 60 + 43, "New York, NY"),
       "-qcl Jul  4 1976 2:15pm ST 5W 74:00W 40:43N \"1/Dee Tee\" \"New York, NY\"\n"},
      // The hours around midnight and noon; a daylight clock after midnight
      // is the evening before in standard time; years before 1.
      {"A", Birth(2001, 6, 21, 0, 30, true, 60, 0, 0, ""),
       "-qcl Jun 21 2001 11:30pm ST 1E 0:00E 0:00N \"1/A\" \"\"\n"},
      {"B", Birth(-500, 1, 1, 0, 5, false, 120, 23 * 60 + 44, 37 * 60 + 59, "Athens"),
       "-qcl Jan  1 -500 12:05am ST 2E 23:44E 37:59N \"1/B\" \"Athens\"\n"},
      {"C", Birth(999999, 12, 31, 12, 0, false, -(24 * 60 + 59), -180 * 60, -90 * 60, "x"),
       "-qcl Dec 31 999999 12:00pm ST 24:59W 180:00W 90:00S \"1/C\" \"x\"\n"},
      // What a quoted text of Astrolog cannot hold.
      {"Ben, \"B\"\x01\tx", Birth(1990, 1, 15, 13, 0, false, 180, 0, 0, "a \"b\"\r"),
       "-qcl Jan 15 1990 1:00pm ST 3E 0:00E 0:00N \"1/Ben, 'B' \tx\" \"a 'b' \"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Asserted before the text is made, so a case that falls outside the limits stops the test
    // here instead of showing up as a puzzling difference between lines.
    ASSERT_TRUE(UsableBirth(c.birth));
    EXPECT_EQ(Line("1/", MakeBirthText(c.name, c.birth)), c.line);
  }
}

// The first line mixes three members: Anna's date, Åsa's 19:22 as 7:22pm, and Kwame's place. Zone,
// coordinates and name all follow the place, hence 0W, 9:08W (-548 minutes), 38:43N (2323) and
// Kwame.
TEST(ChartListTest, EachPieceComesFromItsOwnMemberAndTheNameIsCutWhole) {
  const BirthText seoul =
      MakeBirthText("Anna", Birth(1986, 7, 9, 11, 30, false, 540, 7619, 2254, "Seoul"));
  const BirthText paris =
      MakeBirthText("Åsa", Birth(1946, 9, 28, 19, 22, false, 60, 141, 2931, "Paris"));
  const BirthText lisbon =
      MakeBirthText("Kwame", Birth(1924, 9, 5, 10, 47, false, 0, -548, 2323, "Lisbon"));
  BirthTable table;
  // The order of adding gives the indexes used below: 0 is Anna, 1 is Åsa, 2 is Kwame.
  for (const BirthText* birth : {&seoul, &paris, &lisbon}) table.Add(*birth);
  // Each Take call fills its own part and leaves the others, so all three must have been made
  // before the pieces are first written.
  LinePieces pieces;
  table.TakeDate(0, pieces);
  table.TakeClock(1, pieces);
  table.TakePlace(2, pieces);
  char line[kChartLineMax];
  EXPECT_EQ(std::string(line, WriteChartLine(line, "12/", pieces)),
            "-qcl Jul  9 1986 7:22pm ST 0W 9:08W 38:43N \"12/Kwame\" \"Lisbon\"\n");
  // 51 bytes with the copy's number: "10000/" and 45 more, the last of them
  // the first byte of a two-byte character, which goes whole.
  const std::string long_name = std::string(44, 'n') + "\xC3\xA9zz";
  const BirthText named =
      MakeBirthText(long_name, Birth(1986, 7, 9, 11, 30, false, 540, 7619, 2254, "Seoul"));
  // The name is 48 bytes. After the six of "10000/" there is room for 45, which would split the
  // two-byte character, so 44 remain.
  EXPECT_EQ(std::string(line, WriteChartLine(line, "10000/", OwnPieces(named))),
            "-qcl Jul  9 1986 11:30am ST 9E 126:59E 37:34N \"10000/" + std::string(44, 'n') +
                "\" \"Seoul\"\n");
  // The same text under a shorter prefix keeps its whole name, 2 + 48 = 50 bytes. The cut
  // therefore depends on the prefix and has to be made when the line is written, not when the text
  // is made.
  EXPECT_EQ(std::string(line, WriteChartLine(line, "1/", OwnPieces(named))),
            "-qcl Jul  9 1986 11:30am ST 9E 126:59E 37:34N \"1/" + long_name + "\" \"Seoul\"\n");
  // Every line of a table's pieces fits the room it tells, the longest
  // prefix of a name included.
  table.Add(named);
  // Four members give 16 pairs of a date with a clock and place, each written under three
  // prefixes.
  for (std::size_t date = 0; date < table.size(); ++date) {
    for (std::size_t place = 0; place < table.size(); ++place) {
      table.TakeDate(date, pieces);
      table.TakeClock(place, pieces);
      table.TakePlace(place, pieces);
      // The last prefix is the largest 64-bit number, 2^64 - 1, with its slash: 20 digits and one
      // more byte.
      for (const char* prefix : {"1/", "10000/", "18446744073709551615/"}) {
        const auto size = static_cast<std::size_t>(WriteChartLine(line, prefix, pieces) - line);
        EXPECT_LE(size, table.LineMax()) << prefix;
        // The table's own bound must stay within the constant one, because buffers such as line
        // are sized by the constant.
        EXPECT_LE(table.LineMax(), kChartLineMax);
      }
    }
  }
}

TEST(ChartListTest, OnlyKnownBirthsWithinTheDatafilesLimitsAreUsable) {
  const chart::BirthData good = Birth(1986, 7, 9, 11, 30, false, 540, 7619, 2254, "Seoul");
  EXPECT_TRUE(UsableBirth(good));
  // Works on a fresh copy of good each time, so changes do not add up and a refusal can be due
  // only to the one field changed.
  auto changed = [&good](auto change) {
    chart::BirthData birth = good;
    change(birth);
    return UsableBirth(birth);
  };
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Known = false; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Month = 0; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Month = 13; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Day = 32; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Hour = 24; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Minute = -1; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.Year = -1000000; }));
  // The limits for zone, longitude and latitude are tried from just outside; case C of the first
  // test holds the other side, with 24:59W, 180:00W and 90:00S accepted.
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.ZoneMinutes = 25 * 60; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.LongitudeMinutes = 180 * 60 + 1; }));
  EXPECT_FALSE(changed([](chart::BirthData& b) { b.LatitudeMinutes = -90 * 60 - 1; }));
  // Filling the whole array leaves no zero byte, so the place has no end within its field.
  EXPECT_FALSE(changed([](chart::BirthData& b) { std::memset(b.Place, 'x', sizeof b.Place); }));
}

TEST(ChartListTest, TheHeaderIsOneLine) {
  // A newline inside the text would end the header early and leave the rest as a line of its own,
  // so it becomes a space.
  EXPECT_EQ(ChartListHeader("skyl shuffle of a\nb.dat\t"), "@AL780  ; skyl shuffle of a b.dat \n");
}

}  // namespace
}  // namespace skyl::shuffle
