/*
 * Checks the detail lines in both directions: written from real listings and read back, and read
 * from lines typed by hand. The helpers load sample streams from the test data directory and look
 * for words that would mislead an earlier reader. Exact text is compared for one listing, while
 * the other streams are checked by round trip, line length and line kind. Further tests cover
 * escaping, refused lines, values at the edge of their range and the shortening of a long place.
 */
#include "datafile/detail_lines.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/listing_reader.h"
#include "datafile/line_kind.h"

namespace skyl::datafile {
namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty text, which
// the tests notice by their listing counts.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects listings until the reader reports anything else. An error part-way therefore shows up
// as a shorter list, not as a failure here.
std::vector<chart::Listing> StreamListings(const char* name) {
  const std::string text = Slurp(std::string(SKYL_TESTDATA_DIR) + "/streams/" + name);
  text::LineCursor cursor;
  text::OpenTextLines(cursor, text);
  chart::ListingReader reader(cursor, true);
  std::vector<chart::Listing> listings;
  chart::Listing listing;
  while (reader.Next(listing) == chart::ListingStatus::kListing) listings.push_back(listing);
  return listings;
}

// The line feeds are dropped, so sizes compare directly with kDetailLineMax.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The words that every earlier reader looks for, written out: a line that
// holds none of them, in any case, is skipped there.
constexpr const char* kReaderWords[] = {
    "name",    "end",    "sun",     "moon",    "mercury",  "venus",      "mars",
    "jupiter", "saturn", "uranus",  "neptune", "pluto",    "cupido",     "hades",
    "zeus",    "kronos", "apollon", "admetos", "vulkanus", "proserpina", "poseido",
    "ari",     "tau",    "gem",     "can",     "leo",      "vir",        "lib",
    "sco",     "sag",    "cap",     "aqu",     "pis"};

// Returns the first word found, so that a failure names it, or an empty string. The cast matters:
// tolower is undefined for negative values, which bytes of UTF-8 text can be where char is signed.
std::string HeldWord(std::string line) {
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : kReaderWords) {
    if (line.find(word) != std::string::npos) return word;
  }
  return "";
}

TEST(DetailLinesTest, AListingsLinesAsWrittenOutByHand) {
  // Anna Lind of the stream with sectors, from her listing.
  const std::vector<chart::Listing> listings = StreamListings("stream-24-sectors.txt");
  // Stops the test before listings[1] is used on a list that is too short.
  ASSERT_GE(listings.size(), 2u);
  std::string text;
  AppendDetailLines(listings[1].Details, text);
  EXPECT_EQ(text,
            "+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N Seoul\n"
            "+cusps Placidus 181:00 207:39 238:08 271:07 304:05 334:29 1:00 27:39 58:08 91:07 "
            "124:05 154:29\n"
            "+points 25:48R 181:00 91:07\n"
            // In planet order: Sun to Pluto, Cupido to Poseido, then the node,
            // the Ascendant and the Midheaven.
            "+houses 10 11 11 11 4 6 3 3 4 2 2 9 12 9 1 8 10 2 1 7 1 10\n"
            "+sectors 8 6 6 4 26 20 30 29 27 33 32 12 1 11 35 14 8 33 34 16 - -\n");
}

// Ties writer and reader together: each line must fit, hold no reader word, be classed as kOther
// and be taken, and the details rebuilt from the lines must equal the originals.
TEST(DetailLinesTest, EveryStreamsLinesReadBackAndHoldNoWordOfEarlierReaders) {
  int listings_seen = 0;
  for (const char* stream : {"stream-24.txt", "stream-24-sectors.txt", "stream-24-koch.txt",
                             "stream-24-whole.txt", "assorted-sectors.txt"}) {
    for (const chart::Listing& listing : StreamListings(stream)) {
      ++listings_seen;
      std::string text;
      AppendDetailLines(listing.Details, text);
      // Starts empty for each listing, so nothing from the one before can hide a line that was not
      // written.
      chart::ChartDetails back{};
      for (const std::string& line : Lines(text)) {
        EXPECT_LE(line.size(), kDetailLineMax) << line;
        EXPECT_EQ(HeldWord(line), "") << line;
        EXPECT_EQ(ClassifyLine(line).Kind, LineKind::kOther) << line;
        EXPECT_EQ(TakeDetailLine(line, back), DetailStatus::kTaken) << line;
      }
      EXPECT_TRUE(back == listing.Details) << listing.Person.PersonName;
    }
  }
  // Four streams of 24 and one of 8 make 104. Without this count, a stream that failed to load
  // would pass with nothing checked.
  EXPECT_EQ(listings_seen, 4 * 24 + 8);
}

