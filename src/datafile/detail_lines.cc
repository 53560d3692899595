/*
 * Writes chart details as marked text lines and reads such lines back. On the way out,
 * AppendDetailLines leaves out the lines with nothing known and escapes free text, so that no word
 * an older reader looks for survives in it; FitDetailLines has to run before it, since it measures
 * the finished birth line and shortens the place. On the way in, TakeDetailLine picks a parser by
 * the word after the mark. The parsers fill local values and copy them into the caller's details
 * only once the whole line has passed, so a damaged line changes nothing.
 */
#include "datafile/detail_lines.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "text/escapes.h"

namespace skyl::datafile {

namespace {

using chart::ChartDetails;
using chart::PlanetEntry;

// The writer and TakeDetailLine share these words. They go out unescaped, so none of them may hold
// a keyword, planet name or sign abbreviation.
constexpr std::string_view kBirth = "birth";
constexpr std::string_view kCusps = "cusps";
constexpr std::string_view kPoints = "points";
constexpr std::string_view kHouses = "houses";
constexpr std::string_view kSectors = "sectors";

// Changes ASCII letters only, whatever the locale; the bytes of a UTF-8 character pass through as
// they are.
constexpr char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether word (lower case) stands at text[at], in any case.
bool WordAt(std::string_view text, std::size_t at, std::string_view word) {
  // The subtraction is unsigned, so at must not lie past the end of text.
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// The words that older readers look for: a line holding one of them could be
// taken for a name, end or planet line there.
const std::array<std::string, 2 + chart::PlanetCount + chart::SignCount>& ReaderWords() {
  // Built from the tables at the first call and constant afterwards. The language makes the
  // initialisation of a local static safe when several threads arrive at once. The array's size is
  // the sum of the three tables, so a keyword added to RecordKeywordTable needs the 2 raised as
  // well.
  static const auto words = [] {
    std::array<std::string, 2 + chart::PlanetCount + chart::SignCount> all;
    std::size_t n = 0;
    const auto add = [&](std::string_view word) {
      std::string lower(word);
      for (char& c : lower) c = Lower(c);
      all[n++] = lower;
    };
    for (std::string_view w : RecordKeywordTable) add(w);
    for (std::string_view w : chart::PlanetNameTable) add(w);
    for (std::string_view w : chart::SignAbbrevTable) add(w);
    return all;
  }();
  return words;
}

// Called for each byte that is to be escaped, so anything but a letter is turned away before the
// word list is walked, and the first letter is compared before the whole word. at must be a valid
// index.
bool StartsReaderWord(std::string_view text, std::size_t at) {
  const char c = Lower(text[at]);
  if (c < 'a' || c > 'z') return false;
  for (const std::string& word : ReaderWords()) {
    if (word[0] == c && WordAt(text, at, word)) return true;
  }
  return false;
}

// Always three digits, so that a digit following in the text is not taken for part of the escape.
// For 'e', 101, the digits are 101 >> 6 = 1, 12 & 7 = 4 and 101 & 7 = 5, giving "\145".
void AppendOctal(unsigned char byte, std::string& out) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// The length of AppendEscaped's text for text.
std::size_t EscapedSize(std::string_view text, bool spaces_too) {
  // Runs the real escaping and measures it, so the size cannot drift from what is written.
  std::string out;
  AppendEscaped(text, spaces_too, out);
  return out.size();
}

// Keeps the last two digits of a value that must not be negative: 5 gives "05".
void AppendTwoDigits(int value, std::string& out) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// The longest long long takes 20 characters with its sign, so to_chars has room. It writes no
// terminator; the length comes from the pointer it returns.
void AppendNumber(long long value, std::string& out) {
  char text[24];
  out.append(text,
             static_cast<std::size_t>(std::to_chars(text, text + sizeof text, value).ptr - text));
}

// A position as its longitude, "181:00"; "-" when unknown.
void AppendLongitude(const PlanetEntry& entry, std::string& out) {
  if (!chart::HasPosition(entry)) {
    out += '-';
    return;
  }
  // Sign 7 at degree 1 gives (7 - 1) * 30 + 1 = 181.
  AppendNumber((entry.SignCode - 1) * 30 + entry.Degree, out);
  out += ':';
  AppendTwoDigits(entry.Minute, out);
}

// An angle of arc minutes as "126:59" and its side.
void AppendArc(std::int32_t minutes, char positive, char negative, std::string& out) {
  // The side letter carries the sign, so the digits come from the size alone: -7619 is 126 * 60 +
  // 59 on the negative side, "126:59W" for a longitude. Zero takes the positive letter.
  const std::int32_t size = minutes < 0 ? -minutes : minutes;
  AppendNumber(size / 60, out);
  out += ':';
  AppendTwoDigits(size % 60, out);
  out += minutes < 0 ? negative : positive;
}

// One field for each point, in array order. Zero means unknown and is written as "-", which keeps
// the later values in their places.
void AppendSmallNumbers(std::string_view word, const std::int8_t (&values)[chart::kPointCount],
                        std::string& out) {
  out += kDetailMark;
  out += word;
  for (std::int8_t value : values) {
    out += ' ';
    if (value == 0) {
      out += '-';
    } else {
      AppendNumber(value, out);
    }
  }
  out += '\n';
}

// Whether at least one value is known; a line of nothing but dashes is not written.
bool AnyOf(const std::int8_t (&values)[chart::kPointCount]) {
  for (std::int8_t value : values) {
    if (value != 0) return true;
  }
  return false;
}

// Fields in the order ParseBirth takes them. The place comes last because its spaces stay
// unescaped: it is whatever remains of the line.
void AppendBirthLine(const chart::BirthData& birth, std::string& out) {
  out += kDetailMark;
  out += kBirth;
  out += ' ';
  // The sign is written apart so that the padding counts digits only: -43 becomes "-0043", where
  // "%04lld" on the negative number would give "-043".
  if (birth.Year < 0) out += '-';
  char year[16];
  // Widened before it is negated, so that the lowest year the field can hold does not overflow.
  const long long size = birth.Year < 0 ? -static_cast<long long>(birth.Year) : birth.Year;
  const int length = std::snprintf(year, sizeof year, "%04lld", size);
  out.append(year, static_cast<std::size_t>(length));
  out += '-';
  AppendTwoDigits(birth.Month, out);
  out += '-';
  AppendTwoDigits(birth.Day, out);
  out += ' ';
  AppendTwoDigits(birth.Hour, out);
  out += ':';
  AppendTwoDigits(birth.Minute, out);
  out += birth.Daylight ? " DT " : " ST ";
  // Local mean time stands in place of a zone offset, so ZoneMinutes is not written here.
  if (birth.LocalMeanTime) {
    out += "LMT";
  } else {
    const std::int32_t zone = birth.ZoneMinutes;
    out += zone < 0 ? '-' : '+';
    const std::int32_t size_minutes = zone < 0 ? -zone : zone;
    AppendTwoDigits(size_minutes / 60, out);
    out += ':';
    AppendTwoDigits(size_minutes % 60, out);
  }
  out += ' ';
  AppendArc(birth.LongitudeMinutes, 'E', 'W', out);
  out += ' ';
  AppendArc(birth.LatitudeMinutes, 'N', 'S', out);
  const std::string_view place(birth.Place, strnlen(birth.Place, sizeof birth.Place));
  if (!place.empty()) {
    out += ' ';
    AppendEscaped(place, false, out);
  }
  out += '\n';
}

// The fields of a line after its word, split at single spaces.
struct Fields {
  // What has not been taken yet. After the sixth field of a birth line this is the place, with its
  // own leading blanks.
  std::string_view Rest;
  bool Next(std::string_view& field) {
    if (Rest.empty()) return false;
    const std::size_t space = Rest.find(' ');
    field = Rest.substr(0, space);
    Rest = space == std::string_view::npos ? std::string_view{} : Rest.substr(space + 1);
    // Two spaces in a row give an empty field, which counts as a failure just as a missing one
    // does.
    return !field.empty();
  }
};

// Digits only, at most max_digits of them, as a number.
bool ParseDigits(std::string_view text, std::size_t max_digits, long long& value) {
  // The length limit also keeps the sum below from overflowing; callers allow nine digits at most.
  if (text.empty() || text.size() > max_digits) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "D:MM" with D of at most max_degree.
bool ParseDegrees(std::string_view text, long long max_degree, long long& degree,
                  long long& minute) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  // The colon and exactly two digits must end the text, so "1:5" and "1:005" fail. The degree may
  // have one to three digits.
  return ParseDigits(text.substr(0, colon), 3, degree) && degree <= max_degree &&
         text.size() - colon == 3 && ParseDigits(text.substr(colon + 1), 2, minute) && minute < 60;
}

// Reverses AppendLongitude, with an optional final 'R' where the caller allows one. entry is left
// alone on failure.
bool ParseLongitude(std::string_view text, PlanetEntry& entry, bool retrograde_allowed) {
  if (text == "-") {
    entry = {};
    return true;
  }
  bool retrograde = false;
  if (retrograde_allowed && !text.empty() && text.back() == 'R') {
    retrograde = true;
    text.remove_suffix(1);
  }
  long long degree = 0;
  long long minute = 0;
  if (!ParseDegrees(text, 359, degree, minute)) return false;
  // For 207:39 the sign is 207 / 30 + 1 = 7 and the degree 207 % 30 = 27. The limit of 359 keeps
  // the sign within 1 to 12.
  entry = {static_cast<std::int32_t>(degree / 30 + 1), static_cast<std::int32_t>(degree % 30),
           static_cast<std::int32_t>(minute), retrograde ? 1 : 0};
  return true;
}

// "126:59E": arc minutes, positive on the positive side.
bool ParseArc(std::string_view text, long long max_degree, char positive, char negative,
              std::int32_t& minutes) {
  if (text.empty() || (text.back() != positive && text.back() != negative)) return false;
  const bool negative_side = text.back() == negative;
  long long degree = 0;
  long long minute = 0;
  if (!ParseDegrees(text.substr(0, text.size() - 1), max_degree, degree, minute)) return false;
  const long long arc = degree * 60 + minute;
  // The largest degree passes only with no minutes: for 180, "180:00" is 10800 and passes,
  // "180:01" is 10801 and fails.
  if (arc > max_degree * 60) return false;
  minutes = static_cast<std::int32_t>(negative_side ? -arc : arc);
  return true;
}

// Everything is gathered in got, which starts zeroed, and birth is assigned at the very end. A
// line that breaks off anywhere leaves the earlier birth data as it was.
bool ParseBirth(std::string_view rest, chart::BirthData& birth) {
  chart::BirthData got{};
  got.Known = true;
  Fields fields{rest};
  std::string_view date;
  std::string_view time;
  std::string_view kind;
  std::string_view zone;
  std::string_view longitude;
  std::string_view latitude;
  if (!fields.Next(date) || !fields.Next(time) || !fields.Next(kind) || !fields.Next(zone) ||
      !fields.Next(longitude) || !fields.Next(latitude)) {
    return false;
  }
  // The date: [-]YYYY-MM-DD.
  const bool negative = date.starts_with('-');
  if (negative) date.remove_prefix(1);
  if (date.size() < 10) return false;
  // Month and day are counted from the end, because the year may be longer than four digits:
  // "12345-01-02" has 11 characters, and the first 11 - 6 = 5 are the year. The size check above
  // guarantees at least four.
  const std::string_view year_text = date.substr(0, date.size() - 6);
  long long year = 0;
  long long month = 0;
  long long day = 0;
  if (!ParseDigits(year_text, 9, year) || date[date.size() - 6] != '-' ||
      date[date.size() - 3] != '-' || !ParseDigits(date.substr(date.size() - 5, 2), 2, month) ||
      !ParseDigits(date.substr(date.size() - 2), 2, day) || month < 1 || month > 12 || day < 1 ||
      day > 31 || year > 999999) {
    return false;
  }
  got.Year = static_cast<std::int32_t>(negative ? -year : year);
  got.Month = static_cast<std::int8_t>(month);
  got.Day = static_cast<std::int8_t>(day);
  long long hour = 0;
  long long minute = 0;
  if (time.size() != 5 || time[2] != ':' || !ParseDigits(time.substr(0, 2), 2, hour) ||
      !ParseDigits(time.substr(3), 2, minute) || hour > 23 || minute > 59) {
    return false;
  }
  got.Hour = static_cast<std::int8_t>(hour);
  got.Minute = static_cast<std::int8_t>(minute);
  if (kind == "DT") {
    got.Daylight = true;
  } else if (kind != "ST") {
    return false;
  }
  if (zone == "LMT") {
    got.LocalMeanTime = true;
  } else {
    long long zone_hours = 0;
    long long zone_minutes = 0;
    // Fixed positions in "+09:00": sign at 0, hours at 1, colon at 3, minutes at 4. "-10:30" gives
    // a size of 630 and so -630.
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !ParseDigits(zone.substr(1, 2), 2, zone_hours) ||
        !ParseDigits(zone.substr(4), 2, zone_minutes) || zone_hours > 24 || zone_minutes > 59) {
      return false;
    }
    const long long size = zone_hours * 60 + zone_minutes;
    got.ZoneMinutes = static_cast<std::int32_t>(zone[0] == '-' ? -size : size);
  }
  if (!ParseArc(longitude, 180, 'E', 'W', got.LongitudeMinutes) ||
      !ParseArc(latitude, 90, 'N', 'S', got.LatitudeMinutes)) {
    return false;
  }
  std::string place;
  // The limit applies to the unescaped bytes, since those are what is copied. No place at all is
  // valid and leaves Place all zero.
  if (!AppendUnescaped(fields.Rest, place) || place.size() > chart::kPlaceMax) return false;
  std::memcpy(got.Place, place.data(), place.size());
  birth = got;
  return true;
}

// The system name and every cusp are read into locals first; details is touched only after the
// last check.
bool ParseCusps(std::string_view rest, ChartDetails& details) {
  Fields fields{rest};
  std::string_view system;
  if (!fields.Next(system)) return false;
  std::string name;
  // A bare "-" means that no system is known. A system really called "-" arrives as "\055" and
  // takes the other path.
  if (system != "-") {
    // The name must be shorter than its array, so that a zero byte still follows it.
    if (!AppendUnescaped(system, name) || name.empty() || name.size() >= chart::kHouseSystemSize) {
      return false;
    }
  }
  PlanetEntry cusps[chart::kHouseCount];
  for (PlanetEntry& cusp : cusps) {
    std::string_view field;
    if (!fields.Next(field) || !ParseLongitude(field, cusp, false)) return false;
  }
  // Fields beyond the expected number make the line damaged instead of being ignored.
  if (!fields.Rest.empty()) return false;
  // Clears what a longer name from an earlier line would leave behind the new one.
  std::memset(details.HouseSystem, 0, sizeof details.HouseSystem);
  std::memcpy(details.HouseSystem, name.data(), name.size());
  std::memcpy(details.Cusps, cusps, sizeof cusps);
  return true;
}

bool ParsePoints(std::string_view rest, ChartDetails& details) {
  Fields fields{rest};
  PlanetEntry angles[chart::kAngleCount];
  for (int a = 0; a < chart::kAngleCount; ++a) {
    std::string_view field;
    // Only the node moves backwards.
    if (!fields.Next(field) || !ParseLongitude(field, angles[a], a == 0)) return false;
  }
  if (!fields.Rest.empty()) return false;
  std::memcpy(details.Angles, angles, sizeof angles);
  return true;
}

// Reads one field for each point, from 1 to most. "0" is refused, as unknown has its own form,
// "-". values is written only when all fields have passed.
bool ParseSmallNumbers(std::string_view rest, long long most,
                       std::int8_t (&values)[chart::kPointCount]) {
  Fields fields{rest};
  std::int8_t got[chart::kPointCount];
  for (std::int8_t& value : got) {
    std::string_view field;
    long long number = 0;
    if (!fields.Next(field)) return false;
    if (field == "-") {
      value = 0;
      continue;
    }
    if (!ParseDigits(field, 2, number) || number < 1 || number > most) return false;
    value = static_cast<std::int8_t>(number);
  }
  if (!fields.Rest.empty()) return false;
  std::memcpy(values, got, sizeof got);
  return true;
}

}  // namespace

void AppendEscaped(std::string_view text, bool spaces_too, std::string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Escaping the first letter is enough to break a word. The test runs at every byte of the
    // unescaped text, so words that follow or overlap each other are each broken: "Endend" becomes
    // "\105nd\145nd". The backslash is escaped because it would otherwise begin an escape on
    // reading. Bytes from 0x80 up stay as they are.
    if (byte == '\\' || byte < 0x20 || byte == 0x7F || (spaces_too && byte == ' ') ||
        StartsReaderWord(text, i)) {
      AppendOctal(byte, out);
    } else {
      out += static_cast<char>(byte);
    }
  }
}

