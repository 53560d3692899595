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
#include "chart/points.h"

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

// Two points by their index of the 22 (chart/points.h), A < B.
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
  // The pairs are all of the 22 points: those of a point of the details that
  // no record knows are left out of the result (KeepKnownPairs).
  bool All = false;

  // Derived by PreparePlan from the above.
  std::uint32_t Points = 0;  // bit p: point p is in a pair
  // With a point of the details among Points: the pairs of two planets, by
  // their index in Pairs and themselves, which a record without details is
  // counted in alone.
  std::vector<std::uint32_t> PlanetPairs;
  std::vector<PointPair> PlanetPairPoints;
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

}  // namespace skyl::aspects

#endif  // SKYL_ASPECTS_ASPECT_PLAN_H_
