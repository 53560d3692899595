// What an aspect count counts: the pairs of points and the aspects, each with
// its exact angle and orb, read from the aspects command's options, and the
// table that decides from a separation in arc minutes which aspects hold.
// Degrees are kept as whole numbers of 1e-9 degree, so that no rounding
// decides whether a separation is within an orb. A plan does not change once
// prepared: any number of threads may read it.
#ifndef SKYL_ASPECTS_ASPECT_PLAN_H_
#define SKYL_ASPECTS_ASPECT_PLAN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/person.h"

namespace skyl::aspects {

// Degrees are counted in units of 1e-9 degree; a number of degrees has at
// most 9 decimals and at most 9 digits before its point.
inline constexpr std::int64_t kDegreeUnits = 1'000'000'000;

// A circle and its half, in arc minutes.
inline constexpr int kCircleMinutes = 360 * 60;
inline constexpr int kHalfCircleMinutes = 180 * 60;

struct NamedAspect {
  std::string_view Name;    // as the output names it
  std::string_view Abbrev;  // also taken by --aspects and --orbs
  int Degrees;
  int DefaultOrb;  // degrees
};

// The named aspects, in the default order.
inline constexpr NamedAspect kNamedAspects[] = {
    {"conjunction", "conj", 0, 8}, {"sextile", "sext", 60, 5},    {"square", "sq", 90, 7},
    {"trine", "tri", 120, 7},      {"opposition", "opp", 180, 8},
};
// The default orb, in degrees, of an aspect given as a number.
inline constexpr int kNumberOrb = 2;

// Two points by planet index, A < B.
struct PointPair {
  std::uint8_t A;
  std::uint8_t B;

  friend bool operator==(const PointPair&, const PointPair&) = default;
};

struct Aspect {
  std::string Name;    // a named aspect's full name, or the number as written
  std::int64_t Angle;  // kDegreeUnits, 0 to 180 degrees
  std::int64_t Orb;    // kDegreeUnits, not negative

  friend bool operator==(const Aspect&, const Aspect&) = default;
};

// A Hits entry: the slot of the first aspect that holds (the aspect's index,
// or the number of aspects when none holds), with kMoreHits set when further
// aspects hold too; those are More[MoreBegin[s]] to More[MoreBegin[s + 1]].
inline constexpr std::uint32_t kMoreHits = 0x8000'0000u;
inline constexpr std::uint32_t kSlotMask = kMoreHits - 1;

struct AspectPlan {
  std::vector<PointPair> Pairs;  // in the points' order
  std::vector<Aspect> Aspects;   // in the order asked

