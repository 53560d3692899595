/*
 * Turns the texts of the pair, aspect and orb options into a plan, and precomputes which aspects
 * hold at each whole minute of separation. ParseAspectPlan runs the readers in a fixed order,
 * pairs, aspects, the common orb, then single orbs, since a later step overrides or looks up what
 * an earlier one set; PreparePlan comes last and builds the tables from the result. Angles and
 * orbs are integers in units of a billionth of a degree, so comparisons at the edge of an orb are
 * exact. Problems travel as text, and an empty text means success.
 */
#include "aspects/aspect_plan.h"

#include <algorithm>

#include "text/keyword.h"

namespace skyl::aspects {

namespace {

using chart::kPointCount;

// Degrees beyond a half circle hold at every separation: an orb is cut to
// this before the arithmetic, which then stays far inside 64 bits.
constexpr std::int64_t kOrbCap = 360 * kDegreeUnits;

// Takes the ten ASCII digits whatever the locale. std::isdigit would be undefined for a negative
// char.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The comma-separated items of list; an empty list is one empty item.
std::vector<std::string_view> Items(std::string_view list) {
  // Empty items are kept, as in "a,,b" or after a last comma, so that the readers reject them with
  // a message instead of skipping them. The items are views into the caller's text.
  std::vector<std::string_view> items;
  while (true) {
    const std::size_t comma = list.find(',');
    items.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

// The option comes without its dashes, which are added here. The item is quoted as typed, to show
// which part of a list failed.
std::string Invalid(std::string_view item, std::string_view option, std::string_view reason) {
  return "invalid argument '" + std::string(item) + "' for '--" + std::string(option) +
         "': " + std::string(reason);
}

// These reasons are views of literals, so ReadAspect and ReadOrb can return them without owning
// any text.
constexpr std::string_view kNotDegrees =
    "not a number of degrees (digits, and at most 9 decimals after a point)";
constexpr std::string_view kNotAspect =
    "not an aspect (conjunction, sextile, square, trine, opposition, conj, sext, sq, tri, opp, "
    "or degrees from 0 to 180)";
constexpr std::string_view kOutsideRange = "angle outside 0 to 180 degrees";
constexpr std::string_view kNegativeOrb = "negative orb";

// Reads [-]D[.D], at most 9 digits on either side of the point, into
// kDegreeUnits.
bool ParseDegrees(std::string_view text, std::int64_t& units) {
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || whole.size() > 9) return false;
  // A point needs decimals after it, so "45." is refused, as ".5" is by the line before.
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 9)) return false;
  std::int64_t value = 0;
  for (const char c : whole) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  std::int64_t decimals = 0;
  std::int64_t scale = kDegreeUnits;
  for (const char c : fraction) {
    if (!IsDigit(c)) return false;
    // Divided before use, so the first decimal counts tenths; at the ninth, scale has come down to
    // 1, never to 0.
    scale /= 10;
    decimals += (c - '0') * scale;
  }
  units = value * kDegreeUnits + decimals;
  if (negative) units = -units;
  return true;
}

// An aspect's text as --aspects and --orbs take it: a name or abbreviation
// in any case, or a number. Returns "" and sets the aspect's name, angle and
// default orb, or the reason it is not one.
std::string_view ReadAspect(std::string_view text, Aspect& aspect) {
  for (const NamedAspect& named : kNamedAspects) {
    if (text::EqualsNoCase(text, named.Name) || text::EqualsNoCase(text, named.Abbrev)) {
      aspect = {std::string(named.Name), named.Degrees * kDegreeUnits,
                named.DefaultOrb * kDegreeUnits};
      return "";
    }
  }
  // A text that starts as a number can only be meant as one.
  if (text.empty() || !(IsDigit(text[0]) || text[0] == '-' || text[0] == '+' || text[0] == '.')) {
    return kNotAspect;
  }
  std::int64_t angle = 0;
  if (!ParseDegrees(text, angle)) return kNotDegrees;
  if (angle < 0 || angle > 180 * kDegreeUnits) return kOutsideRange;
  // A number keeps its typed text as its name and gets the orb for numbers, even where it equals a
  // named angle: "90" does not take the default orb of the square.
  aspect = {std::string(text), angle, kNumberOrb * kDegreeUnits};
  return "";
}

// Reads an orb: a number of degrees, not negative.
std::string_view ReadOrb(std::string_view text, std::int64_t& orb) {
  // There is no upper limit here; Holds cuts a huge orb when it compares.
  if (!ParseDegrees(text, orb)) return kNotDegrees;
  if (orb < 0) return kNegativeOrb;
  return "";
}

int PointOf(std::string_view name) {
  for (int p = 0; p < kPointCount; ++p) {
    if (text::EqualsNoCase(name, chart::PointName(p))) return p;
  }
  return -1;
}

// "all" counts only as the whole list; as one item among others it fails for want of a dash. Both
// ways leave the pairs with A below B, sorted and without duplicates, which PreparePlan and the
// order of the output rely on.
std::string ReadPairs(std::string_view list, std::vector<PointPair>& pairs, bool& all) {
  pairs.clear();
  all = text::EqualsNoCase(list, "all");
  if (all) {
    for (int a = 0; a < kPointCount; ++a) {
      for (int b = a + 1; b < kPointCount; ++b) {
        pairs.push_back({static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)});
      }
    }
    return "";
  }
  for (const std::string_view item : Items(list)) {
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos || item.find('-', dash + 1) != std::string_view::npos) {
      return Invalid(item, "pairs", "expected POINT-POINT");
    }
    const std::string_view names[2] = {item.substr(0, dash), item.substr(dash + 1)};
    int points[2];
    for (int i = 0; i < 2; ++i) {
      points[i] = PointOf(names[i]);
      if (points[i] < 0) {
        return Invalid(item, "pairs", "unknown point '" + std::string(names[i]) + "'");
      }
    }
    if (points[0] == points[1]) return Invalid(item, "pairs", "a point paired with itself");
    // The lower point goes first before the search for duplicates, so Mars-Sun after Sun-Mars is
    // found to be the same pair.
    const PointPair pair{static_cast<std::uint8_t>(std::min(points[0], points[1])),
                         static_cast<std::uint8_t>(std::max(points[0], points[1]))};
    if (std::find(pairs.begin(), pairs.end(), pair) != pairs.end()) {
      return Invalid(item, "pairs", "the pair " + PairName(pair) + " is given twice");
    }
    pairs.push_back(pair);
  }
  std::sort(pairs.begin(), pairs.end(), [](const PointPair& x, const PointPair& y) {
    return x.A != y.A ? x.A < y.A : x.B < y.B;
  });
  return "";
}