bool AppendUnescaped(std::string_view text, std::string& out) {
  std::string got;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      got += text[i];
      continue;
    }
    // The backslash and three digits must all be there.
    if (text.size() - i < 4) return false;
    unsigned value = 0;
    for (std::size_t d = 1; d <= 3; ++d) {
      const char c = text[i + d];
      if (c < '0' || c > '7') return false;
      value = value * 8 + static_cast<unsigned>(c - '0');
    }
    // Three octal digits reach 511, so "\400", which is 256, is not a byte.
    if (value > 0xFF) return false;
    got += static_cast<char>(value);
    // Passes the digits; the loop's own step passes the backslash.
    i += 3;
  }
  out += got;
  return true;
}

bool FitDetailLines(ChartDetails& details) {
  chart::BirthData& birth = details.Birth;
  if (!birth.Known) return false;
  std::string line;
  AppendBirthLine(birth, line);
  // The line feed is in the text but not in the limit.
  if (line.size() - 1 <= kDetailLineMax) return false;
  std::string_view place(birth.Place, strnlen(birth.Place, sizeof birth.Place));
  // What the line takes without the place, the space before the place included.
  const std::size_t fixed = line.size() - 1 - EscapedSize(place, false);
  // Measured anew after each cut, because losing a letter can undo an escape: "Sun" takes six
  // bytes as "\123un", but "Su" takes two.
  while (!place.empty() && fixed + EscapedSize(place, false) > kDetailLineMax) {
    // One character off the end: its continuation bytes, then its lead.
    while (!place.empty() && text::IsUtf8Continuation(static_cast<unsigned char>(place.back()))) {
      place.remove_suffix(1);
    }
    if (!place.empty()) place.remove_suffix(1);
  }
  const std::size_t kept = place.size();
  // Zeros after the kept bytes make the place end there for strnlen.
  std::memset(birth.Place + kept, 0, sizeof birth.Place - kept);
  return true;
}

