// Reference models at the level of person records, shared by the tests and
// the fuzz targets: the records a list holds, the planets-in-signs report by
// its plain definition, and the export's CSV (long and wide) and JSON Lines
// written field by field. They use the chart's tables and the list store, never the readers or
// writers they are compared with.
#ifndef SKYL_TESTING_RECORD_MODELS_H_
#define SKYL_TESTING_RECORD_MODELS_H_

#include <cstdio>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "lls/lls.h"
#include "testing/reference_models.h"

namespace skyl::testing {

// The records of list, first to last.
inline std::vector<chart::PersonRecord> Items(lls::List list) {
  std::vector<chart::PersonRecord> items;
  for (int more = lls::GoFirst(list); more == 1; more = lls::GoNext(list)) {
    items.emplace_back();
    lls::CopyCurrent(list, &items.back());
  }
  return items;
}

// The report on people by its plain definition: a walk of all of them for
// every planet and every sign code from 1 to 12, so that nobody appears
// under a planet whose sign code is outside that range.
inline std::string ReferenceReport(std::span<const chart::PersonRecord> people) {
  std::string out =
      "*** A List of People's Planets in Each Sign\n\n"
      "*** Skyledger version 1.00\n"
      "*** (c) Skyledger contributors <skyledger@example.org>\n"
      "*** https://skyledger.example.org/\n";
  if (people.empty()) return out + "\n\nNO DATA =(\n\n-- end of list\n";
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::string planet(chart::PlanetNameTable[p]);
    out += "\n** " + planet + "\n";
    for (int s = 1; s <= chart::SignCount; ++s) {
      bool header = false;
      for (const chart::PersonRecord& person : people) {
        const chart::PlanetEntry& e = person.Planets[p];
        if (e.SignCode != s) continue;
        if (!header) {
          header = true;
          out += "\n  " + planet + " in " + std::string(chart::SignNameTable[s - 1]) + "\n";
        }
        std::string note;
        if (e.Degree <= 5 || e.Degree > 24) note = std::to_string(e.Degree) + " deg";
        if (e.Retrograde != 0) note = note.empty() ? "retrograde" : note + ", retrograde";
        out += "   ";
        out.append(person.PersonName, strnlen(person.PersonName, sizeof person.PersonName));
        if (!note.empty()) out += " [" + note + "]";
        out += "\n";
      }
    }
  }
  return out + "\n-- end of list\n";
}

// A record as the export numbers it, with the line of its name in the file
// and its details (all zero for none).
struct ExportedRecord {
  chart::PersonRecord Person;
  long long Line;
  chart::ChartDetails Details;
};

// The name of a record, up to its terminator.
inline std::string NameOf(const chart::PersonRecord& person) {
  return std::string(person.PersonName, strnlen(person.PersonName, sizeof person.PersonName));
}

// Which records the export writes: all, or with unique those whose name and
// 19 entries no earlier record has.
inline std::vector<bool> ReferenceWritten(std::span<const ExportedRecord> records, bool unique) {
  std::vector<bool> written;
  std::set<std::string> seen;
  for (const ExportedRecord& record : records) {
    std::string key = NameOf(record.Person);
    key.push_back('\0');
    for (const chart::PlanetEntry& e : record.Person.Planets) {
      key += std::to_string(e.SignCode) + "/" + std::to_string(e.Degree) + "/" +
             std::to_string(e.Minute) + "/" + std::to_string(e.Retrograde) + ";";
    }
    written.push_back(seen.insert(key).second || !unique);
  }
  return written;
}

// (sign - 1) * 30 + degree + minute / 60, with four decimals; none (empty)
// for a degree outside 0 to 29 or a minute outside 0 to 59.
inline std::string ReferenceLongitude(const chart::PlanetEntry& e) {
  if (e.Degree < 0 || e.Degree > 29 || e.Minute < 0 || e.Minute > 59) return "";
  const long long minutes = ((e.SignCode - 1) * 30LL + e.Degree) * 60 + e.Minute;
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(minutes) / 60.0);
  return text;
}

// A CSV field as RFC 4180 has it, quoted only where it must be.
inline std::string ReferenceCsvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(field);
  std::string quoted = "\"";
  for (const char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// A JSON string of bytes: each well-formed UTF-8 sequence kept, each other
// byte U+FFFD; the quote, the backslash and the control characters escaped.
inline std::string ReferenceJsonString(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t at = 0; at < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (c < 0x80) {
      static const char* const kShort[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
      if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
      } else if (c >= 8 && c <= 13 && kShort[c - 8] != nullptr) {
        out += kShort[c - 8];
      } else if (c < 0x20) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
      } else {
        out += static_cast<char>(c);
      }
      ++at;
      continue;
    }
    // The shortest well-formed piece from here is the sequence this byte
    // starts; none within four bytes, and the byte is none.
    std::size_t length = 0;
    for (std::size_t n = 2; n <= 4 && at + n <= bytes.size() && length == 0; ++n) {
      if (IsWellFormedUtf8(bytes.substr(at, n))) length = n;
    }
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out += bytes.substr(at, length);
      at += length;
    }
  }
  return out + "\"";
}

