// Writes seeded, reproducible test inputs for the benchmarks: a datafile of N
// people with positions for all 19 planets, the same with the birth data that
// read --full keeps, or with all its detail lines (birth, cusps, the Node,
// Ascendant and Midheaven, every point's house and sector but the two
// angles' sectors), or N Astrolog chart listings.
//
//   skyl_generate datafile <path> <count> [seed]
//   skyl_generate births <path> <count> [seed]
//   skyl_generate datafile-full <path> <count> [seed]
//   skyl_generate charts <directory> <count> [seed]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "datafile/datafile_writer.h"

namespace {

using skyl::chart::PersonRecord;
using skyl::chart::PlanetCount;

// RandomPerson picks from these tables with the literal moduli 16 and 12, which must follow any
// change in the number of names.
const char* const kGiven[] = {"Anna",  "Ben",  "Cleo",  "Dmitri", "Elif", "Farid",
                              "Greta", "Hiro", "Ines",  "Jonas",  "Kofi", "Lena",
                              "Mateo", "Nia",  "Oskar", "Priya"};
const char* const kFamily[] = {"Lind",     "Okafor", "Haddad", "Tanaka", "Berg", "Alvarez",
                               "Nakamura", "Dahl",   "Mensah", "Sharma", "Chen", "Muller"};

// The index at the end of the name keeps people apart even when the same given and family names
// are drawn again, so one run makes no duplicate records.
PersonRecord RandomPerson(std::mt19937& random, long index) {
  PersonRecord person;
  std::memset(&person, 0, sizeof person);
  std::snprintf(person.PersonName, sizeof person.PersonName, "%s %s %ld", kGiven[random() % 16],
                kFamily[random() % 12], index);
  for (int p = 0; p < PlanetCount; ++p) {
    // The sign code is 1-based: WriteChart looks up SignAbbrevTable at SignCode - 1, so a code of
    // 0 would index before the table.
    person.Planets[p] = {static_cast<std::int32_t>(random() % 12 + 1),
                         static_cast<std::int32_t>(random() % 30),
                         static_cast<std::int32_t>(random() % 60), random() % 5 == 0 ? 1 : 0};
  }
  return person;
}

const char* const kPlaces[] = {"Seoul",  "Mexico City",  "Paris",  "Buenos Aires", "Malmö",
                               "Québec", "Anchorage",    "Zürich", "Kathmandu",    "Lisbon",
                               "Tehran", "New York, NY", "Accra",  "Sydney",       "Berlin"};

// A birth between 1900 and 2019 at one of the places, now and then in
// daylight time or local mean time.
skyl::chart::ChartDetails RandomBirth(std::mt19937& random) {
  skyl::chart::ChartDetails details;
  std::memset(&details, 0, sizeof details);
  skyl::chart::BirthData& birth = details.Birth;
  birth.Known = true;
  birth.Year = static_cast<std::int32_t>(1900 + random() % 120);
  birth.Month = static_cast<std::int8_t>(1 + random() % 12);
  birth.Day = static_cast<std::int8_t>(1 + random() % 28);
  birth.Hour = static_cast<std::int8_t>(random() % 24);
  birth.Minute = static_cast<std::int8_t>(random() % 60);
  birth.Daylight = random() % 4 == 0;
  birth.LocalMeanTime = random() % 50 == 0;
  birth.ZoneMinutes =
      birth.LocalMeanTime ? 0 : static_cast<std::int32_t>(random() % 49) * 30 - 12 * 60;
  birth.LongitudeMinutes = static_cast<std::int32_t>(random() % (360 * 60)) - 180 * 60;
  birth.LatitudeMinutes = static_cast<std::int32_t>(random() % (180 * 60)) - 90 * 60;
  const char* const place = kPlaces[random() % 15];
  std::memcpy(birth.Place, place, std::strlen(place));
  return details;
}

// A birth as above, and the Placidus cusps, the three points, each point's
// house and each sector.
skyl::chart::ChartDetails RandomDetails(std::mt19937& random) {
  skyl::chart::ChartDetails details = RandomBirth(random);
  std::snprintf(details.HouseSystem, sizeof details.HouseSystem, "Placidus");
  const auto position = [&random]() -> skyl::chart::PlanetEntry {
    return {static_cast<std::int32_t>(random() % 12 + 1), static_cast<std::int32_t>(random() % 30),
            static_cast<std::int32_t>(random() % 60), 0};
  };
  for (skyl::chart::PlanetEntry& cusp : details.Cusps) cusp = position();
  for (skyl::chart::PlanetEntry& angle : details.Angles) angle = position();
  for (int p = 0; p < skyl::chart::kPointCount; ++p) {
    details.House[p] = static_cast<std::int8_t>(random() % 12 + 1);
    // The Ascendant and the Midheaven have no sector.
    const bool angle = p == skyl::chart::kAscendant || p == skyl::chart::kMidheaven;
    details.Sector[p] = angle ? 0 : static_cast<std::int8_t>(random() % 36 + 1);
  }
  return details;
}

enum class Kind { kPlain, kBirths, kFull };

bool WriteDatafile(const char* path, long count, Kind kind, std::mt19937& random) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return false;
  std::string text;
  for (long i = 0; i < count; ++i) {
    const PersonRecord person = RandomPerson(random, i);
    if (kind != Kind::kPlain) {
      const skyl::chart::ChartDetails details =
          kind == Kind::kBirths ? RandomBirth(random) : RandomDetails(random);
      skyl::datafile::FormatPersonRecord(person, text, &details);
    } else {
      skyl::datafile::FormatPersonRecord(person, text);
    }
    if (text.size() > (1 << 20)) {
      std::fwrite(text.data(), 1, text.size(), out);
      text.clear();
    }
  }
  std::fwrite(text.data(), 1, text.size(), out);
  return std::fclose(out) == 0;
}