// Unlike pairs, aspects stay in the order asked. That position is the index used in the plan's
// tables.
std::string ReadAspects(std::string_view list, std::vector<Aspect>& aspects) {
  aspects.clear();
  for (const std::string_view item : Items(list)) {
    Aspect aspect;
    const std::string_view problem = ReadAspect(item, aspect);
    if (!problem.empty()) return Invalid(item, "aspects", problem);
    for (const Aspect& earlier : aspects) {
      // Named or as a number, one angle is one aspect.
      if (earlier.Angle == aspect.Angle) {
        return Invalid(item, "aspects",
                       "the aspect of " + DegreesText(aspect.Angle) + " degrees is given twice");
      }
    }
    aspects.push_back(std::move(aspect));
  }
  return "";
}

// Sets the orbs that a --orbs list names; set marks each aspect whose orb a
// list has set already.
std::string ReadOrbs(std::string_view list, std::vector<Aspect>& aspects, std::vector<bool>& set) {
  for (const std::string_view item : Items(list)) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) return Invalid(item, "orbs", "expected NAME=DEGREES");
    // Just the angle of this aspect is used, so "90=5" sets the orb of an aspect asked for as
    // "square".
    Aspect named;
    std::string_view problem = ReadAspect(item.substr(0, equals), named);
    if (!problem.empty()) return Invalid(item, "orbs", problem);
    std::int64_t orb = 0;
    problem = ReadOrb(item.substr(equals + 1), orb);
    if (!problem.empty()) return Invalid(item, "orbs", problem);
    const auto found = std::find_if(aspects.begin(), aspects.end(),
                                    [&](const Aspect& a) { return a.Angle == named.Angle; });
    if (found == aspects.end()) return Invalid(item, "orbs", "an orb for an aspect not asked for");
    const auto index = static_cast<std::size_t>(found - aspects.begin());
    // The marks outlive one list, so a second orb for an aspect is refused across repeated --orbs
    // options too.
    if (set[index]) return Invalid(item, "orbs", "a second orb for " + found->Name);
    set[index] = true;
    found->Orb = orb;
  }
  return "";
}

}  // namespace

// Multiplying by 60 avoids dividing minutes into degrees. For 45.5 with orb 7.25, a separation of
// 2295 minutes (38.25 degrees) is off by exactly 435 x 10^9, which equals the limit and holds;
// 2294 minutes does not.
bool Holds(int separation_minutes, std::int64_t angle, std::int64_t orb) {
  // separation / 60 degrees against angle and orb, all times 60 kDegreeUnits.
  const std::int64_t separation = separation_minutes * kDegreeUnits;
  const std::int64_t off =
      separation > 60 * angle ? separation - 60 * angle : 60 * angle - separation;
  return off <= 60 * std::min(orb, kOrbCap);
}