inline bool IsKnownPosition(const chart::PlanetEntry& e) {
  return e.SignCode >= 1 && e.SignCode <= chart::SignCount;
}

// The names of the 22 points: the planets, then the three that details give.
inline std::string ReferencePointName(int p) {
  static const char* const kMore[] = {"Node", "Ascendant", "Midheaven"};
  return p < chart::PlanetCount ? std::string(chart::PlanetNameTable[p]) : kMore[p - 19];
}

// Point p of a record: a planet's entry, or one of its details' three.
inline const chart::PlanetEntry& ReferencePoint(const ExportedRecord& record, int p) {
  return p < chart::PlanetCount ? record.Person.Planets[p]
                                : record.Details.Angles[p - chart::PlanetCount];
}

// A house or a sector as text; unknown (0) as none.
inline std::string ReferenceSmall(int value, const std::string& none) {
  return value == 0 ? none : std::to_string(value);
}

// Arc minutes in degrees with four decimals.
inline std::string ReferenceDegrees(long long minutes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(minutes) / 60.0);
  return text;
}

// The birth fields as text: the date, the clock time and the zone.
inline std::string ReferenceDate(const chart::BirthData& b) {
  char text[48];
  if (b.Year >= 0 && b.Year <= 9999) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", b.Year, b.Month, b.Day);
  } else {
    std::snprintf(text, sizeof text, "%+07d-%02d-%02d", b.Year, b.Month, b.Day);
  }
  return text;
}
inline std::string ReferenceTime(const chart::BirthData& b) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", b.Hour, b.Minute);
  return text;
}
inline std::string ReferenceZone(const chart::BirthData& b) {
  if (b.LocalMeanTime) return "LMT";
  const int size = b.ZoneMinutes < 0 ? -b.ZoneMinutes : b.ZoneMinutes;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", b.ZoneMinutes < 0 ? '-' : '+', size / 60,
                size % 60);
  return text;
}

inline std::string ReferenceText(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

// The export as CSV of records read from file: one row per person and known
// point, or one with empty point columns, under the header.
inline std::string ReferenceCsv(std::span<const ExportedRecord> records, std::string_view file,
                                bool unique) {
  std::string out =
      "record,name,file,line,planet,sign,degree,minute,retrograde,longitude,house,sector\n";
  const std::vector<bool> written = ReferenceWritten(records, unique);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!written[i]) continue;
    const chart::PersonRecord& person = records[i].Person;
    const chart::ChartDetails& details = records[i].Details;
    const std::string start = std::to_string(i + 1) + "," + ReferenceCsvField(NameOf(person)) +
                              "," + ReferenceCsvField(file) + "," +
                              std::to_string(records[i].Line) + ",";
    bool any = false;
    for (int p = 0; p < chart::kPointCount; ++p) {
      const chart::PlanetEntry& e = ReferencePoint(records[i], p);
      if (!IsKnownPosition(e)) continue;
      any = true;
      out += start + ReferencePointName(p) + "," +
             std::string(chart::SignNameTable[e.SignCode - 1]) + "," + std::to_string(e.Degree) +
             "," + std::to_string(e.Minute) + "," + (e.Retrograde != 0 ? "TRUE" : "FALSE") + "," +
             ReferenceLongitude(e) + "," + ReferenceSmall(details.House[p], "") + "," +
             ReferenceSmall(details.Sector[p], "") + "\n";
    }
    if (!any) out += start + ",,,,,,,\n";
  }
  return out;
}