void AppendDetailLines(const ChartDetails& details, std::string& out) {
  if (details.Birth.Known) AppendBirthLine(details.Birth, out);
  const std::string_view system(details.HouseSystem,
                                strnlen(details.HouseSystem, sizeof details.HouseSystem));
  // The line is written when either the system or a single cusp is known; what is missing becomes
  // "-".
  bool any_cusp = !system.empty();
  for (const PlanetEntry& cusp : details.Cusps) any_cusp = any_cusp || chart::HasPosition(cusp);
  if (any_cusp) {
    out += kDetailMark;
    out += kCusps;
    out += ' ';
    if (system.empty()) {
      out += '-';
    } else if (system == "-") {
      AppendOctal('-', out);
    } else {
      // Spaces are escaped here because the system has to stay one field: "Whole Sign" goes out as
      // "Whole\040Sign".
      AppendEscaped(system, true, out);
    }
    for (const PlanetEntry& cusp : details.Cusps) {
      out += ' ';
      AppendLongitude(cusp, out);
    }
    out += '\n';
  }
  bool any_angle = false;
  for (const PlanetEntry& angle : details.Angles)
    any_angle = any_angle || chart::HasPosition(angle);
  if (any_angle) {
    out += kDetailMark;
    out += kPoints;
    for (const PlanetEntry& angle : details.Angles) {
      out += ' ';
      AppendLongitude(angle, out);
      // The mark is added here and not in AppendLongitude, which also writes cusps, where
      // ParseCusps would refuse it.
      if (chart::HasPosition(angle) && angle.Retrograde != 0) out += 'R';
    }
    out += '\n';
  }
  if (AnyOf(details.House)) AppendSmallNumbers(kHouses, details.House, out);
  if (AnyOf(details.Sector)) AppendSmallNumbers(kSectors, details.Sector, out);
}

