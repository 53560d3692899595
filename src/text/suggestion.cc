/*
 * Finds the table word nearest to a given one. NearestWord passes over words whose length alone
 * rules them out and runs EditDistanceNoCase, which keeps three rows sized to b, on the rest. An
 * exact match counts as 0 edits and is returned like another hit.
 */
#include "text/suggestion.h"

#include <algorithm>
#include <vector>

#include "text/keyword.h"

namespace skyl::text {

std::size_t EditDistanceNoCase(std::string_view a, std::string_view b) {
  const auto same = [&](std::size_t i, std::size_t j) {
    return UpperAscii(static_cast<unsigned char>(a[i])) ==
           UpperAscii(static_cast<unsigned char>(b[j]));
  };
  // Three rows of the table of distances between the prefixes of a and b.
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> before_last(width), last(width), row(width);
  for (std::size_t j = 0; j < width; ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (std::size_t j = 1; j < width; ++j) {
      row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same(i - 1, j - 1) ? 0 : 1)});
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1)) {
        row[j] = std::min(row[j], before_last[j - 2] + 1);
      }
    }
    // After both swaps before_last holds the old last, and last the new row. row gets the oldest
    // buffer, whose values the next pass overwrites.
    std::swap(before_last, last);
    std::swap(last, row);
  }
  return last[b.size()];
}

int NearestWord(std::string_view word, std::span<const std::string_view> table,
                std::size_t max_edits) {
  int nearest = -1;
  // One above the limit, so a word at exactly max_edits still qualifies; the strict comparison
  // below keeps the first of a tie.
  std::size_t nearest_edits = max_edits + 1;
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Words much longer or shorter are too far without counting.
    const std::size_t gap = word.size() > table[i].size() ? word.size() - table[i].size()
                                                          : table[i].size() - word.size();
    if (gap > max_edits) continue;
    const std::size_t edits = EditDistanceNoCase(word, table[i]);
    if (edits < nearest_edits) {
      nearest = static_cast<int>(i);
      nearest_edits = edits;
    }
  }
  return nearest;
}

}  // namespace skyl::text