// The export as wide CSV: one row per person, every column always there.
inline std::string ReferenceWideCsv(std::span<const ExportedRecord> records, std::string_view file,
                                    bool unique) {
  std::string out =
      "record,name,file,line,birth_date,birth_time,daylight,zone,place,place_longitude,"
      "place_latitude,house_system";
  for (int h = 1; h <= 12; ++h) out += ",cusp_" + std::to_string(h);
  for (int p = 0; p < chart::kPointCount; ++p) {
    for (const char* field :
         {"_sign", "_degree", "_minute", "_retrograde", "_longitude", "_house", "_sector"}) {
      out += "," + ReferencePointName(p) + field;
    }
  }
  out += "\n";
  const std::vector<bool> written = ReferenceWritten(records, unique);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!written[i]) continue;
    const chart::ChartDetails& details = records[i].Details;
    const chart::BirthData& b = details.Birth;
    out += std::to_string(i + 1) + "," + ReferenceCsvField(NameOf(records[i].Person)) + "," +
           ReferenceCsvField(file) + "," + std::to_string(records[i].Line) + ",";
    if (b.Known) {
      out += ReferenceDate(b) + "," + ReferenceTime(b) + "," + (b.Daylight ? "TRUE" : "FALSE") +
             "," + ReferenceZone(b) + "," +
             ReferenceCsvField(ReferenceText(b.Place, sizeof b.Place)) + "," +
             ReferenceDegrees(b.LongitudeMinutes) + "," + ReferenceDegrees(b.LatitudeMinutes);
    } else {
      out += ",,,,,,";
    }
    out += "," + ReferenceCsvField(ReferenceText(details.HouseSystem, sizeof details.HouseSystem));
    for (const chart::PlanetEntry& cusp : details.Cusps) {
      out += "," + (IsKnownPosition(cusp) ? ReferenceLongitude(cusp) : std::string());
    }
    for (int p = 0; p < chart::kPointCount; ++p) {
      const chart::PlanetEntry& e = ReferencePoint(records[i], p);
      out += IsKnownPosition(e)
                 ? "," + std::string(chart::SignNameTable[e.SignCode - 1]) + "," +
                       std::to_string(e.Degree) + "," + std::to_string(e.Minute) + "," +
                       (e.Retrograde != 0 ? "TRUE" : "FALSE") + "," + ReferenceLongitude(e)
                 : std::string(",,,,,");
      out +=
          "," + ReferenceSmall(details.House[p], "") + "," + ReferenceSmall(details.Sector[p], "");
    }
    out += "\n";
  }
  return out;
}

// The export as JSON Lines: one object per person, its known points by name,
// its birth data and its houses.
inline std::string ReferenceJsonLines(std::span<const ExportedRecord> records,
                                      std::string_view file, bool unique) {
  std::string out;
  const std::vector<bool> written = ReferenceWritten(records, unique);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!written[i]) continue;
    const chart::PersonRecord& person = records[i].Person;
    const chart::ChartDetails& details = records[i].Details;
    out += "{\"record\":" + std::to_string(i + 1) +
           ",\"name\":" + ReferenceJsonString(NameOf(person)) +
           ",\"file\":" + ReferenceJsonString(file) +
           ",\"line\":" + std::to_string(records[i].Line) + ",\"planets\":{";
    const char* comma = "";
    for (int p = 0; p < chart::kPointCount; ++p) {
      const chart::PlanetEntry& e = ReferencePoint(records[i], p);
      if (!IsKnownPosition(e)) continue;
      out += comma;
      comma = ",";
      out += "\"" + ReferencePointName(p) + "\":{\"sign\":\"" +
             std::string(chart::SignNameTable[e.SignCode - 1]) +
             "\",\"degree\":" + std::to_string(e.Degree) +
             ",\"minute\":" + std::to_string(e.Minute) +
             ",\"retrograde\":" + (e.Retrograde != 0 ? "true" : "false") + ",\"longitude\":" +
             (ReferenceLongitude(e).empty() ? std::string("null") : ReferenceLongitude(e)) +
             ",\"house\":" + ReferenceSmall(details.House[p], "null") +
             ",\"sector\":" + ReferenceSmall(details.Sector[p], "null") + "}";
    }
    out += "},\"birth\":";
    const chart::BirthData& b = details.Birth;
    if (b.Known) {
      out += "{\"date\":\"" + ReferenceDate(b) + "\",\"time\":\"" + ReferenceTime(b) +
             "\",\"daylight\":" + (b.Daylight ? "true" : "false") + ",\"zone\":\"" +
             ReferenceZone(b) +
             "\",\"place\":" + ReferenceJsonString(ReferenceText(b.Place, sizeof b.Place)) +
             ",\"longitude\":" + ReferenceDegrees(b.LongitudeMinutes) +
             ",\"latitude\":" + ReferenceDegrees(b.LatitudeMinutes) + "}";
    } else {
      out += "null";
    }
    out += ",\"houses\":";
    const std::string system = ReferenceText(details.HouseSystem, sizeof details.HouseSystem);
    std::string cusps;
    bool any = !system.empty();
    for (const chart::PlanetEntry& cusp : details.Cusps) {
      any = any || IsKnownPosition(cusp);
      cusps +=
          (cusps.empty() ? "" : ",") + (IsKnownPosition(cusp) && !ReferenceLongitude(cusp).empty()
                                            ? ReferenceLongitude(cusp)
                                            : std::string("null"));
    }
    out += any ? "{\"system\":" +
                     (system.empty() ? std::string("null") : ReferenceJsonString(system)) +
                     ",\"cusps\":[" + cusps + "]}"
               : std::string("null");
    out += "}\n";
  }
  return out;
}

}  // namespace skyl::testing

#endif  // SKYL_TESTING_RECORD_MODELS_H_
