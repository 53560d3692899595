/*
 * Formats birth data into lines of an Astrolog chart list and packs the formatted pieces for
 * reuse. A birth must pass UsableBirth before MakeBirthText turns it into texts with separate
 * sizes. WriteChartLine then joins five pieces, taken from one member through OwnPieces or from
 * several through a filled BirthTable. The formatting steps do no bounds checks at run time, so
 * the field sizes in the header and the limits in UsableBirth must change together.
 */
#include "shuffle/chart_list.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace skyl::shuffle {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The limits of the datafile's +birth line.
constexpr std::int32_t kMostYear = 999999;
// Bounds the zone at 24:59. The longest Where is then "24:59W 180:00W 90:00N", 21 characters,
// which fills its array exactly, as "Jan 31 -999999" fills the 14 of Date.
constexpr std::int32_t kMostZone = 24 * 60 + 59;

// A text being put together in a fixed field.
class Field {
 public:
  explicit Field(char* at) : start_(at), at_(at) {}
  void Add(std::string_view text) {
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }
  void Add(char c) { *at_++ = c; }
  // A number of at least width digits, padded with spaces before.
  void Number(unsigned long long value, int width = 1) {
    // Twenty digits hold the largest 64-bit value. They are produced last digit first and added in
    // reverse.
    char digits[20];
    int count = 0;
    // The body runs once even for zero, which gives "0" and not an empty text.
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad) Add(' ');
    while (count > 0) Add(digits[--count]);
  }
  // Needs a value from 0 to 99, since each digit is a single character.
  void TwoDigits(int value) {
    Add(static_cast<char>('0' + value / 10));
    Add(static_cast<char>('0' + value % 10));
  }
  // Degrees and minutes of an arc, then its side: "126:59E".
  void Arc(std::int32_t minutes, char positive, char negative) {
    // The sign is taken off before dividing and shown only by the side letter, so -30 with 'E' and
    // 'W' becomes "0:30W".
    const std::int32_t size = minutes < 0 ? -minutes : minutes;
    Number(static_cast<unsigned long long>(size / 60));
    Add(':');
    TwoDigits(size % 60);
    Add(minutes < 0 ? negative : positive);
  }
  std::uint8_t Size() const { return static_cast<std::uint8_t>(at_ - start_); }

 private:
  char* start_;
  char* at_;
};

// Copies text into out with what Astrolog's quoted texts cannot hold
// replaced; returns the size.
std::uint8_t CopyQuoteSafe(std::string_view text, char* out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Compared as unsigned, because bytes of 0x80 and above would be negative in a signed char and
    // turn into spaces, destroying UTF-8 names.
    const auto c = static_cast<unsigned char>(text[i]);
    // One byte replaces one byte, so the size never changes and out needs just text.size() bytes.
    out[i] = c == '"' ? '\'' : (c < 0x20 && c != '\t') ? ' ' : text[i];
  }
  return static_cast<std::uint8_t>(text.size());
}

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

bool UsableBirth(const chart::BirthData& birth) {
  const auto within = [](std::int32_t value, std::int32_t most) {
    return value >= -most && value <= most;
  };
  // The last test finds a terminator within Place, which the strlen in MakeBirthText relies on.
  return birth.Known && birth.Month >= 1 && birth.Month <= 12 && birth.Day >= 1 &&
         birth.Day <= 31 && birth.Hour >= 0 && birth.Hour <= 23 && birth.Minute >= 0 &&
         birth.Minute <= 59 && within(birth.Year, kMostYear) &&
         within(birth.ZoneMinutes, kMostZone) && within(birth.LongitudeMinutes, 180 * 60) &&
         within(birth.LatitudeMinutes, 90 * 60) &&
         std::memchr(birth.Place, '\0', sizeof birth.Place) != nullptr;
}

int StandardMinuteOfDay(const chart::BirthData& birth) {
  const int clock = birth.Hour * 60 + birth.Minute;
  // Adding 23 hours modulo a day takes off one hour without going negative: 0:30 is 30, and 30 +
  // 1380 = 1410, or 23:30.
  return birth.Daylight ? (clock + 23 * 60) % (24 * 60) : clock;
}

