// The chart list that shuffle writes, in the form Astrolog's -i reads: a
// first line "@AL780  ; COMMENT", then one line per chart,
//   -qcl Jul  9 1986 11:30am ST 9E 126:59E 37:34N "3/Anna Lind" "Seoul"
// the date (month, day padded to two, year, negative before year 1), the
// clock of a 12-hour day, ST, the zone (hours and minutes east or west,
// 0W for Greenwich, or LMT), longitude, latitude, name and place. Astrolog's
// quoted texts have no escape and end at the first control character but a
// tab, so in names and places a double quote is written as an apostrophe
// and such a control character as a space.
//
// A member's birth is made into its pieces once (BirthText), and each line
// is put together from the pieces of up to three members. A group's pieces
// are kept in a BirthTable, the clocks, the dates and the places each packed
// apart, so that the pieces that a copy takes in a member's own order and
// those it takes by a permutation's stay in the caches. Pure functions on
// flat values, for any thread; a table is read by any number of threads once
// it is filled.
#ifndef SKYL_SHUFFLE_CHART_LIST_H_
#define SKYL_SHUFFLE_CHART_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"

namespace skyl::shuffle {

// One member's birth as its chart-list line writes it, each text without
// its terminator.
struct BirthText {
  char Date[14];  // "Jul  9 1986", "Jan  1 -500"
  std::uint8_t DateSize;
  char Clock[7];  // "11:30am": the standard time, a daylight clock an hour back
  std::uint8_t ClockSize;
  char Where[21];  // zone, longitude, latitude: "9E 126:59E 37:34N"
  std::uint8_t WhereSize;
  char Name[chart::kPersonNameMax];  // quotes and control characters replaced
  std::uint8_t NameSize;
  char Place[chart::kPlaceMax];  // the same
  std::uint8_t PlaceSize;

  std::string_view DateText() const { return {Date, DateSize}; }
  std::string_view ClockText() const { return {Clock, ClockSize}; }
  std::string_view WhereText() const { return {Where, WhereSize}; }
  std::string_view NameText() const { return {Name, NameSize}; }
  std::string_view PlaceText() const { return {Place, PlaceSize}; }
};

// Whether birth is known and every field lies within what the datafile
// holds, so that its line can be written.
bool UsableBirth(const chart::BirthData& birth);

// The minute of the day in standard time: a daylight-time clock moved back
// an hour, past midnight to the evening before when it must.
int StandardMinuteOfDay(const chart::BirthData& birth);

// The pieces of a usable birth of the person named name (at most 51 bytes).
BirthText MakeBirthText(std::string_view name, const chart::BirthData& birth);

// Bytes that one chart line takes at most.
inline constexpr std::size_t kChartLineMax =
    5 + sizeof(BirthText::Date) + 1 + sizeof(BirthText::Clock) + 4 + sizeof(BirthText::Where) + 2 +
    chart::kPersonNameMax + 3 + chart::kPlaceMax + 2;

// Bytes of the longest prefix of a name, a copy's number and a slash.
inline constexpr std::size_t kCopyPrefixMax = 21;

// The pieces of one line, each from the member it is taken from: the date,
// the clock, and the zone and coordinates, name and place.
struct LinePieces {
  std::string_view Date, Clock, Where, Name, Place;
};

// A line of one member's own pieces.
LinePieces OwnPieces(const BirthText& birth);

// Writes the chart line of pieces, named prefix (the copy's "3/") and the
// name, cut to 51 bytes (never inside a UTF-8 character), at out; returns
// its end. At most kChartLineMax bytes, for pieces of BirthText's sizes.
char* WriteChartLine(char* out, std::string_view prefix, const LinePieces& pieces);

// The pieces of a group's births, by member.
class BirthTable {
 public:
  // Throws std::bad_alloc.
  void Add(const BirthText& birth);
  std::size_t size() const { return clocks_.size(); }
  // Bytes that a line of these pieces takes at most, whatever its prefix;
  // at most kChartLineMax.
  std::size_t LineMax() const;

  // The pieces of member i's date, clock and place into line.
  void TakeDate(std::size_t i, LinePieces& line) const {
    line.Date = {dates_[i].Text, dates_[i].Size};
  }
  void TakeClock(std::size_t i, LinePieces& line) const {
    line.Clock = {clocks_[i].Text, clocks_[i].Size};
  }
  void TakePlace(std::size_t i, LinePieces& line) const;
  // Asks the caches for the pieces that TakeDate(date), TakeClock(clock)
  // and TakePlace(place) will read.
  void Prefetch(std::size_t date, std::size_t clock, std::size_t place) const {
    __builtin_prefetch(&dates_[date]);
    __builtin_prefetch(&clocks_[clock]);
    __builtin_prefetch(places_.data() + place_at_[place]);
  }

 private:
  struct Date {
    char Text[sizeof(BirthText::Date)];
    std::uint8_t Size;
  };
  struct Clock {
    char Text[sizeof(BirthText::Clock)];
    std::uint8_t Size;
  };
  std::vector<Date> dates_;
  std::vector<Clock> clocks_;
  // Each member's zone and coordinates, name and place, one after another,
  // each after a byte of its size; place_at_[i] is where member i's begin.
  std::string places_;
  std::vector<std::size_t> place_at_;
  // The longest of each piece.
  std::size_t date_max_ = 0;
  std::size_t clock_max_ = 0;
  std::size_t where_max_ = 0;
  std::size_t name_max_ = 0;
  std::size_t place_max_ = 0;
};

// The first line: "@AL780  ; " and comment, whose control characters are
// written as spaces, then a newline.
std::string ChartListHeader(std::string_view comment);

}  // namespace skyl::shuffle

#endif  // SKYL_SHUFFLE_CHART_LIST_H_
