// The word of a list nearest to a mistyped one, for "did you mean" hints:
// the fewest edits a typist makes (a letter inserted, deleted or replaced,
// two neighbours swapped), the letters a to z compared without regard to
// case. Pure functions, safe on any thread.
#ifndef SKYL_TEXT_NEAREST_WORD_H_
#define SKYL_TEXT_NEAREST_WORD_H_

#include <span>
#include <string_view>

namespace skyl::text {

// The edits that turn a into b, or limit + 1 where more are needed (limit
// is 0 to 8; words longer than 40 bytes are never within it).
int EditDistance(std::string_view a, std::string_view b, int limit);

// The edits a word may be away from a candidate to be taken for it: one for
// a word of up to 3 bytes, two for a longer one.
constexpr int MostEdits(std::string_view word) {
  return word.size() <= 3 ? 1 : 2;
}

// The candidate within MostEdits(word) of word with the fewest edits, the
// first in order among as near ones; empty where none is near or word is
// one of the candidates.
std::string_view NearestWord(std::string_view word, std::span<const std::string_view> candidates);
// The same within most edits (0 to 8), whatever word's length.
std::string_view NearestWord(std::string_view word, std::span<const std::string_view> candidates,
                             int most);

}  // namespace skyl::text

#endif  // SKYL_TEXT_NEAREST_WORD_H_
