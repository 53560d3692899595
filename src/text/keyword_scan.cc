/*
 * Builds the scanner's tables in three steps: a trie of the folded keywords, a breadth-first pass
 * that fills in its missing edges and merges outputs, and a flat copy for the scan loop. Keyword
 * lists outside the limits abort the program.
 */
#include "text/keyword_scan.h"

#include <cstdlib>
#include <deque>

#include "text/keyword.h"

namespace skyl::text {

KeywordScanner BuildKeywordScanner(std::span<const std::string_view> keywords) {
  if (keywords.empty() || keywords.size() > 64) std::abort();
  // The trie of the case-folded keywords; -1 marks a missing edge.
  std::vector<std::vector<int>> edges(1, std::vector<int>(256, -1));
  std::vector<std::uint64_t> output(1, 0);
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    if (keywords[k].empty()) std::abort();
    int state = 0;
    for (const char c : keywords[k]) {
      const int folded = UpperAscii(static_cast<unsigned char>(c));
      if (edges[state][folded] < 0) {
        edges[state][folded] = static_cast<int>(edges.size());
        edges.emplace_back(256, -1);
        output.push_back(0);
      }
      state = edges[state][folded];
    }
    // Keywords that fold to the same text end in one state, so their bits are combined.
    output[state] |= std::uint64_t{1} << k;
  }
  if (edges.size() > 65535) std::abort();

  // Breadth first, each state's missing edges follow its longest proper
  // suffix that is also a trie state, which makes the trie a complete DFA.
  std::vector<int> suffix(edges.size(), 0);
  std::deque<int> queue;
  for (int c = 0; c < 256; ++c) {
    int& to = edges[0][c];
    if (to < 0) {
      to = 0;
    } else {
      queue.push_back(to);
    }
  }
  while (!queue.empty()) {
    const int state = queue.front();
    queue.pop_front();
    // The suffix state is shallower and thus already finished: with aab and ab, the state for aab
    // also gains the bit of ab.
    output[state] |= output[suffix[state]];
    for (int c = 0; c < 256; ++c) {
      int& to = edges[state][c];
      if (to < 0) {
        to = edges[suffix[state]][c];
      } else {
        suffix[to] = edges[suffix[state]][c];
        queue.push_back(to);
      }
    }
  }

  KeywordScanner scanner;
  scanner.Next.resize(edges.size() * 256);
  for (std::size_t state = 0; state < edges.size(); ++state) {
    for (int c = 0; c < 256; ++c) {
      // Folding is built into the table, so a scan looks up raw bytes.
      scanner.Next[state * 256 + c] = static_cast<std::uint16_t>(edges[state][UpperAscii(c)]);
    }
  }
  scanner.Output = std::move(output);
  return scanner;
}

}  // namespace skyl::text