// Rebuilds what is derived from Pairs and Aspects, so it has to run again after a change to
// either, orbs included.
void PreparePlan(AspectPlan& plan) {
  plan.Points = 0;
  // One bit per point, so the point numbers must stay below 32.
  for (const PointPair& pair : plan.Pairs) plan.Points |= (1u << pair.A) | (1u << pair.B);
  plan.PlanetPairs.clear();
  plan.PlanetPairPoints.clear();
  if ((plan.Points & chart::kAnglePoints) != 0) {
    for (std::size_t i = 0; i < plan.Pairs.size(); ++i) {
      // B is the higher point of the pair, so this one test shows that both are planets. Without
      // an angle point in the plan the two lists stay empty.
      if (plan.Pairs[i].B < chart::PlanetCount) {
        plan.PlanetPairs.push_back(static_cast<std::uint32_t>(i));
        plan.PlanetPairPoints.push_back(plan.Pairs[i]);
      }
    }
  }
  // The number of aspects, one past the last index, stands for no aspect.
  const auto none = static_cast<std::uint32_t>(plan.Aspects.size());
  plan.Hits.assign(kHalfCircleMinutes + 1, none);
  // One entry more than Hits: the further aspects at minute s lie in More from MoreBegin[s] up to
  // MoreBegin[s + 1], and the last minute needs an end as well.
  plan.MoreBegin.assign(kHalfCircleMinutes + 2, 0);
  plan.More.clear();
  for (int s = 0; s <= kHalfCircleMinutes; ++s) {
    std::uint32_t& hit = plan.Hits[static_cast<std::size_t>(s)];
    for (std::uint32_t a = 0; a < none; ++a) {
      if (!Holds(s, plan.Aspects[a].Angle, plan.Aspects[a].Orb)) continue;
      if (hit == none) {
        hit = a;
      } else {
        // With 0 orb 8 and 10 orb 5, both hold at 360 minutes: the entry keeps index 0 with the
        // flag added, and More gets index 1.
        hit |= kMoreHits;
        plan.More.push_back(a);
      }
    }
    plan.MoreBegin[static_cast<std::size_t>(s) + 1] = static_cast<std::uint32_t>(plan.More.size());
  }
}

std::string PairName(const PointPair& pair) {
  return std::string(chart::PointName(pair.A)) + "-" + std::string(chart::PointName(pair.B));
}

// Writes the shortest decimal form, so "045.50" comes back as "45.5".
std::string DegreesText(std::int64_t units) {
  std::string text;
  if (units < 0) {
    text.push_back('-');
    units = -units;
  }
  text += std::to_string(units / kDegreeUnits);
  std::int64_t fraction = units % kDegreeUnits;
  if (fraction != 0) {
    std::string digits = std::to_string(fraction);
    // Restores the zeros that to_string drops: 1 unit has to become .000000001, not .1. The loop
    // below ends because the fraction is not 0.
    digits.insert(0, 9 - digits.size(), '0');
    while (digits.back() == '0') digits.pop_back();
    text += '.';
    text += digits;
  }
  return text;
}

std::string ParseAspectPlan(const AspectArguments& arguments, AspectPlan& plan) {
  // The plan is cleared first and filled step by step, so after a problem it is incomplete and has
  // no tables.
  plan = AspectPlan{};
  std::string problem = ReadPairs(arguments.Pairs.value_or("all"), plan.Pairs, plan.All);
  if (!problem.empty()) return problem;
  if (arguments.Aspects.has_value()) {
    problem = ReadAspects(*arguments.Aspects, plan.Aspects);
    if (!problem.empty()) return problem;
  } else {
    for (const NamedAspect& named : kNamedAspects) {
      plan.Aspects.push_back(
          {std::string(named.Name), named.Degrees * kDegreeUnits, named.DefaultOrb * kDegreeUnits});
    }
  }
  // Has to come before the single orbs: --orb 5 with --orbs sq=3 gives the square 3 and the others
  // 5.
  if (arguments.Orb.has_value()) {
    std::int64_t orb = 0;
    const std::string_view reason = ReadOrb(*arguments.Orb, orb);
    if (!reason.empty()) return Invalid(*arguments.Orb, "orb", reason);
    for (Aspect& aspect : plan.Aspects) aspect.Orb = orb;
  }
  std::vector<bool> set(plan.Aspects.size(), false);
  for (const std::string_view list : arguments.Orbs) {
    problem = ReadOrbs(list, plan.Aspects, set);
    if (!problem.empty()) return problem;
  }
  // Last, because the table of hits is computed from the final orbs.
  PreparePlan(plan);
  return "";
}

}  // namespace skyl::aspects
