/*
 * Reads chart listings piece by piece and fills a Listing with the person, the details and
 * warnings. ListingReader hands out one listing per call from a file or text, while
 * ReadListingChunk takes a whole body in memory; both drive a ListingBuilder in the order Begin,
 * Take for each further piece, Finish. Planet positions are taken from single pieces, but the
 * details come from whole physical lines, which the builder joins first and then tells apart by
 * their count since the name line. A field that is there but unreadable adds a warning and reading
 * goes on. Line numbers count pieces, not physical lines.
 */
#include "chart/listing_reader.h"

#include <array>
#include <cstring>

#include "text/columns.h"

namespace skyl::chart {

namespace {

// A physical line longer than this is no line of a listing: what comes after
// is not kept, and the line is judged by what is.
constexpr std::size_t kWholeLineMost = 4096;

// A piece this long is cut from a longer line; the next piece goes on with it.
constexpr std::size_t kFullPiece = kChartLineLimit - 1;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number of digits only, at most 9 of them.
bool Digits(std::string_view text, long long& value) {
  // Nine digits keep the value below 10^9, so the products the callers form from it cannot
  // overflow. On a false return value may already hold the digits before the bad character.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Two columns that Astrolog fills with a number: two digits, or a blank and
// a digit.
bool TwoColumns(std::string_view line, std::size_t at, long long& value) {
  // The second column must be a digit: " 9" gives 9 and "19" gives 19, but "9 " is refused, as is
  // a line that ends too early.
  if (line.size() < at + 2 || !IsDigit(line[at + 1])) return false;
  if (line[at] == ' ') {
    value = line[at + 1] - '0';
    return true;
  }
  if (!IsDigit(line[at])) return false;
  value = (line[at] - '0') * 10 + (line[at + 1] - '0');
  return true;
}

// The first four characters (all of a shorter text) as one number, for
// comparisons in one step; the callers compare texts of one length.
constexpr std::uint32_t Key(std::string_view text) {
  // The bytes are packed as they are, without folding case, so unlike the planet lines' lookup
  // these comparisons tell "LIB" from "Lib".
  std::uint32_t key = 0;
  for (char c : text.substr(0, 4)) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

template <std::size_t kCount>
constexpr std::array<std::uint32_t, kCount> Keys(
    const std::array<std::string_view, kCount>& table) {
  std::array<std::uint32_t, kCount> keys{};
  for (std::size_t i = 0; i < kCount; ++i) keys[i] = Key(table[i]);
  return keys;
}

constexpr auto kSignKeys = Keys(SignAbbrevTable);
// The fifth character, the colon, is not part of the key and has to be checked beside it.
constexpr auto kLabelKeys = Keys(PlanetAbbrevTable);  // their first four characters

int ExactSign(std::string_view text) {
  // The length is checked first, so that equal keys mean equal texts. The result counts from 0; a
  // SignCode is one more, as 0 there means unknown.
  if (text.size() != 3) return -1;
  const std::uint32_t key = Key(text);
  for (int s = 0; s < SignCount; ++s) {
    if (kSignKeys[static_cast<std::size_t>(s)] == key) return s;
  }
  return -1;
}

// A position "DDSssMM" at line[at], with the retrograde mark at at + 8 when
// mark is set; false unless every field is whole and within its sign.
bool Position(std::string_view line, std::size_t at, bool mark, PlanetEntry& entry) {
  // Degrees stand at at, the sign at at + 2 and minutes at at + 5. The entry is written only when
  // all three are good, so a false return leaves it as it was.
  long long degree = 0;
  long long minute = 0;
  if (line.size() < at + 7 || !TwoColumns(line, at, degree) || !TwoColumns(line, at + 5, minute)) {
    return false;
  }
  const int sign = ExactSign(line.substr(at + 2, 3));
  if (sign < 0 || degree > 29 || minute > 59) return false;
  entry = {sign + 1, static_cast<std::int32_t>(degree), static_cast<std::int32_t>(minute),
           mark && text::ColumnChar(line, at + 8) == 'R' ? 1 : 0};
  return true;
}

// The fields of a line between blanks, from either end.
struct Words {
  // What is still unread; Front and Back both shorten it, so words can be taken from either end
  // and the middle left over. Only blanks separate words.
  std::string_view Text;
  bool Front(std::string_view& word) {
    while (!Text.empty() && Text.front() == ' ') Text.remove_prefix(1);
    if (Text.empty()) return false;
    const std::size_t end = Text.find(' ');
    word = Text.substr(0, end);
    Text = end == std::string_view::npos ? std::string_view{} : Text.substr(end);
    return true;
  }
  bool Back(std::string_view& word) {
    while (!Text.empty() && Text.back() == ' ') Text.remove_suffix(1);
    if (Text.empty()) return false;
    // The blank before the word stays in Text; the next call to Back strips it.
    const std::size_t start = Text.rfind(' ');
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    word = Text.substr(from);
    Text = Text.substr(0, from);
    return true;
  }
};

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "126:59E" as arc minutes, positive on the positive side.
bool Arc(std::string_view text, long long most, char positive, char negative,
         std::int32_t& minutes) {
  // "126:59E" gives 126 * 60 + 59 = 7619, and the same with W gives -7619. Minutes need exactly
  // two digits, and the limit holds for the sum: with most at 180, "180:00E" passes and "180:01E"
  // does not. The result is written only on success.
  if (text.size() < 4) return false;
  const char side = text.back();
  if (side != positive && side != negative) return false;
  text.remove_suffix(1);
  const std::size_t colon = text.find(':');
  long long degree = 0;
  long long minute = 0;
  if (colon == std::string_view::npos || text.size() - colon != 3 ||
      !Digits(text.substr(0, colon), degree) || !Digits(text.substr(colon + 1), minute) ||
      minute > 59 || degree * 60 + minute > most * 60) {
    return false;
  }
  const long long arc = degree * 60 + minute;
  minutes = static_cast<std::int32_t>(side == negative ? -arc : arc);
  return true;
}

// "Wed Jul  9, 1986 11:30am (ST Zone 9E) Seoul 126:59E 37:34N".
bool ParseBirthLine(std::string_view line, BirthData& birth, bool& place_cut) {
  // All fields are gathered here and copied to birth at the very end, so a line that fails
  // half-way leaves birth unchanged. Starting from zeros also fills the unused bytes of Place,
  // which the comparison of two records looks at too.
  BirthData got{};
  got.Known = true;
  // The first " (" and the first ") " after it enclose the zone. The place comes later in the
  // line, so brackets in its name do no harm.
  const std::size_t open = line.find(" (");
  const std::size_t close = line.find(") ", open == std::string_view::npos ? 0 : open);
  if (open == std::string_view::npos || close == std::string_view::npos) return false;

  Words date{line.substr(0, open)};
  std::string_view weekday;
  std::string_view month;
  std::string_view day;
  std::string_view year;
  std::string_view time;
  std::string_view extra;
  // Exactly five words have to stand before the bracket; a sixth makes the line fail. The weekday
  // must be there but is not compared with the date.
  if (!date.Front(weekday) || !date.Front(month) || !date.Front(day) || !date.Front(year) ||
      !date.Front(time) || date.Front(extra)) {
    return false;
  }
  int month_number = 0;
  for (int m = 0; m < 12; ++m) {
    if (kMonths[m] == month) month_number = m + 1;
  }
  long long day_number = 0;
  long long year_number = 0;
  // The day carries its comma, as in "9,". Its range is 1 to 31 whatever the month.
  if (month_number == 0 || day.size() < 2 || day.back() != ',' ||
      !Digits(day.substr(0, day.size() - 1), day_number) || day_number < 1 || day_number > 31) {
    return false;
  }
  // Digits takes no sign, so the minus is split off first and put back below: "-44" becomes the
  // year -44.
  const bool bc = year.starts_with('-');
  if (!Digits(bc ? year.substr(1) : year, year_number) || year_number > 999999) return false;
  got.Year = static_cast<std::int32_t>(bc ? -year_number : year_number);
  got.Month = static_cast<std::int8_t>(month_number);
  got.Day = static_cast<std::int8_t>(day_number);

  // The clock: "11:30am", "12:00pm", or a 24-hour "23:30".
  int half = -1;  // 0 am, 1 pm, -1 a 24-hour clock
  if (time.ends_with("am") || time.ends_with("pm")) {
    half = time.ends_with("pm") ? 1 : 0;
    time.remove_suffix(2);
  }
  const std::size_t colon = time.find(':');
  long long hour = 0;
  long long minute = 0;
  // Once am or pm is gone, the colon and two digits must end the word.
  if (colon == std::string_view::npos || time.size() - colon != 3 ||
      !Digits(time.substr(0, colon), hour) || !Digits(time.substr(colon + 1), minute) ||
      minute > 59) {
    return false;
  }
  // On the 12-hour clock 12 counts as 0 before the half day is added: 12:00am gives 0, 12:00pm
  // gives 12 and 11:30pm gives 23 hours.
  if (half >= 0) {
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + 12 * half;
  } else if (hour > 23) {
    return false;
  }
  got.Hour = static_cast<std::int8_t>(hour);
  got.Minute = static_cast<std::int8_t>(minute);

  // "(ST Zone 9E)", "(DT Zone 5W)", "(ST Zone 5:30E)", "(ST Zone LMT)".
  Words zone_words{line.substr(open + 2, close - open - 2)};
  std::string_view kind;
  std::string_view zone_word;
  std::string_view zone;
  // Exactly three words between the brackets, the second being "Zone".
  if (!zone_words.Front(kind) || !zone_words.Front(zone_word) || !zone_words.Front(zone) ||
      zone_words.Front(extra) || zone_word != "Zone") {
    return false;
  }
  if (kind == "DT") {
    got.Daylight = true;
  } else if (kind != "ST") {
    return false;
  }
  if (zone == "LMT") {
    // ZoneMinutes keeps the 0 it started with.
    got.LocalMeanTime = true;
  } else {
    if (zone.size() < 2 || (zone.back() != 'E' && zone.back() != 'W')) return false;
    const bool west = zone.back() == 'W';
    zone.remove_suffix(1);
    long long zone_hours = 0;
    long long zone_minutes = 0;
    const std::size_t zone_colon = zone.find(':');
    // Whole hours may stand alone: "5W" gives -300. With a colon two digits must follow: "5:30E"
    // gives 330.
    if (zone_colon == std::string_view::npos) {
      if (!Digits(zone, zone_hours)) return false;
    } else if (zone.size() - zone_colon != 3 || !Digits(zone.substr(0, zone_colon), zone_hours) ||
               !Digits(zone.substr(zone_colon + 1), zone_minutes) || zone_minutes > 59) {
      return false;
    }
    if (zone_hours > 24) return false;
    const long long size = zone_hours * 60 + zone_minutes;
    got.ZoneMinutes = static_cast<std::int32_t>(west ? -size : size);
  }

  // The place, then the longitude and the latitude.
  Words rest{line.substr(close + 2)};
  std::string_view latitude;
  std::string_view longitude;
  // Taken from the end backwards, as the place may itself hold blanks: the last word is the
  // latitude, the one before it the longitude, and what remains is the place, which may be empty.
  if (!rest.Back(latitude) || !rest.Back(longitude) ||
      !Arc(longitude, 180, 'E', 'W', got.LongitudeMinutes) ||
      !Arc(latitude, 90, 'N', 'S', got.LatitudeMinutes)) {
    return false;
  }
  std::string_view place = rest.Text;
  while (!place.empty() && place.back() == ' ') place.remove_suffix(1);
  place_cut = place.size() > kPlaceMax;
  if (place_cut) {
    // Never inside a UTF-8 character.
    const char* const bytes = place.data();
    // bytes[keep] is the first byte dropped. While it is a continuation byte the cut would split a
    // character, so it moves back: a two-byte character at 95 and 96 leaves 95 bytes. At most
    // kPlaceMax bytes are kept, so the last byte of Place stays NUL.
    std::size_t keep = kPlaceMax;
    while (keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80) --keep;
    place = place.substr(0, keep);
  }
  std::memcpy(got.Place, place.data(), place.size());
  birth = got;
  return true;
}

// "Body  Locat. Ret. ...    Placidus Houses": what stands between the
// column headings, which end in a run of blanks, and "Houses". A name may
// hold single blanks: "Equal (MC)".
bool ParseHouseSystem(std::string_view line, ChartDetails& details) {
  constexpr std::string_view kHouses = " Houses";
  if (!line.starts_with("Body ")) return false;
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (!line.ends_with(kHouses)) return false;
  line.remove_suffix(kHouses.size());
  // The last pair of blanks ends the column headings. A single blank does not match, so "Equal
  // (MC)" stays in one piece.
  const std::size_t gap = line.rfind("  ");
  std::string_view system = gap == std::string_view::npos ? line : line.substr(gap + 2);
  while (!system.empty() && system.front() == ' ') system.remove_prefix(1);
  // A name that would leave no room for the terminator is refused, not cut.
  if (system.empty() || system.size() >= kHouseSystemSize) return false;
  // Clears the whole field, since comparing details compares the bytes after the terminator too.
  std::memset(details.HouseSystem, 0, sizeof details.HouseSystem);
  std::memcpy(details.HouseSystem, system.data(), system.size());
  return true;
}

// The point of a label in columns 0 to 4, exactly: a planet, or the node.
int SectorPoint(std::string_view label) {
  // The keys cover four characters only, so the length and the colon are checked here to make the
  // match exact.
  if (label.size() != 5 || label[4] != ':') return -1;
  const std::uint32_t key = Key(label);
  for (int p = 0; p < PlanetCount; ++p) {
    if (kLabelKeys[static_cast<std::size_t>(p)] == key) return p;
  }
  return label == AngleAbbrevTable[0] ? kNode : -1;
}

int AnglePoint(std::string_view label) {
  // Most lines are the planets': their first letter tells.
  if (label.empty() || (label[0] != 'N' && label[0] != 'A' && label[0] != 'M')) return -1;
  // The result is a point index as in ChartDetails::House: "Nort:" gives kNode. Callers subtract
  // PlanetCount to index Angles.
  for (int a = 0; a < kAngleCount; ++a) {
    if (AngleAbbrevTable[static_cast<std::size_t>(a)] == label) return PlanetCount + a;
  }
  return -1;
}

// Tells a field that is absent, which is no problem, from one that is there but unreadable, which
// earns a warning.
enum class Field { kNone, kTaken, kDamaged };

// "[10th house]" or "[ 1st house]".
Field HouseField(std::string_view line, std::int8_t& house) {
  // Where Astrolog's table puts it, else wherever it is.
  constexpr std::size_t kUsual = 28 + 6;
  // One comparison at the usual column spares most rows a search of the line; the size check keeps
  // compare within it.
  const std::size_t at = line.size() >= kUsual + 6 && line.compare(kUsual, 6, "house]") == 0
                             ? kUsual
                             : line.find("house]");
  if (at == std::string_view::npos) return Field::kNone;
  long long number = 0;
  // Counted back from "house]": the blank at at - 1, the suffix from at - 3, the number from at -
  // 5 and the bracket at at - 6. Testing at < 6 first keeps these from wrapping below 0.
  if (at < 6 || line[at - 6] != '[' || line[at - 1] != ' ' || !TwoColumns(line, at - 5, number) ||
      number < 1 || number > kHouseCount) {
    return Field::kDamaged;
  }
  const std::string_view suffix = line.substr(at - 3, 2);
  if (suffix != "st" && suffix != "nd" && suffix != "rd" && suffix != "th") return Field::kDamaged;
  house = static_cast<std::int8_t>(number);
  return Field::kTaken;
}

// "House cusp  1: 12Sag45".
Field CuspField(std::string_view line, ChartDetails& details) {
  constexpr std::string_view kCusp = "House cusp";
  constexpr std::size_t kUsual = 56;
  const std::size_t at =
      line.size() >= kUsual + kCusp.size() && line.compare(kUsual, kCusp.size(), kCusp) == 0
          ? kUsual
          : line.find(kCusp);
  if (at == std::string_view::npos) return Field::kNone;
  // With "House cusp" at at, a blank follows, then the number in two columns, a colon, a blank and
  // the position, which so begins at number_at + 4.
  const std::size_t number_at = at + kCusp.size() + 1;
  long long number = 0;
  PlanetEntry cusp{};
  if (text::ColumnChar(line, number_at - 1) != ' ' || !TwoColumns(line, number_at, number) ||
      number < 1 || number > kHouseCount || text::ColumnChar(line, number_at + 2) != ':' ||
      text::ColumnChar(line, number_at + 3) != ' ' || !Position(line, number_at + 4, false, cusp)) {
    return Field::kDamaged;
  }
  // The cusp is filed under its own number, not under the planet whose row it shares.
  details.Cusps[number - 1] = cusp;
  return Field::kTaken;
}

}  // namespace

std::string_view ListingProblemText(ListingProblem problem) {
  switch (problem) {
    case ListingProblem::kBirthLine:
      return "birth data not understood";
    case ListingProblem::kHouseSystem:
      return "house system not understood";
    case ListingProblem::kHouse:
      return "house not understood";
    case ListingProblem::kCusp:
      return "house cusp not understood";
    case ListingProblem::kPoint:
      return "position not understood";
    case ListingProblem::kSector:
      return "sector not understood";
    case ListingProblem::kPlaceCut:
      return "place cut";
  }
  // Reached only with a value outside the enumeration.
  return "";
}

// Resets everything in out and in the builder's state, so both can be used again for another
// listing.
void ListingBuilder::Begin(std::string_view piece, long long line, Listing& out) {
  std::memset(&out.Person, 0, sizeof out.Person);
  out.Details = ChartDetails{};
  out.Warnings.clear();
  out.NameLine = line;
  out.BirthLine = 0;
  out.NameCut = TakeChartName(piece, out.Person);
  physical_ = 0;
  in_sectors_ = false;
  last_planet_ = -1;
  whole_.assign(piece.substr(0, kWholeLineMost));
  whole_line_ = line;
  continues_ = piece.size() == kFullPiece;
  if (!continues_) physical_ = 1;
}

void ListingBuilder::Take(std::string_view piece, long long line, Listing& out) {
  // Done for every piece, with or without details, so a planet that begins a later piece of a long
  // line is read too.
  const int planet = ReadPlanetLine(piece, out.Person);
  if (!details_) return;
  // Saved before continues_ is set anew for this piece: one tells whether the piece goes on with a
  // line, the other whether the line goes on after it.
  const bool continued = continues_;
  continues_ = piece.size() == kFullPiece;
  if (!continued) {
    whole_line_ = line;
    // The planet of the line's first piece; TakeWhole gives it the house found in the line.
    last_planet_ = planet;
    // Most lines are whole in one piece, read where they stand.
    if (!continues_) {
      TakeWhole(piece, line, out);
      return;
    }
    whole_.clear();
  }
  // Holds whole_ to kWholeLineMost: 41 full pieces make 4059 characters, the next adds only 37 and
  // later ones nothing. The pieces are still counted as part of the line.
  if (whole_.size() < kWholeLineMost) {
    whole_.append(piece.substr(0, kWholeLineMost - whole_.size()));
  }
  if (!continues_) TakeWhole(whole_, whole_line_, out);
}

void ListingBuilder::Finish(Listing& out) {
  // When the input or the listing ends right after a full piece, no shorter one came to close the
  // line, so what was gathered is read now. With physical_ at 0 it is still the name line and
  // holds no details.
  if (details_ && continues_ && physical_ > 0) TakeWhole(whole_, whole_line_, out);
  continues_ = false;
}

void ListingBuilder::Warn(ListingProblem what, long long line, Listing& out) {
  out.Warnings.push_back({what, line});
}

void ListingBuilder::TakeWhole(std::string_view line, long long number, Listing& out) {
  // The name line's pieces: nothing more to read in them.
  if (physical_ == 0) {
    physical_ = 1;
    return;
  }
  // From here the count tells the lines apart: 2 is the birth line, 3 the column headings with the
  // house system, and the table rows follow. Empty lines count as well.
  ++physical_;
  ChartDetails& details = out.Details;
  if (physical_ == 2) {
    // Kept even if the line turns out unreadable; 0 means that the listing ended before it.
    out.BirthLine = number;
    bool place_cut = false;
    if (!ParseBirthLine(line, details.Birth, place_cut)) {
      Warn(ListingProblem::kBirthLine, number, out);
    } else if (place_cut) {
      Warn(ListingProblem::kPlaceCut, number, out);
    }
    return;
  }
  if (physical_ == 3) {
    if (!ParseHouseSystem(line, details)) Warn(ListingProblem::kHouseSystem, number, out);
    return;
  }
  if (!line.empty() && line[0] == 'B' && line.starts_with("Body  Sector")) {
    // Stays set until the next Begin, so all later rows are read as sectors.
    in_sectors_ = true;
    return;
  }
  if (text::ColumnChar(line, 4) != ':') return;
  if (in_sectors_) {
    // "Sun : Sec  8 - [10th house] ..."; the point that does not rise or set
    // has no line.
    if (line.substr(5, 5) != " Sec ") return;
    const int point = SectorPoint(line.substr(0, 5));
    if (point < 0) return;
    long long sector = 0;
    // "Sun :" fills columns 0 to 4 and " Sec " 5 to 9, which puts the number in columns 10 and 11.
    if (!TwoColumns(line, 10, sector) || sector < 1 || sector > kSectorCount) {
      Warn(ListingProblem::kSector, number, out);
      return;
    }
    details.Sector[point] = static_cast<std::int8_t>(sector);
    return;
  }
  // A planet's position was already read in Take; only the node and the angles are read here, and
  // they take precedence as the row's point.
  int point = last_planet_;
  const int angle = AnglePoint(line.substr(0, 5));
  if (angle >= 0) {
    point = angle;
    if (!Position(line, 6, angle == kNode, details.Angles[angle - PlanetCount])) {
      // An earlier row may have filled this entry; an unreadable one sets it back to unknown.
      details.Angles[angle - PlanetCount] = {};
      Warn(ListingProblem::kPoint, number, out);
    }
  }
  if (point >= 0) {
    std::int8_t house = 0;
    if (HouseField(line, house) == Field::kDamaged) {
      Warn(ListingProblem::kHouse, number, out);
    } else {
      // A row without a house stores 0, so the latest row for a point decides. A damaged field
      // leaves the earlier value.
      details.House[point] = house;
    }
  }
  // Outside the test for a point, as a row may carry a cusp even when its label is not one of
  // ours.
  if (CuspField(line, details) == Field::kDamaged) Warn(ListingProblem::kCusp, number, out);
}

// The chunk can be used again: Listings keeps its elements and their storage, and only the first
// Count of them belong to this body. Line numbers start at 1 within the body; ShiftListingLines
// moves them.
void ReadListingChunk(std::string_view body, bool details, ListingChunk& chunk) {
  chunk.Pieces = 0;
  chunk.HeadEnd = 0;
  chunk.HeadPieces = 0;
  chunk.Count = 0;
  chunk.TailOpen = false;
  chunk.Tail = ListingBuilder(details);
  text::LineCursor cursor;
  text::OpenTextLines(cursor, body);
  std::string_view piece;
  Listing* open = nullptr;
  while (text::ReadLinePiece(cursor, kChartLineLimit, piece)) {
    const long long line = ++chunk.Pieces;
    if (OpensListing(piece)) {
      // The previous listing must be finished before the vector grows, because emplace_back may
      // move the elements and leave open dangling.
      if (open != nullptr) chunk.Tail.Finish(*open);
      if (chunk.Listings.size() == chunk.Count) chunk.Listings.emplace_back();
      open = &chunk.Listings[chunk.Count++];
      chunk.Tail.Begin(piece, line, *open);
    } else if (open != nullptr) {
      chunk.Tail.Take(piece, line, *open);
    } else {
      // Pieces before the first name line are not parsed, only measured: where the cursor stands
      // after them and how many they are.
      chunk.HeadEnd = cursor.Begin;
      chunk.HeadPieces = line;
    }
  }
  // The last listing is left without Finish. Tail keeps its state, so that further pieces can
  // still be added to it.
  chunk.TailOpen = open != nullptr;
}

void ShiftListingLines(Listing& listing, long long lines) {
  listing.NameLine += lines;
  // 0 means no birth line and must stay 0. With 100 pieces before the chunk, a name line at 1
  // moves to 101.
  if (listing.BirthLine != 0) listing.BirthLine += lines;
  for (ListingWarning& warning : listing.Warnings) warning.Line += lines;
}

// Only the address is kept, so lines must outlive the reader. ReadPiece chooses the source by
// whether file_ is set.
ListingReader::ListingReader(text::FileLineReader& lines, bool details)
    : file_(&lines), builder_(details) {}

ListingReader::ListingReader(text::LineCursor& lines, bool details)
    : cursor_(&lines), builder_(details) {}

bool ListingReader::ReadPiece(std::string_view& piece) {
  const bool read = file_ != nullptr ? text::ReadLinePiece(*file_, kChartLineLimit, piece)
                                     : text::ReadLinePiece(*cursor_, kChartLineLimit, piece);
  if (read) ++line_;
  return read;
}

ListingStatus ListingReader::Next(Listing& out) {
  if (ended_) return ListingStatus::kEnd;
  std::string_view piece;
  if (!started_) {
    started_ = true;
    // An empty file has an empty first line.
    if (!ReadPiece(piece)) {
      piece = {};
      line_ = 1;
    }
    if (Error() != 0) return ListingStatus::kReadError;
    if (!OpensListing(piece)) {
      ended_ = true;
      return ListingStatus::kNoName;
    }
    builder_.Begin(piece, line_, out);
  } else {
    // The name line was already read by the previous call, as it ended that listing; nothing has
    // been read since, so line_ is still its number.
    builder_.Begin(next_name_, line_, out);
  }
  while (ReadPiece(piece)) {
    if (OpensListing(piece)) {
      builder_.Finish(out);
      // Copied, because the piece is only a view and the line is needed again in the next call.
      next_name_.assign(piece);
      return ListingStatus::kListing;
    }
    builder_.Take(piece, line_, out);
  }
  ended_ = true;
  // After a failed read out holds an unfinished listing, and later calls return kEnd.
  if (Error() != 0) return ListingStatus::kReadError;
  builder_.Finish(out);
  return ListingStatus::kListing;
}

}  // namespace skyl::chart
