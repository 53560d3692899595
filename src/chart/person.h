// The person record that both commands handle, and the fixed tables of the 19
// planets and points and the 12 signs. Table order is the planet index, the
// zodiac order of the sign codes, and the tie-break of every lookup.
#ifndef SKYL_CHART_PERSON_H_
#define SKYL_CHART_PERSON_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skyl::chart {

inline constexpr int PlanetCount = 19;
inline constexpr int SignCount = 12;
// Room for a name of 51 bytes and its terminator.
inline constexpr std::size_t kPersonNameSize = 52;
inline constexpr std::size_t kPersonNameMax = kPersonNameSize - 1;

// One planet's position. SignCode 1 to 12 is Aries to Pisces; 0 means that no
// position is known, and then the other fields are 0 too.
struct PlanetEntry {
  std::int32_t SignCode;
  std::int32_t Degree;
  std::int32_t Minute;
  std::int32_t Retrograde;  // 1 when retrograde, else 0

  friend bool operator==(const PlanetEntry&, const PlanetEntry&) = default;
};

// Whether entry holds a position: a sign code of 1 to 12. A damaged datafile
// can hold any other code, which every output treats as no position.
inline constexpr bool HasPosition(const PlanetEntry& entry) {
  return entry.SignCode >= 1 && entry.SignCode <= SignCount;
}

// Whether entry's degree and minute lie within its sign: 0 to 29 and 0 to
// 59. A damaged datafile can hold any two-column number, -9 to 99; such a
// position keeps its sign, but its longitude is none.
inline constexpr bool InSignRange(const PlanetEntry& entry) {
  // Compared unsigned, a negative number is out of range too; the two tests
  // joined without a branch, as the readers' planet lines take them.
  const bool degree = static_cast<std::uint32_t>(entry.Degree) < 30;
  const bool minute = static_cast<std::uint32_t>(entry.Minute) < 60;
  return degree & minute;
}

// A flat value, copied whole into and out of lists.
struct PersonRecord {
  char PersonName[kPersonNameSize];  // always NUL-terminated
  PlanetEntry Planets[PlanetCount];
};
static_assert(sizeof(PersonRecord) == 356, "datafile lists rely on 356-byte records");

// Chart labels by which planet lines are recognised.
inline constexpr std::array<std::string_view, PlanetCount> PlanetAbbrevTable = {
    "Sun :", "Moon:", "Merc:", "Venu:", "Mars:", "Jupi:", "Satu:", "Uran:", "Nept:", "Plut:",
    "Cupi:", "Hade:", "Zeus:", "Kron:", "Apol:", "Adme:", "Vulk:", "Pros:", "Pose:"};

// Names written to datafiles, recognised in them again, and shown in reports.
inline constexpr std::array<std::string_view, PlanetCount> PlanetNameTable = {
    "Sun",     "Moon",    "Mercury",  "Venus",      "Mars",   "Jupiter", "Saturn",
    "Uranus",  "Neptune", "Pluto",    "Cupido",     "Hades",  "Zeus",    "Kronos",
    "Apollon", "Admetos", "Vulkanus", "Proserpina", "Poseido"};

// Sign abbreviations of charts and datafiles; entry SignCode - 1.
inline constexpr std::array<std::string_view, SignCount> SignAbbrevTable = {
    "Ari", "Tau", "Gem", "Can", "Leo", "Vir", "Lib", "Sco", "Sag", "Cap", "Aqu", "Pis"};

// Sign names shown in reports; entry SignCode - 1.
inline constexpr std::array<std::string_view, SignCount> SignNameTable = {
    "Aries", "Taurus",  "Gemini",      "Cancer",    "Leo",      "Virgo",
    "Libra", "Scorpio", "Sagittarius", "Capricorn", "Aquarius", "Pisces"};

// The length at which a name of more than kPersonNameMax bytes is cut: at most
// kPersonNameMax, moved back so that a well-formed UTF-8 sequence that would
// straddle the cut is dropped whole rather than split.
std::size_t NameCutLength(std::string_view name);

// Stores name in person.PersonName, cut as NameCutLength says. Returns true
// when the name had to be cut.
bool SetPersonName(PersonRecord& person, std::string_view name);

}  // namespace skyl::chart

#endif  // SKYL_CHART_PERSON_H_
