/*
 * Feeds chart listings held in memory to a ListingReader and checks the records, details, warnings
 * and line numbers that come back. ReadAll runs the reader until it stops and returns the listings
 * with the closing status. The tests then compare positions with values built by At, where an
 * all-zero entry means that nothing was read. Most inputs are written out in the tests, some of
 * them damaged on purpose, and the last two tests load stream files through Slurp. The tests share
 * no changing state, so they can run in any order.
 */
#include "chart/listing_reader.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace skyl::chart {

// PrintTo(const PlanetEntry&) comes from chart_reader_test.cc.
void PrintTo(const PlanetEntry& e, std::ostream* os);

namespace {

// Last is the status that stopped the reading, so it is never kListing. Listings holds what was
// read before that.
struct Read {
  ListingStatus Last;
  std::vector<Listing> Listings;
};

// Callers pass temporary strings and look at the result after those are gone, so a Listing has to
// own its contents and must not keep views into the text.
Read ReadAll(std::string_view text, bool details = true) {
  // The reader keeps a pointer to the cursor, so the cursor is declared first and outlives it.
  text::LineCursor cursor;
  text::OpenTextLines(cursor, text);
  ListingReader reader(cursor, details);
  Read read;
  // One Listing is reused for the whole stream on purpose: Next has to clear what the previous
  // listing left in it, or old positions would show up in the next copy.
  Listing listing;
  // The status is stored before it is compared, so the value that ends the loop stays in Last.
  // This lets a test tell kEnd after the last listing from kNoName on a text that never began one.
  while ((read.Last = reader.Next(listing)) == ListingStatus::kListing) {
    read.Listings.push_back(listing);
  }
  return read;
}

// Binary mode hands the line ends to the reader as they are on disk. A file that can't be opened
// gives an empty string, which ReadAll turns into no listings, so the size checks in the tests
// stop there.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string StreamFile(const char* name) {
  return Slurp(std::string(SKYL_TESTDATA_DIR) + "/streams/" + name);
}

// A position as the listing prints it: "16Can36" and an "R" or not.
PlanetEntry At(int sign, int degree, int minute, bool retrograde = false) {
  // Signs count from 1, Aries, to 12, Pisces: 16Can36 becomes {4, 16, 36, 0} and 25Ari48 R becomes
  // {1, 25, 48, 1}. Sign 0 is therefore free to mean an entry that was never set. The braces fill
  // PlanetEntry by position, so the order of its fields matters here.
  return {sign, degree, minute, retrograde ? 1 : 0};
}

// Two listings of the form Astrolog prints, the second with a sector block;
// the house cusp column is left out of most lines.
constexpr std::string_view kTwoListings =
    "Astrolog 7.80 chart for First One\n"
    "Wed Jul  9, 1986 11:30am (ST Zone 9E) Seoul 126:59E 37:34N\n"
    "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Placidus Houses\n"
    "Sun : 16Can36   + 0:00' (-) [10th house] [-] +0.953  -  House cusp  1:  1Lib00\n"
    "Mars: 18Cap00 R - 5:27' (X) [ 4th house] [f] -0.289  -  House cusp  2: 27Lib39\n"
    "Nort: 25Ari48 R + 0:00' (-) [ 7th house] [-] -0.052\n"
    "Asce:  1Lib00   + 0:00'     [ 1st house]     +295.0\n"
    "Midh:  1Can07   + 0:00'     [10th house]     +331.2\n"
    "\n"
    "\n"
    "Astrolog 7.80 chart for Second Two\n"
    "Sun Jul  4, 1976  3:15pm (DT Zone 5W) New York, NY  74:00W 40:43N\n"
    "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Porphyry Houses\n"
    "Moon: 13Lib53   + 3:26' (d) [11th house] [X] +14.14  -  House cusp 12: 17Sco56\n"
    "\n"
    "\n"
    "Body  Sector Plus    House   Sign Ret. Latit. Veloc. 18 12\n"
    "Moon: Sec  4 - [11th house] 13Lib53   + 3:26' +12.57  2  2\n"
    "Nort: Sec 33 - [ 2nd house] 17Aqu42 R + 0:00' -0.052 17 11\n"
    "\n"
    "Plus zones: 14/36 = 38.89% - Planets in plus zones: 4/10 = 40.00%\n"
    "\n"
    "Zone:  1+  2+  3+  4-  5-  6-  7-  8-  9+ 10+ 11+ 12+ 13- 14- 15- 16- 17- 18+\n"
    "Num :  .   .   .   .   .   .   .   1   1   .   1   1   1   1   1   .   .   . \n";