TEST(DetailLinesTest, TextsAreEscapedSoThatNoWordStandsInThemAndComeBackWhole) {
  // Among these are words in mixed case and back to back, control bytes, characters of two bytes,
  // a lone backslash and an empty text. "Vir\145gin" already looks escaped: its backslash has to
  // go out as "\134", or the text would come back as "Viregin".
  const char* const texts[] = {"Ostend",
                               "Namen, Belgium",
                               "Cancún",
                               "Paris",
                               "MARS-la-Tour",
                               "Sunnyvale",
                               "St. Moritz\\x",
                               "tab\there",
                               "end\x1b",
                               "Endendend",
                               "Nnamee",
                               "Aquileia",
                               "Sagittario",
                               "Pisa\r",
                               "Leon, Caparica",
                               "Vir\\145gin",
                               "\\",
                               "-",
                               "",
                               "Dénia é"};
  for (const char* text : texts) {
    for (const bool spaces : {false, true}) {
      std::string escaped;
      AppendEscaped(text, spaces, escaped);
      EXPECT_EQ(HeldWord(escaped), "") << text << " as " << escaped;
      for (char c : escaped) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || (spaces && c == ' ')) << escaped;
      }
      std::string back;
      ASSERT_TRUE(AppendUnescaped(escaped, back)) << escaped;
      EXPECT_EQ(back, text);
    }
  }
  std::string escaped;
  AppendEscaped("Ostend Namen", false, escaped);
  // Only the 'e' of "end" and the 'N' of "Name" are replaced; the rest stays readable.
  EXPECT_EQ(escaped, "Ost\\145nd \\116amen");
  // In turn: no digits, too few digits, a digit that is not octal, a value of 256, and a letter in
  // third place.
  for (const char* bad : {"\\", "\\14", "\\8aa", "a\\400", "\\12x"}) {
    std::string out = "kept";
    EXPECT_FALSE(AppendUnescaped(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}

TEST(DetailLinesTest, DamagedAndUnknownLines) {
  // Each line departs from the form in one respect, such as a one-digit month, a value just out of
  // range, a field too few or too many, or a doubled space.
  const char* const damaged[] = {
      "+birth",
      "+birth ",
      "+birth 1986-7-09 11:30 ST +09:00 126:59E 37:34N",
      "+birth 1986-07-32 11:30 ST +09:00 126:59E 37:34N",
      "+birth 1986-07-09 24:00 ST +09:00 126:59E 37:34N",
      "+birth 1986-07-09 11:30 XT +09:00 126:59E 37:34N",
      "+birth 1986-07-09 11:30 ST 9E 126:59E 37:34N",
      "+birth 1986-07-09 11:30 ST +09:00 181:00E 37:34N",
      "+birth 1986-07-09 11:30 ST +09:00 126:59E 91:00N",
      "+birth 1986-07-09 11:30 ST +09:00 126:59 37:34N",
      "+birth 1986-07-09 11:30 ST +09:00 126:59E 37:34N Bad\\9place",
      "+cusps Placidus 1:00",
      "+cusps Placidus 360:00 - - - - - - - - - - -",
      "+cusps Placidus 1:60 - - - - - - - - - - -",
      "+cusps Placidus - - - - - - - - - - - - -",
      "+points 1:00 2:00",
      "+points 1:00 2:00R 3:00",
      "+houses 1 2 3",
      "+houses 13 - - - - - - - - - - - - - - - - - - - - -",
      "+houses 0 - - - - - - - - - - - - - - - - - - - - -",
      "+sectors 37 - - - - - - - - - - - - - - - - - - - - -",
      "+sectors 1  2 - - - - - - - - - - - - - - - - - - - -",
      "+sectors 1 - - - - - - - - - - - - - - - - - - - - - -",
  };
  chart::ChartDetails details{};
  // Something other than zero, so that a parser which clears details before failing is caught by
  // the comparison.
  details.House[3] = 5;
  const chart::ChartDetails before = details;
  for (const char* line : damaged) {
    EXPECT_EQ(TakeDetailLine(line, details), DetailStatus::kDamaged) << line;
    EXPECT_TRUE(details == before) << line;
  }
  // No word, an unfamiliar word and a known word in the wrong case are all unknown rather than
  // damaged.
  for (const char* line : {"+", "+later 1 2", "+Birth 1986-07-09"}) {
    EXPECT_EQ(TakeDetailLine(line, details), DetailStatus::kUnknown) << line;
  }
  EXPECT_EQ(DetailLineWord("+sectors 1 2"), "sectors");
  EXPECT_EQ(DetailLineWord("+birth"), "birth");
}

TEST(DetailLinesTest, FormsAtTheirLimits) {
  chart::ChartDetails details{};
  ASSERT_EQ(TakeDetailLine("+birth -0043-03-15 00:00 DT LMT 180:00W 90:00S", details),
            DetailStatus::kTaken);
  // The leading minus belongs to the year; the padding zeros do not count.
  EXPECT_EQ(details.Birth.Year, -43);
  EXPECT_TRUE(details.Birth.Daylight);
  EXPECT_TRUE(details.Birth.LocalMeanTime);
  EXPECT_EQ(details.Birth.LongitudeMinutes, -180 * 60);
  EXPECT_EQ(details.Birth.LatitudeMinutes, -90 * 60);
  EXPECT_STREQ(details.Birth.Place, "");
  // A place may begin and end with blanks.
  ASSERT_EQ(TakeDetailLine("+birth 1999-10-31 23:59 ST -10:30 0:00E 0:00N  Ost\\145nd ", details),
            DetailStatus::kTaken);
  // Of the two spaces after the latitude, the first ends that field and the second belongs to the
  // place.
  EXPECT_STREQ(details.Birth.Place, " Ostend ");
  // -(10 * 60 + 30) = -630.
  EXPECT_EQ(details.Birth.ZoneMinutes, -630);
  std::string text;
  AppendDetailLines(details, text);
  EXPECT_EQ(text, "+birth 1999-10-31 23:59 ST -10:30 0:00E 0:00N  Ost\\145nd \n");

  ASSERT_EQ(TakeDetailLine("+cusps Whole\\040Sign 0:00 359:59 - - - - - - - - - -", details),
            DetailStatus::kTaken);
  EXPECT_STREQ(details.HouseSystem, "Whole Sign");
  // 359 / 30 + 1 = 12 and 359 % 30 = 29, the last degree of the last sign.
  EXPECT_EQ(details.Cusps[1].SignCode, 12);
  EXPECT_EQ(details.Cusps[1].Degree, 29);
  EXPECT_EQ(details.Cusps[1].Minute, 59);
  EXPECT_EQ(details.Cusps[2].SignCode, 0);
  // A later line of a kind replaces the earlier one.
  ASSERT_EQ(TakeDetailLine("+cusps - - - - - - - - - - - - -", details), DetailStatus::kTaken);
  // The first dash stands for the system and the twelve after it for the cusps, so both are
  // cleared.
  EXPECT_STREQ(details.HouseSystem, "");
  EXPECT_EQ(details.Cusps[1].SignCode, 0);
}

TEST(DetailLinesTest, ALongPlaceIsCutToFitOnePieceNeverInsideACharacter) {
  chart::ChartDetails details{};
  // FitDetailLines returns at once for a birth that is not known.
  details.Birth.Known = true;
  details.Birth.Month = 1;
  details.Birth.Day = 1;
  // Each "Sun" grows by three bytes escaped; "é" is two bytes.
  std::string place;
  while (place.size() + 8 <= chart::kPlaceMax) place += "SunSun\xc3\xa9";
  std::memcpy(details.Birth.Place, place.data(), place.size());
  EXPECT_TRUE(FitDetailLines(details));
  const std::string kept = details.Birth.Place;
  EXPECT_LT(kept.size(), place.size());
  EXPECT_EQ(place.compare(0, kept.size(), kept), 0);
  // 0xC3 is the first byte of "é"; ending on it would mean that the character was split.
  EXPECT_NE(static_cast<unsigned char>(kept.back()), 0xC3);
  std::string text;
  AppendDetailLines(details, text);
  EXPECT_LE(text.size() - 1, kDetailLineMax);
  // One cut can save several bytes, since dropping the 'n' of an escaped "Sun" takes it from six
  // bytes to two, so the line may end a little below the limit.
  EXPECT_GT(text.size() - 1, kDetailLineMax - 7);  // no shorter than it needs
  // A second call finds nothing left to cut.
  EXPECT_FALSE(FitDetailLines(details));
}

}  // namespace
}  // namespace skyl::datafile
