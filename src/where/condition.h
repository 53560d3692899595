// Record conditions: the small language of --where ("Sun in fire and not
// Mars retrograde", "count(all in water) >= 4"), parsed from an in-memory
// text into a flat program that tells whether a record holds. A parsed
// condition is read-only: any number of threads may test records with it.
#ifndef SKYL_WHERE_CONDITION_H_
#define SKYL_WHERE_CONDITION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "chart/sign_groups.h"

namespace skyl::where {

// One node of a condition, its operands after it (prefix order).
struct Node {
  enum Kind : std::uint8_t {
    kIn,          // Planet is known and its sign (house, sector) is in Set
    kRetrograde,  // Planet is known and marked R
    kDirect,      // Planet is known and not marked R
    kKnown,       // Planet has a position
    kCount,       // how many of Points are known and in Set, compared with Number
    kNot,         // the one node after it does not hold
    kAnd,         // every operand up to End holds
    kOr,          // some operand up to End holds
  };
  enum Compare : std::uint8_t { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual };
  // What Set holds: signs, houses or Gauquelin sectors.
  enum Scale : std::uint8_t { kSigns, kHouses, kSectors };
  Kind What;
  std::uint8_t Planet;  // kIn, kRetrograde, kDirect, kKnown: 0 to 21 (chart/points.h)
  Compare Test;         // kCount
  Scale Of;             // kIn, kCount
  // kIn, kCount: bit n - 1 for sign code, house or sector n.
  std::uint64_t Set;
  std::uint32_t Points;  // kCount: bit p for point p
  std::uint32_t Number;  // kCount
  std::uint32_t End;     // one past the last node of this node's operands
};

// A condition: empty holds for every record.
struct Condition {
  std::vector<Node> Program;
};

// Where a text stops being a condition: the 1-based byte column of the first
// token that cannot be taken (the text's length plus 1 when it ends too
// early) and what was expected there.
struct ParseError {
  std::size_t Column = 0;
  std::string Reason;
};

// Nesting deeper than this (parentheses and "not") is refused, so that no
// text can exhaust the stack of the parser or of Holds.
inline constexpr int kMostNesting = 200;

// Parses text into condition. Returns false, with error filled, when text is
// not a condition. Throws std::bad_alloc.
// key_sectors is the set that "POINT in key sectors" names.
bool ParseCondition(std::string_view text, Condition& condition, ParseError& error,
                    chart::SectorSet key_sectors = chart::kGauquelinSectors);

// Makes condition hold only where it held and more holds too.
void AndInto(Condition& condition, const Condition& more);

// Whether person, with its details (null for none), holds condition. A
// point without a house or sector is in none.
bool Holds(const Condition& condition, const chart::PersonRecord& person,
           const chart::ChartDetails* details = nullptr);

}  // namespace skyl::where

#endif  // SKYL_WHERE_CONDITION_H_