  // Derived by PreparePlan from the above.
  std::uint32_t Points = 0;              // bit p: point p is in a pair
  std::vector<std::uint32_t> Hits;       // by separation, 0 to kHalfCircleMinutes
  std::vector<std::uint32_t> MoreBegin;  // by separation, one more entry than Hits
  std::vector<std::uint32_t> More;       // aspect indices after each first one
};

// Fills the derived members of plan from its pairs and aspects (which must
// number fewer than kSlotMask). ParseAspectPlan calls it; a plan made by hand
// needs it before use.
void PreparePlan(AspectPlan& plan);

// A position's longitude in arc minutes, 0 to kCircleMinutes - 1: 1800 (sign
// code - 1) + 60 degree + minute as stored, reduced modulo the circle, so
// that a damaged datafile's degree or minute beyond 29 or 59 (or below 0)
// counts on into the next sign (or back). entry must hold a position.
inline int Longitude(const chart::PlanetEntry& entry) {
  const std::int64_t minutes = 1800 * static_cast<std::int64_t>(entry.SignCode - 1) +
                               60 * static_cast<std::int64_t>(entry.Degree) + entry.Minute;
  if (minutes >= 0 && minutes < kCircleMinutes) return static_cast<int>(minutes);
  const std::int64_t reduced = minutes % kCircleMinutes;
  return static_cast<int>(reduced < 0 ? reduced + kCircleMinutes : reduced);
}

// The shorter arc between two longitudes, 0 to kHalfCircleMinutes.
inline int Separation(int a, int b) {
  const int d = a > b ? a - b : b - a;
  return d > kHalfCircleMinutes ? kCircleMinutes - d : d;
}

// Whether an aspect of angle and orb (kDegreeUnits) holds at a separation in
// arc minutes: |separation - angle| <= orb, in exact integer arithmetic.
bool Holds(int separation_minutes, std::int64_t angle, std::int64_t orb);

// "Sun-Moon": a pair named in its points' order.
std::string PairName(const PointPair& pair);

// Degrees as the shortest decimal that is exactly their value: "7.5", "8".
std::string DegreesText(std::int64_t units);

// The options of the aspects command that say what to count, as given.
struct AspectArguments {
  std::optional<std::string_view> Pairs = std::nullopt;    // the last --pairs
  std::optional<std::string_view> Aspects = std::nullopt;  // the last --aspects
  std::optional<std::string_view> Orb = std::nullopt;      // the last --orb
  std::vector<std::string_view> Orbs = {};                 // every --orbs, in order
};

// Reads arguments into a prepared plan. Returns "" on success, else the
// usage error's message ("invalid argument 'X' for '--aspects': ...").
std::string ParseAspectPlan(const AspectArguments& arguments, AspectPlan& plan);

// The help of the aspects command up to its --format entry, which comes from
// the registry of formats, and after it.
inline constexpr std::string_view kAspectsHelpHead =
    "Usage: skyl aspects [OPTION]... PATTERN...\n"
    "Count, for each pair of points and each aspect, the people in the datafiles\n"
    "that the PATTERNs name whose two points are that aspect apart, and test the\n"
    "counts against those of a control group.\n"
    "\n"
    "  --pairs LIST       the pairs to count: POINT-POINT, comma-separated, the\n"
    "                     points in any order and case, or 'all' (the default: the\n"
    "                     171 pairs of the 19 points)\n"
    "  --aspects LIST     the aspects to count, comma-separated, in any case:\n"
    "                     conjunction (0 degrees), sextile (60), square (90), trine\n"
    "                     (120), opposition (180), or conj, sext, sq, tri, opp, or a\n"
    "                     number of degrees from 0 to 180 (the default: the five\n"
    "                     named ones)\n"
    "  --orb DEGREES      the orb of every aspect (by default 8 for a conjunction,\n"
    "                     5 sextile, 7 square, 7 trine, 8 opposition, 2 a number)\n"
    "  --orbs NAME=DEGREES,...\n"
    "                     the orbs of the aspects named, over --orb's\n"
    "  --control PATTERN  add the datafiles of PATTERN to the control group (may be\n"
    "                     given more than once); expected counts then come from it\n"
    "  --where EXPR       count only the group's records for which EXPR holds (may\n"
    "                     be given more than once: all must hold)\n"
    "  --control-where EXPR\n"
    "                     count only the control's records for which EXPR holds\n"
    "  --unique           leave out each record that is an exact duplicate (same\n"
    "                     name, same 19 entries) of an earlier record of its group:\n"
    "                     the default\n"
    "  --keep-duplicates  count each record that is an exact duplicate of an earlier\n"
    "                     record of its group as a record of its own\n"
    "  --keep-overlap     keep in the control its records that are also in the\n"
    "                     group (by default they are left out of it); with --control\n"
    "  --confidence LEVEL the level of the intervals, 0 < LEVEL < 1 (default 0.95)\n";
inline constexpr std::string_view kAspectsHelpTail =
    "  -o, --output FILE  write to FILE instead of standard output; FILE is replaced\n"
    "                     only once every byte is written\n"
    "  -h, --help         show this help and exit\n"
    "\n"
    "Degrees may have up to 9 decimals, and are compared exactly. A longitude is\n"
    "taken to the minute, as stored; the separation of two points is the shorter\n"
    "arc between them, 0 to 180 degrees, and an aspect holds when the separation\n"
    "is within its orb of its angle, the edge included. n counts the records with\n"
    "both positions known; a record is counted in two aspects of a pair when it\n"
    "is within both orbs.\n"
    "\n"
    "Without a control group the output gives the counts, the percents and their\n"
    "Wilson intervals alone: how often an aspect occurs follows the planets'\n"
    "motions, so only a control group can test it. With one: expected = n x C_a /\n"
    "C_n, the ratio with its Katz interval, per pair and aspect a z test and\n"
    "Fisher's exact test, Bonferroni's correction over the cells tested and\n"
    "Benjamini-Hochberg's over their exact p values. Marked significant where the\n"
    "exact test's Bonferroni p is below 0.05.\n"
    "\n"
    "A PATTERN is a datafile name, or one with the wildcards * ? [...] in its last\n"
    "component, matching regular files in bytewise order; each pattern must match.\n"
    "Records are read as 'write' reads them; warnings and errors go to standard\n"
    "error. The output tells each group's records, duplicates, and how many records\n"
    "of the control are also in the group (with --keep-overlap, how many of the\n"
    "group are also in the control).\n"
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
    "file, the output cannot be written or memory runs out; 2 on a usage error.\n";

}  // namespace skyl::aspects

#endif  // SKYL_ASPECTS_ASPECT_PLAN_H_