// The first listing has Sun and Mars but no Moon, the second has Moon but no Sun. A value carried
// over from one to the other would therefore land in an entry expected to be empty.
TEST(ListingReaderTest, EveryListingOfAStreamIsARecordOfItsOwn) {
  const Read read = ReadAll(kTwoListings);
  ASSERT_EQ(read.Last, ListingStatus::kEnd);
  ASSERT_EQ(read.Listings.size(), 2u);
  const Listing& first = read.Listings[0];
  const Listing& second = read.Listings[1];
  EXPECT_STREQ(first.Person.PersonName, "First One");
  EXPECT_STREQ(second.Person.PersonName, "Second Two");
  EXPECT_EQ(first.NameLine, 1);
  EXPECT_EQ(second.NameLine, 11);
  // Each keeps its own positions: nothing of the first reaches the second.
  EXPECT_EQ(first.Person.Planets[0], At(4, 16, 36));
  EXPECT_EQ(first.Person.Planets[4], At(10, 18, 0, true));
  EXPECT_EQ(first.Person.Planets[1], PlanetEntry{});
  EXPECT_EQ(second.Person.Planets[0], PlanetEntry{});
  EXPECT_EQ(second.Person.Planets[1], At(7, 13, 53));
  EXPECT_TRUE(first.Warnings.empty());
  EXPECT_TRUE(second.Warnings.empty());
}

TEST(ListingReaderTest, DetailsAsTheListingsPrintThem) {
  const Read read = ReadAll(kTwoListings);
  ASSERT_EQ(read.Listings.size(), 2u);
  const ChartDetails& first = read.Listings[0].Details;
  EXPECT_TRUE(first.Birth.Known);
  EXPECT_EQ(first.Birth.Year, 1986);
  EXPECT_EQ(first.Birth.Month, 7);
  EXPECT_EQ(first.Birth.Day, 9);
  EXPECT_EQ(first.Birth.Hour, 11);
  EXPECT_EQ(first.Birth.Minute, 30);
  EXPECT_FALSE(first.Birth.Daylight);
  // Zones are minutes with east positive: 9E is 540, and 5W in the second listing is -300.
  // Longitudes follow the same sign, so 74:00W is -4440.
  EXPECT_EQ(first.Birth.ZoneMinutes, 9 * 60);
  EXPECT_EQ(first.Birth.LongitudeMinutes, 126 * 60 + 59);
  EXPECT_EQ(first.Birth.LatitudeMinutes, 37 * 60 + 34);
  EXPECT_STREQ(first.Birth.Place, "Seoul");
  EXPECT_STREQ(first.HouseSystem, "Placidus");
  EXPECT_EQ(first.Cusps[0], At(7, 1, 0));
  // The cusp column has nothing to do with the body on the same line: cusp 2 is printed beside
  // Mars. Cusps count from 0 here, so House cusp 12 is Cusps[11].
  EXPECT_EQ(first.Cusps[1], At(7, 27, 39));
  EXPECT_EQ(first.Cusps[2], PlanetEntry{});
  EXPECT_EQ(first.House[0], 10);
  EXPECT_EQ(first.House[4], 4);
  EXPECT_EQ(first.House[1], 0);
  // Angles holds the node, Ascendant and Midheaven at 0, 1 and 2, while House takes the same three
  // points at kNode, kAscendant and kMidheaven, after the planets.
  EXPECT_EQ(first.Angles[0], At(1, 25, 48, true));
  EXPECT_EQ(first.Angles[1], At(7, 1, 0));
  EXPECT_EQ(first.Angles[2], At(4, 1, 7));
  EXPECT_EQ(first.House[kNode], 7);
  EXPECT_EQ(first.House[kAscendant], 1);
  EXPECT_EQ(first.House[kMidheaven], 10);
  for (std::int8_t sector : first.Sector) EXPECT_EQ(sector, 0);

  const ChartDetails& second = read.Listings[1].Details;
  EXPECT_TRUE(second.Birth.Daylight);
  EXPECT_EQ(second.Birth.Hour, 15);
  EXPECT_EQ(second.Birth.ZoneMinutes, -5 * 60);
  EXPECT_EQ(second.Birth.LongitudeMinutes, -74 * 60);
  EXPECT_STREQ(second.Birth.Place, "New York, NY");
  EXPECT_STREQ(second.HouseSystem, "Porphyry");
  EXPECT_EQ(second.Cusps[11], At(8, 17, 56));
  // The sector block gives sectors and changes no position or house.
  EXPECT_EQ(second.Sector[1], 4);
  EXPECT_EQ(second.Sector[kNode], 33);
  EXPECT_EQ(second.Sector[0], 0);  // the Sun has no line in the block
  // The sector block prints [ 2nd house] and 17Aqu42 for the node, but the listing proper has no
  // node line. House and angle must stay zero, which shows that only the sector is taken from the
  // block.
  EXPECT_EQ(second.House[kNode], 0);
  EXPECT_EQ(second.Angles[0], PlanetEntry{});
  EXPECT_EQ(read.Listings[1].Person.Planets[1], At(7, 13, 53));
}