// The result points into line and lasts no longer than its text. It is empty for a line without
// the mark and for a mark followed by a space or nothing.
std::string_view DetailLineWord(std::string_view line) {
  if (line.empty() || line[0] != kDetailMark) return {};
  line.remove_prefix(1);
  return line.substr(0, line.find(' '));
}

DetailStatus TakeDetailLine(std::string_view line, ChartDetails& details) {
  const std::string_view word = DetailLineWord(line);
  // The mark, the word and one space come before the rest. For "+birth " that is all seven
  // characters, so rest is empty although spaced is true, and the parser then reports the missing
  // fields.
  const std::string_view rest =
      line.size() > word.size() + 2 ? line.substr(word.size() + 2) : std::string_view{};
  const bool spaced = line.size() > word.size() + 1 && line[word.size() + 1] == ' ';
  const auto taken = [&](bool ok) { return ok ? DetailStatus::kTaken : DetailStatus::kDamaged; };
  // Words are compared with case, so "+Birth" falls through to kUnknown.
  if (word == kBirth) return taken(spaced && ParseBirth(rest, details.Birth));
  if (word == kCusps) return taken(spaced && ParseCusps(rest, details));
  if (word == kPoints) return taken(spaced && ParsePoints(rest, details));
  if (word == kHouses) return taken(spaced && ParseSmallNumbers(rest, 12, details.House));
  if (word == kSectors) return taken(spaced && ParseSmallNumbers(rest, 36, details.Sector));
  return DetailStatus::kUnknown;
}

}  // namespace skyl::datafile