BirthText MakeBirthText(std::string_view name, const chart::BirthData& birth) {
  assert(UsableBirth(birth) && name.size() <= chart::kPersonNameMax);
  BirthText text{};

  Field date(text.Date);
  date.Add(kMonths[static_cast<std::size_t>(birth.Month - 1)]);
  date.Add(' ');
  date.Number(static_cast<unsigned long long>(birth.Day), 2);
  date.Add(' ');
  if (birth.Year < 0) date.Add('-');
  date.Number(static_cast<unsigned long long>(birth.Year < 0 ? -birth.Year : birth.Year));
  text.DateSize = date.Size();

  const int minute = StandardMinuteOfDay(birth);
  const int hour = minute / 60;
  Field clock(text.Clock);
  // Hours 0 and 12 both show as 12: minute 0 gives "12:00am" and minute 750 gives "12:30pm".
  clock.Number(static_cast<unsigned long long>(hour % 12 == 0 ? 12 : hour % 12));
  clock.Add(':');
  clock.TwoDigits(minute % 60);
  clock.Add(hour < 12 ? "am" : "pm");
  text.ClockSize = clock.Size();

  Field where(text.Where);
  // With local mean time, ZoneMinutes is not written at all.
  if (birth.LocalMeanTime) {
    where.Add("LMT");
  } else {
    // Greenwich is 0W, as Astrolog writes it.
    const std::int32_t zone = birth.ZoneMinutes;
    const std::int32_t size = zone < 0 ? -zone : zone;
    where.Number(static_cast<unsigned long long>(size / 60));
    // Minutes appear only when the zone is not a whole hour: 540 gives "9E", 330 gives "5:30E".
    if (size % 60 != 0) {
      where.Add(':');
      where.TwoDigits(size % 60);
    }
    where.Add(zone > 0 ? 'E' : 'W');
  }
  where.Add(' ');
  where.Arc(birth.LongitudeMinutes, 'E', 'W');
  where.Add(' ');
  where.Arc(birth.LatitudeMinutes, 'N', 'S');
  text.WhereSize = where.Size();

  text.NameSize = CopyQuoteSafe(name, text.Name);
  text.PlaceSize = CopyQuoteSafe({birth.Place, std::strlen(birth.Place)}, text.Place);
  return text;
}

// The result is views into birth, which must outlive them.
LinePieces OwnPieces(const BirthText& birth) {
  return {birth.DateText(), birth.ClockText(), birth.WhereText(), birth.NameText(),
          birth.PlaceText()};
}

char* WriteChartLine(char* out, std::string_view prefix, const LinePieces& pieces) {
  assert(prefix.size() <= kCopyPrefixMax && pieces.Name.size() <= chart::kPersonNameMax);
  out = Put(out, "-qcl ");
  out = Put(out, pieces.Date);
  *out++ = ' ';
  out = Put(out, pieces.Clock);
  out = Put(out, " ST ");
  out = Put(out, pieces.Where);
  out = Put(out, " \"");
  const std::string_view name = pieces.Name;
  if (prefix.size() + name.size() <= chart::kPersonNameMax) {
    out = Put(out, prefix);
    out = Put(out, name);
  } else {
    // NameCutLength needs one continuous text, so prefix and name are joined here first. A prefix
    // "3/" with a name of 50 bytes makes 52, one over the limit, and takes this path.
    char whole[kCopyPrefixMax + chart::kPersonNameMax];
    std::memcpy(whole, prefix.data(), prefix.size());
    std::memcpy(whole + prefix.size(), name.data(), name.size());
    const std::string_view joined(whole, prefix.size() + name.size());
    out = Put(out, joined.substr(0, chart::NameCutLength(joined)));
  }
  out = Put(out, "\" \"");
  out = Put(out, pieces.Place);
  return Put(out, "\"\n");
}

void BirthTable::Add(const BirthText& birth) {
  Date date{};
  std::memcpy(date.Text, birth.Date, birth.DateSize);
  date.Size = birth.DateSize;
  Clock clock{};
  std::memcpy(clock.Text, birth.Clock, birth.ClockSize);
  clock.Size = birth.ClockSize;
  // The offset is recorded before anything is appended, so it marks this member's first size byte.
  place_at_.push_back(places_.size());
  for (const std::string_view text : {birth.WhereText(), birth.NameText(), birth.PlaceText()}) {
    places_ += static_cast<char>(text.size());
    places_ += text;
  }
  dates_.push_back(date);
  clocks_.push_back(clock);
  // Each maximum is kept on its own, since a line may combine the date of one member with the
  // clock or place of another.
  date_max_ = std::max<std::size_t>(date_max_, birth.DateSize);
  clock_max_ = std::max<std::size_t>(clock_max_, birth.ClockSize);
  where_max_ = std::max<std::size_t>(where_max_, birth.WhereSize);
  name_max_ = std::max<std::size_t>(name_max_, birth.NameSize);
  place_max_ = std::max<std::size_t>(place_max_, birth.PlaceSize);
}

// The plain numbers count the fixed text between pieces, such as 5 for "-qcl " and 4 for " ST ",
// and must follow any change there. The name's share allows for the longest prefix but stops at
// the cut: a longest name of 20 bytes counts as 41, one of 40 as 51.
std::size_t BirthTable::LineMax() const {
  // As WriteChartLine puts it together.
  return 5 + date_max_ + 1 + clock_max_ + 4 + where_max_ + 2 +
         std::min(chart::kPersonNameMax, kCopyPrefixMax + name_max_) + 3 + place_max_ + 2;
}

// Reads the pieces in the order in which Add stores them. The views point into places_, so a later
// Add can leave them dangling.
void BirthTable::TakePlace(std::size_t i, LinePieces& line) const {
  const char* at = places_.data() + place_at_[i];
  for (std::string_view* piece : {&line.Where, &line.Name, &line.Place}) {
    // Read as unsigned so that a size above 127 does not come out negative.
    const auto size = static_cast<unsigned char>(*at);
    *piece = {at + 1, size};
    at += 1 + size;
  }
}

// Tabs become spaces here too, unlike in names and places, while double quotes stay as they are.
std::string ChartListHeader(std::string_view comment) {
  std::string line = "@AL780  ; ";
  for (const char c : comment) {
    line += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  line += '\n';
  return line;
}

}  // namespace skyl::shuffle