// Covers the edges of the birth line: 12:59am is hour 0 and 12:00pm hour 12, a time without am or
// pm is taken on the 24-hour clock, a year may be negative, and a place may hold commas or be
// absent.
TEST(ListingReaderTest, BirthLineForms) {
  struct Case {
    const char* line;
    int year, month, day, hour, minute;
    // Daylight time is only flagged and not added to the zone: DT Zone 1E still gives 60. LMT sets
    // its own flag and leaves the zone at 0, which the flag tells apart from a real Zone 0W.
    bool daylight, lmt;
    // These are in minutes, with east and north positive. The sign covers degrees and minutes
    // together, so 33:52S is -(33 * 60 + 52) = -2032 and not -33 * 60 + 52.
    int zone, longitude, latitude;
    const char* place;
  } cases[] = {
      {"Tue Mar 10, 1885  6:00am (ST Zone LMT) Berlin  13:24E 52:31N", 1885, 3, 10, 6, 0, false,
       true, 0, 13 * 60 + 24, 52 * 60 + 31, "Berlin"},
      {"Mon Dec 25, 1950 11:45pm (ST Zone 5:30E) New Delhi  77:13E 28:37N", 1950, 12, 25, 23, 45,
       false, false, 330, 77 * 60 + 13, 28 * 60 + 37, "New Delhi"},
      {"Thu Jun 21, 2001 12:00pm (ST Zone 10E) Sydney 151:13E 33:52S", 2001, 6, 21, 12, 0, false,
       false, 600, 151 * 60 + 13, -(33 * 60 + 52), "Sydney"},
      {"Sun Oct 31, 1999 12:59am (ST Zone 0W) Ostend   2:55E 51:13N", 1999, 10, 31, 0, 59, false,
       false, 0, 2 * 60 + 55, 51 * 60 + 13, "Ostend"},
      {"Wed Feb 29, 1804  9:07am (ST Zone LMT) Madrid   3:42W 40:25N", 1804, 2, 29, 9, 7, false,
       true, 0, -(3 * 60 + 42), 40 * 60 + 25, "Madrid"},
      {"Fri Mar 15, -43 10:00am (ST Zone 1E) Roma, Italia  12:29E 41:54N", -43, 3, 15, 10, 0, false,
       false, 60, 12 * 60 + 29, 41 * 60 + 54, "Roma, Italia"},
      {"Mon Aug  1, 1966  7:30am (DT Zone 1E) Namen, Belgium   4:21E 50:51N", 1966, 8, 1, 7, 30,
       true, false, 60, 4 * 60 + 21, 50 * 60 + 51, "Namen, Belgium"},
      {"Mon Aug  1, 1966 19:30 (ST Zone 1E)  4:21E 50:51N", 1966, 8, 1, 19, 30, false, false, 60,
       4 * 60 + 21, 50 * 60 + 51, ""},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("Astrolog 7.80 chart for X\n") + c.line + "\n";
    const Read read = ReadAll(text);
    // The text ends right after the birth line, so this also checks that the end of input
    // completes a listing. ASSERT stops the test before an empty vector could be indexed.
    ASSERT_EQ(read.Listings.size(), 1u) << c.line;
    const BirthData& birth = read.Listings[0].Details.Birth;
    EXPECT_TRUE(birth.Known) << c.line;
    EXPECT_EQ(birth.Year, c.year) << c.line;
    EXPECT_EQ(birth.Month, c.month) << c.line;
    EXPECT_EQ(birth.Day, c.day) << c.line;
    EXPECT_EQ(birth.Hour, c.hour) << c.line;
    EXPECT_EQ(birth.Minute, c.minute) << c.line;
    EXPECT_EQ(birth.Daylight, c.daylight) << c.line;
    EXPECT_EQ(birth.LocalMeanTime, c.lmt) << c.line;
    EXPECT_EQ(birth.ZoneMinutes, c.zone) << c.line;
    EXPECT_EQ(birth.LongitudeMinutes, c.longitude) << c.line;
    EXPECT_EQ(birth.LatitudeMinutes, c.latitude) << c.line;
    EXPECT_STREQ(birth.Place, c.place) << c.line;
  }
}

