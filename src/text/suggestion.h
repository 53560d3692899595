// Suggestions for a word that names nothing: the nearest of a table's words
// by the number of edits between them, for "did you mean 'count'?". Pure
// functions, safe on any thread.
#ifndef SKYL_TEXT_SUGGESTION_H_
#define SKYL_TEXT_SUGGESTION_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace skyl::text {

// The fewest edits that turn a into b: a byte inserted, removed or replaced,
// or two neighbouring bytes swapped, each one edit (the optimal string
// alignment distance), the letters a to z compared without regard to case.
std::size_t EditDistanceNoCase(std::string_view a, std::string_view b);

// The index of the table's word nearest to word, when it is at most
// max_edits edits away; the first in table order among equally near ones.
// -1 when none is that near.
int NearestWord(std::string_view word, std::span<const std::string_view> table,
                std::size_t max_edits);

}  // namespace skyl::text

#endif  // SKYL_TEXT_SUGGESTION_H_
