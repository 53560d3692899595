/*
 * Runs WriteCopies over seven fixed births and reads the text back to find whose date, clock and
 * place each line took. Copies makes the text, Lines cuts it up, Parse splits a line into parts,
 * and MemberOf looks a part up in kOwn. The lookup is sound only while no two members share a
 * date, clock or place. Other tests compare the bytes under different workers and tunings, and
 * hold DrawCopy against permutations drawn straight from a Generator.
 */
#include "shuffle/recoupling.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shuffle/permutations.h"

namespace skyl::shuffle {
namespace {

chart::BirthData Birth(int year, int month, int day, int hour, int minute, bool daylight, int zone,
                       int longitude, int latitude, const char* place) {
  // LocalMeanTime stays false from the zeroed start, so these births are written with a zone, not
  // with LMT.
  chart::BirthData birth{};
  birth.Known = true;
  birth.Daylight = daylight;
  birth.Year = year;
  birth.Month = static_cast<std::int8_t>(month);
  birth.Day = static_cast<std::int8_t>(day);
  birth.Hour = static_cast<std::int8_t>(hour);
  birth.Minute = static_cast<std::int8_t>(minute);
  birth.ZoneMinutes = zone;
  birth.LongitudeMinutes = longitude;
  birth.LatitudeMinutes = latitude;
  // The copy does not check the length, so the literals passed in must fit Place with their
  // terminator.
  std::strcpy(birth.Place, place);
  return birth;
}

// A line of the chart list, in its parts, read back by a pattern of its own.
struct Parsed {
  // Where holds zone, longitude and latitude as one text, because they are always taken from the
  // same member.
  std::string Date, Clock, Where, Name, Place;
};
// The whole line must match, so stray text before, between or after the parts is an error too. The
// pattern is static to be compiled only once.
Parsed Parse(const std::string& line) {
  static const std::regex form(
      "-qcl ([A-Z][a-z]{2} [ 1-3][0-9] -?[0-9]+) ([0-9]{1,2}:[0-5][0-9][ap]m) ST "
      "((?:LMT|[0-9]+(?::[0-9]{2})?[EW]) [0-9]+:[0-9]{2}[EW] [0-9]+:[0-9]{2}[NS]) "
      "\"([^\"]*)\" \"([^\"]*)\"");
  std::smatch parts;
  EXPECT_TRUE(std::regex_match(line, parts, form)) << line;
  // A failed match leaves parts empty. An ASSERT cannot be used in a function that returns a
  // value, so an empty Parsed goes back instead; MemberOf finds none of its parts and the caller's
  // assertion stops the test.
  if (parts.empty()) return {};
  return {parts[1], parts[2], parts[3], parts[4], parts[5]};
}

// Seven members: every date, clock and place their own, a daylight clock
// and a Greenwich zone among them. Their texts as Parse reads them.
const char* const kNames[] = {"Anna", "Ben", "Cleo", "Dora", "Emil", "Finn", "Greta"};
// Index i means the same member in kNames, kBirths and kOwn, and kMembers is their common length:
// a member added to one must be added to all, with a date, clock and place that no other has.
const std::vector<chart::BirthData> kBirths = {
    Birth(1986, 7, 9, 11, 30, false, 540, 7619, 2254, "Seoul"),
    Birth(1924, 2, 3, 3, 6, false, -360, -5948, 1166, "Mexico City"),
    Birth(1976, 7, 4, 15, 15, true, -300, -4440, 2443, "New York, NY"),
    Birth(1905, 3, 14, 9, 16, false, 0, -12, 333, "Accra"),
    Birth(2008, 8, 12, 21, 28, false, -180, -3503, -2076, "Buenos Aires"),
    Birth(1973, 10, 14, 0, 53, false, 345, 5119, 1662, "Kathmandu"),
    Birth(1940, 3, 27, 12, 3, false, 480, 7288, 1874, "Shanghai"),
};
// Written out by hand rather than made by the code under test. Cleo's daylight 15:15 is 2:15pm in
// standard time, Finn's hour 0 is 12am, and Emil's longitude of -3503 minutes is 58:23W.
const Parsed kOwn[] = {
    {"Jul  9 1986", "11:30am", "9E 126:59E 37:34N", "Anna", "Seoul"},
    {"Feb  3 1924", "3:06am", "6W 99:08W 19:26N", "Ben", "Mexico City"},
    {"Jul  4 1976", "2:15pm", "5W 74:00W 40:43N", "Cleo", "New York, NY"},
    {"Mar 14 1905", "9:16am", "0W 0:12W 5:33N", "Dora", "Accra"},
    {"Aug 12 2008", "9:28pm", "3W 58:23W 34:36S", "Emil", "Buenos Aires"},
    {"Oct 14 1973", "12:53am", "5:45E 85:19E 27:42N", "Finn", "Kathmandu"},
    {"Mar 27 1940", "12:03pm", "8E 121:28E 31:14N", "Greta", "Shanghai"},
};
constexpr std::size_t kMembers = 7;

// Adding in the order of kNames makes a table index equal to the member number that MemberOf
// returns.
BirthTable Texts() {
  BirthTable texts;
  for (std::size_t i = 0; i < kMembers; ++i) texts.Add(MakeBirthText(kNames[i], kBirths[i]));
  return texts;
}

std::string Copies(Method method, std::uint64_t seed, std::uint64_t copies, int workers = 0,
                   CopyTuning tuning = {}) {
  const BirthTable births = Texts();
  work::WorkQueue queue(workers);
  std::string out;
  // The bytes are handed over in order on the calling thread, so appending to out needs no lock
  // even with several workers.
  WriteCopies(births, method, seed, copies, queue, tuning,
              [&out](std::string_view bytes) { out += bytes; });
  return out;
}

// Every line, the last included, must end in a newline: the search goes on from just after the one
// found, and the final newline leaves no empty entry behind.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The member whose field is text, or -1.
int MemberOf(const std::string Parsed::*field, const std::string& text) {
  // The pointer to member chooses which text is compared, so one search serves dates, clocks and
  // places.
  for (std::size_t i = 0; i < kMembers; ++i) {
    if (kOwn[i].*field == text) return static_cast<int>(i);
  }
  return -1;
}

TEST(RecouplingTest, EachCopyHoldsTheGroupsDatesTimesAndPlacesAsTheMethodSays) {
  constexpr int kCopies = 40;
  for (const Method method : {Method::kTimes, Method::kDates, Method::kAll}) {
    SCOPED_TRACE(std::string(NameOf(method)));
    const std::vector<std::string> lines = Lines(Copies(method, 1, kCopies));
    ASSERT_EQ(lines.size(), kCopies * kMembers);
    std::set<std::vector<int>> ways;  // how the copies recoupled
    int kept_own = 0;                 // lines of all that are a member's own
    for (int copy = 1; copy <= kCopies; ++copy) {
      std::vector<int> dates, clocks, places;
      for (std::size_t i = 0; i < kMembers; ++i) {
        const Parsed line = Parse(lines[(copy - 1) * kMembers + i]);
        const int date = MemberOf(&Parsed::Date, line.Date);
        const int clock = MemberOf(&Parsed::Clock, line.Clock);
        const int place = MemberOf(&Parsed::Place, line.Place);
        // Must come before kOwn is indexed by place below, since -1 would reach outside the array.
        ASSERT_TRUE(date >= 0 && clock >= 0 && place >= 0) << lines[(copy - 1) * kMembers + i];
        // Zone and coordinates travel with the place, and so does the name.
        EXPECT_EQ(line.Where, kOwn[place].Where);
        EXPECT_EQ(line.Name, std::to_string(copy) + "/" + kOwn[place].Name);
        const int own = static_cast<int>(i);
        switch (method) {
          case Method::kTimes:
            EXPECT_EQ(date, own);
            EXPECT_EQ(place, own);
            EXPECT_NE(clock, own);  // another member's time
            break;
          case Method::kDates:
            EXPECT_EQ(clock, own);
            EXPECT_EQ(place, own);
            EXPECT_NE(date, own);
            break;
          case Method::kAll:
            // Only independent permutations can give a line all three parts of one member; the
            // other two methods leave this count at 0.
            kept_own += date == clock && clock == place;
            break;
        }
        dates.push_back(date);
        clocks.push_back(clock);
        places.push_back(place);
      }
      // Built before the sorting below, which turns all three lists into 0 to 6 and would make
      // every copy look the same.
      std::vector<int> way = dates;
      way.insert(way.end(), clocks.begin(), clocks.end());
      way.insert(way.end(), places.begin(), places.end());
      ways.insert(way);
      // Each member's date, time and place once in the copy.
      for (std::vector<int>* drawn : {&dates, &clocks, &places}) {
        std::sort(drawn->begin(), drawn->end());
        for (std::size_t i = 0; i < kMembers; ++i) EXPECT_EQ((*drawn)[i], static_cast<int>(i));
      }
    }
    // Copies differ from one another: of the 1854 derangements of seven, 40
    // draws repeat one rarely.
    EXPECT_GE(ways.size(), 35u);
    // A seventh of the lines of a member's date and time would be a member's
    // own birth, by chance a 49th.
    EXPECT_LT(kept_own, kCopies);
  }
}

TEST(RecouplingTest, TheBytesDependOnTheSeedAndTheCopyAloneNotOnHowTheWorkIsCut) {
  for (const Method method : {Method::kTimes, Method::kDates, Method::kAll}) {
    SCOPED_TRACE(std::string(NameOf(method)));
    const std::string plain = Copies(method, 7, 30);
    // Slices of 2 cut seven members into runs of 2, 2, 2 and 1, so the seams fall inside a copy
    // and the last run is short.
    EXPECT_EQ(Copies(method, 7, 30, 3, {.SliceMembers = 2, .SliceWindow = 3, .CopyWindow = 5}),
              plain);
    // The other extreme: one line to a slice and windows of 1, so almost nothing is prepared
    // ahead.
    EXPECT_EQ(Copies(method, 7, 30, 2, {.SliceMembers = 1, .SliceWindow = 1, .CopyWindow = 1}),
              plain);
    // The first copies of a run are those of a run of fewer copies.
    EXPECT_TRUE(plain.starts_with(Copies(method, 7, 4, 1)));
    EXPECT_NE(Copies(method, 8, 30), plain);
    // Copy c is the one that the permutations of (seed, c) make.
    CopyPermutations drawn;
    DrawCopy(method, 7, 30, kMembers, drawn);
    const BirthTable births = Texts();
    // kChartLineMax bounds any line, so this holds the seven lines of a copy whatever their
    // pieces.
    char lines[kMembers * kChartLineMax];
    const std::string last(lines, WriteCopyLines(lines, births, drawn, 30, 0, kMembers));
    // Copy 30 is the last one, so its lines must be the end of the text.
    EXPECT_TRUE(plain.ends_with(last));
  }
}

// The same drawn is passed to each call, so the checks for empty lists also show that DrawCopy
// clears what the method before it left there.
TEST(RecouplingTest, EveryMethodDrawsWhatItRecouplesOnly) {
  CopyPermutations drawn;
  DrawCopy(Method::kTimes, 1, 1, 10, drawn);
  EXPECT_TRUE(drawn.Dates.empty() && drawn.Places.empty());
  std::vector<std::uint32_t> expected(10);
  // A fresh generator with the same seed, copy and draw repeats the sequence from its start, which
  // is what makes the two results comparable.
  Generator times(1, 1, Draw::kTimes);
  Derange(times, expected);
  EXPECT_EQ(drawn.Times, expected);
  DrawCopy(Method::kDates, 1, 1, 10, drawn);
  EXPECT_TRUE(drawn.Times.empty() && drawn.Places.empty());
  Generator dates(1, 1, Draw::kDates);
  Derange(dates, expected);
  EXPECT_EQ(drawn.Dates, expected);
  DrawCopy(Method::kAll, 1, 1, 10, drawn);
  for (const auto& [order, draw] :
       {std::pair{&drawn.Dates, Draw::kDates}, std::pair{&drawn.Times, Draw::kTimes},
        std::pair{&drawn.Places, Draw::kPlaces}}) {
    Generator generator(1, 1, draw);
    // For all, the expected order comes from Shuffle and not Derange: a member may keep its own
    // date, time or place.
    Shuffle(generator, expected);
    EXPECT_EQ(*order, expected);
  }
}

TEST(RecouplingTest, MethodsByName) {
  // Starts at another value, so that finding "dates" has to change it.
  Method method = Method::kAll;
  EXPECT_TRUE(FindMethod("dates", method));
  EXPECT_EQ(method, Method::kDates);
  EXPECT_FALSE(FindMethod("Dates", method));
  // A name must match as a whole and in case; the beginning of "times" is not enough.
  EXPECT_FALSE(FindMethod("time", method));
  EXPECT_EQ(MethodNames(", "), "times, dates, all");
}

}  // namespace
}  // namespace skyl::shuffle