// The system's name is what stands between the fixed heading and the word Houses, with trailing
// spaces ignored. An empty name, a missing Houses, another heading or a name that is too long
// leaves the field empty; a long name is refused whole, not cut.
TEST(ListingReaderTest, HouseSystemsOfOneWordOrMore) {
  const std::string heading = "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    ";
  struct Case {
    std::string line;
    const char* system;  // nullptr: not understood
  } cases[] = {
      {heading + "Placidus Houses", "Placidus"},
      {heading + "Equal (MC) Houses", "Equal (MC)"},
      {heading + "Pullen (S.Ratio) Houses  ", "Pullen (S.Ratio)"},
      {heading + "Houses", nullptr},
      {heading + "Placidus", nullptr},
      {heading + "A Name Much Longer Than Any System Houses", nullptr},
      {"Bodies  Placidus Houses", nullptr},
  };
  for (const Case& c : cases) {
    // The blank second line keeps the heading in third place, where the house system is looked
    // for. It also costs one kBirthLine warning, so a good heading leaves one warning and a bad
    // one leaves two.
    const Read read = ReadAll("Astrolog 7.80 chart for X\n\n" + c.line + "\n");
    ASSERT_EQ(read.Listings.size(), 1u);
    const Listing& listing = read.Listings[0];
    if (c.system == nullptr) {
      EXPECT_STREQ(listing.Details.HouseSystem, "") << c.line;
      ASSERT_EQ(listing.Warnings.size(), 2u) << c.line;  // the birth line too
      EXPECT_EQ(listing.Warnings[1].What, ListingProblem::kHouseSystem) << c.line;
    } else {
      EXPECT_STREQ(listing.Details.HouseSystem, c.system) << c.line;
      EXPECT_EQ(listing.Warnings.size(), 1u) << c.line;
    }
  }
}