// A listing laid out as Astrolog 7.80 writes it, with the lines that are no
// planet (nodes, angles) among the planet lines.
bool WriteChart(const std::string& path, const PersonRecord& person, std::mt19937& random) {
  static const char* const kLabels[] = {
      "Sun :", "Moon:", "Merc:", "Venu:", "Mars:", "Jupi:", "Satu:", "Uran:",
      "Nept:", "Plut:", "Nort:", "Asce:", "Midh:", "Cupi:", "Hade:", "Zeus:",
      "Kron:", "Apol:", "Adme:", "Vulk:", "Pros:", "Pose:"};
  // Runs parallel to kLabels, 22 entries each: the planet index for the label at the same place,
  // or -1 for a line that is no planet. The three -1 entries shift what follows, so label 13,
  // "Cupi:", belongs to planet 10.
  static const int kPlanet[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  -1,
                                -1, -1, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out,
               "Astrolog 7.80 chart for %s\n"
               "Wed Jul  9, 1986 11:30am (ST Zone 9E) Seoul 126:59E 37:34N\n"
               "Body  Locat. Ret. Lati. Rul.      House  Rul. Veloc.    Placidus Houses\n",
               person.PersonName);
  for (int line = 0; line < 22; ++line) {
    const int p = kPlanet[line];
    const skyl::chart::PlanetEntry e =
        p >= 0 ? person.Planets[p]
               : skyl::chart::PlanetEntry{static_cast<std::int32_t>(random() % 12 + 1), 1, 0, 0};
    // The reader takes fields from fixed columns, so the widths matter. Counted from 0, the colon
    // is in column 4, the degree in 6 and 7, a three-letter sign in 8 to 10, the minute in 11 and
    // 12, and the R in 14. A degree of 5 is padded to " 5" to keep the rest in place.
    std::fprintf(
        out, "%s %2d%s%02d %c + 0:00' (-) [%2dth house] [-] +0.953  -  House cusp %2d: %2dLib00\n",
        kLabels[line], e.Degree, std::string(skyl::chart::SignAbbrevTable[e.SignCode - 1]).c_str(),
        e.Minute, e.Retrograde != 0 ? 'R' : ' ', line % 12 + 1, line % 12 + 1, line);
  }
  return std::fclose(out) == 0;
}

// The directory must exist already, since fopen does not create it. The first chart that fails
// ends the run, and the charts written before it stay on disk.
bool WriteCharts(const char* directory, long count, std::mt19937& random) {
  for (long i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/chart-%07ld.txt", i);
    // WriteChart draws three more numbers for the lines that are no planet. With the same seed,
    // the first person therefore matches the one in a datafile, but later people do not.
    if (!WriteChart(directory + std::string(name), RandomPerson(random, i), random)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr,
                 "usage: skyl_generate datafile|births|datafile-full|charts <path> <count> "
                 "[seed]\n");
    return 2;
  }
  const long count = std::strtol(argv[3], nullptr, 10);
  std::mt19937 random(argc == 5 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1);
  bool ok;
  if (std::strcmp(argv[1], "datafile") == 0) {
    ok = WriteDatafile(argv[2], count, Kind::kPlain, random);
  } else if (std::strcmp(argv[1], "births") == 0) {
    ok = WriteDatafile(argv[2], count, Kind::kBirths, random);
  } else if (std::strcmp(argv[1], "datafile-full") == 0) {
    ok = WriteDatafile(argv[2], count, Kind::kFull, random);
  } else if (std::strcmp(argv[1], "charts") == 0) {
    ok = WriteCharts(argv[2], count, random);
  } else {
    std::fprintf(stderr, "unknown kind %s\n", argv[1]);
    return 2;
  }
  if (!ok) std::fprintf(stderr, "cannot write %s\n", argv[2]);
  return ok ? 0 : 1;
}
