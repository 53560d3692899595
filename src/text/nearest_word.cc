/*
 * Counts the edits between two short words in fixed rows on the stack and picks the candidate that
 * takes the fewest. The shorter NearestWord only chooses the edit limit and hands over to the
 * longer one, which runs EditDistance on one candidate after another until an exact match ends the
 * search.
 */
#include "text/nearest_word.h"

#include <algorithm>
#include <cstddef>

#include "text/keyword.h"

namespace skyl::text {

namespace {

constexpr std::size_t kLongest = 40;

bool SameLetter(char a, char b) {
  return UpperAscii(static_cast<unsigned char>(a)) == UpperAscii(static_cast<unsigned char>(b));
}

}  // namespace

int EditDistance(std::string_view a, std::string_view b, int limit) {
  const int over = limit + 1;
  if (a.size() > kLongest || b.size() > kLongest) return over;
  // The difference in length is a lower bound on the distance: "abcdef" to "ab" needs at least 4
  // edits.
  const std::size_t apart = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  if (apart > static_cast<std::size_t>(limit)) return over;
  // Rows of the table of the optimal string alignment distance: the edits
  // between a's first i bytes and b's first j, two rows back for a swap.
  int before[kLongest + 1];
  int last[kLongest + 1];
  int row[kLongest + 1];
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int replace = last[j - 1] + (SameLetter(a[i - 1], b[j - 1]) ? 0 : 1);
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, replace});
      if (i > 1 && j > 1 && SameLetter(a[i - 1], b[j - 2]) && SameLetter(a[i - 2], b[j - 1])) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
    // The order matters: last is saved as the row two back before row replaces it. The first pass
    // fills before, which is read only from i = 2 on.
    std::copy(last, last + b.size() + 1, before);
    std::copy(row, row + b.size() + 1, last);
  }
  return std::min(last[b.size()], over);
}

std::string_view NearestWord(std::string_view word, std::span<const std::string_view> candidates) {
  return NearestWord(word, candidates, MostEdits(word));
}

std::string_view NearestWord(std::string_view word, std::span<const std::string_view> candidates,
                             int most) {
  std::string_view nearest;
  // Starts one above the limit, so EditDistance's limit + 1 never wins.
  int fewest = most + 1;
  for (const std::string_view candidate : candidates) {
    const int edits = EditDistance(word, candidate, most);
    if (edits == 0) return {};
    if (edits < fewest) {
      fewest = edits;
      nearest = candidate;
    }
  }
  return nearest;
}

}  // namespace skyl::text