TEST(ListingReaderTest, PartsNotOfTheirFormAreLeftOutWithAWarning) {
  const Read read = ReadAll(
      "Astrolog 7.80 chart for Damaged\n"                                           // 1
      "Wed Jul  9, 1986 11:30xm (ST Zone 9E) Seoul 126:59E 37:34N\n"                // 2
      "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Placidus\n"          // 3
      "Sun : 16Can36   + 0:00' (-) [13th house] [-] +0.953  -  House cusp  1: x\n"  // 4
      "Mars: 18Cap00 R - 5:27' (X) [ 4th house] [f] -0.289\n"                       // 5
      "Nort: 35Ari48 R + 0:00' (-) [ 7th house] [-] -0.052\n"                       // 6
      "Body  Sector Plus    House   Sign Ret. Latit. Veloc. 18 12\n"                // 7
      "Mars: Sec 37 - [ 4th house] 18Cap00 R - 5:27' -0.289 13  9\n"                // 8
      "Sun : Sec  8 - [10th house] 16Can36   + 0:00' +0.953  4  3\n");              // 9
  ASSERT_EQ(read.Listings.size(), 1u);
  const Listing& listing = read.Listings[0];
  const std::vector<std::pair<ListingProblem, long long>> expected = {
      {ListingProblem::kBirthLine, 2}, {ListingProblem::kHouseSystem, 3},
      {ListingProblem::kHouse, 4},     {ListingProblem::kCusp, 4},
      {ListingProblem::kPoint, 6},     {ListingProblem::kSector, 8}};
  // The sizes must agree before the loop, which indexes both lists with the same i.
  ASSERT_EQ(listing.Warnings.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(listing.Warnings[i].What, expected[i].first) << i;
    EXPECT_EQ(listing.Warnings[i].Line, expected[i].second) << i;
  }
  // What is whole is kept; the positions are the plain reader's.
  const ChartDetails& details = listing.Details;
  // One bad field, here the time, makes the whole birth line unknown, although its date and place
  // are well formed.
  EXPECT_FALSE(details.Birth.Known);
  EXPECT_STREQ(details.HouseSystem, "");
  EXPECT_EQ(details.House[0], 0);
  EXPECT_EQ(details.House[4], 4);
  EXPECT_EQ(details.Angles[0], PlanetEntry{});
  // Fields of one line stand or fall separately: the node's position of 35Ari48 is dropped, yet
  // its 7th house is kept. Likewise the Sun keeps its position below although its house was
  // refused.
  EXPECT_EQ(details.House[kNode], 7);
  EXPECT_EQ(details.Sector[4], 0);
  // A refused sector line does not end the block, so the Sun's line after it is still read.
  EXPECT_EQ(details.Sector[0], 8);
  EXPECT_EQ(listing.Person.Planets[0], At(4, 16, 36));
}

TEST(ListingReaderTest, LinesCountInPiecesAndDetailsComeFromWholeLines) {
  // A name of 95 bytes makes the first line 119 characters: two pieces, so
  // the birth line is piece 3 and the second listing starts at piece 6.
  const std::string long_name(95, 'n');
  const std::string text = "Astrolog 7.80 chart for " + long_name +
                           "\n"
                           "Wed Jul  9, 1986 11:30am (ST Zone 9E) Seoul 126:59E 37:34N\n"
                           "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Koch Houses\n"
                           "\n"
                           "Astrolog 7.80 chart for " +
                           long_name + "\n";
  const Read read = ReadAll(text);
  ASSERT_EQ(read.Listings.size(), 2u);
  EXPECT_TRUE(read.Listings[0].NameCut);
  EXPECT_EQ(read.Listings[0].NameLine, 1);
  // Piece 2 is the last 20 characters of the name line, 119 less 99, and must not be taken for the
  // birth line.
  EXPECT_EQ(read.Listings[0].BirthLine, 3);
  EXPECT_TRUE(read.Listings[0].Details.Birth.Known);
  // The heading is the third whole line but the fourth piece, so the place of a line in its form
  // has to be counted in whole lines while reported numbers count pieces.
  EXPECT_STREQ(read.Listings[0].Details.HouseSystem, "Koch");
  EXPECT_TRUE(read.Listings[1].NameCut);
  EXPECT_EQ(read.Listings[1].NameLine, 6);
  EXPECT_EQ(std::string(read.Listings[1].Person.PersonName).size(), kPersonNameMax);
}

// With details off, text that would fill them is passed over without warnings, but names and
// planet positions are still read.
TEST(ListingReaderTest, WithoutDetailsNothingMoreIsReadOrTold) {
  const Read read = ReadAll(kTwoListings, false);
  ASSERT_EQ(read.Listings.size(), 2u);
  for (const Listing& listing : read.Listings) {
    EXPECT_FALSE(HasAnyDetail(listing.Details));
    EXPECT_TRUE(listing.Warnings.empty());
  }
  EXPECT_EQ(read.Listings[1].Person.Planets[1], At(7, 13, 53));
}

// The search is case-sensitive, so "Chart for" does not count. The reader also doesn't skip ahead
// to a later line that would match, and an empty text gives kNoName rather than kEnd.
TEST(ListingReaderTest, AFirstLineWithoutChartForIsNoListing) {
  for (std::string_view text :
       {std::string_view(""), std::string_view("Astrolog 7.80 Chart for X\n"),
        std::string_view("Sun : 16Can36\nAstrolog chart for X\n")}) {
    const Read read = ReadAll(text);
    EXPECT_EQ(read.Last, ListingStatus::kNoName) << text;
    EXPECT_TRUE(read.Listings.empty()) << text;
  }
}

// Values written out by hand from the real listings of the stream.
TEST(ListingReaderTest, RealStreamWithSectors) {
  const Read read = ReadAll(StreamFile("stream-24-sectors.txt"));
  ASSERT_EQ(read.Last, ListingStatus::kEnd);
  ASSERT_EQ(read.Listings.size(), 24u);
  const Listing& anna = read.Listings[1];
  EXPECT_STREQ(anna.Person.PersonName, "Anna Lind");
  EXPECT_TRUE(anna.Warnings.empty());
  const ChartDetails& d = anna.Details;
  EXPECT_STREQ(d.Birth.Place, "Seoul");
  EXPECT_STREQ(d.HouseSystem, "Placidus");
  EXPECT_EQ(d.Cusps[3], At(10, 1, 7));   // House cusp  4:  1Cap07
  EXPECT_EQ(d.Cusps[11], At(6, 4, 29));  // House cusp 12:  4Vir29
  EXPECT_EQ(d.House[9], 2);              // Plut ... [ 2nd house]
  EXPECT_EQ(d.Sector[0], 8);             // Sun : Sec  8
  EXPECT_EQ(d.Sector[4], 26);            // Mars: Sec 26
  EXPECT_EQ(d.Sector[18], 34);           // Pose: Sec 34
  EXPECT_EQ(d.Sector[kNode], 16);        // Nort: Sec 16
  // The Ascendant gets no sector from this stream, and 0 stands for that, as real sectors start at
  // 1.
  EXPECT_EQ(d.Sector[kAscendant], 0);
  EXPECT_EQ(anna.Person.Planets[0], At(4, 16, 36));
}

// A body absent from the sector block keeps sector 0 while its house from the main part is still
// read: the Sun here has house 1 and no sector. Such a gap is not a fault, so the loop at the end
// expects no warnings.
TEST(ListingReaderTest, RealPolarListingLeavesOutWhatDoesNotRiseOrSet) {
  const Read read = ReadAll(StreamFile("assorted-sectors.txt"));
  ASSERT_EQ(read.Listings.size(), 8u);
  const Listing& polar = read.Listings[2];
  EXPECT_STREQ(polar.Person.PersonName, "Polar Person");
  EXPECT_STREQ(polar.Details.HouseSystem, "Porphyry");
  EXPECT_EQ(polar.Details.Sector[0], 0);   // no Sun line in the block
  EXPECT_EQ(polar.Details.Sector[1], 15);  // Moon: Sec 15
  EXPECT_EQ(polar.Details.Sector[9], 9);   // Plut: Sec  9
  EXPECT_EQ(polar.Details.House[0], 1);
  const Listing& dee = read.Listings[0];
  EXPECT_TRUE(dee.Details.Birth.Daylight);
  EXPECT_EQ(dee.Details.Birth.ZoneMinutes, -300);
  EXPECT_STREQ(read.Listings[6].Details.Birth.Place, "Ostend");
  for (const Listing& listing : read.Listings) EXPECT_TRUE(listing.Warnings.empty());
}

}  // namespace
}  // namespace skyl::chart
