// Keyword scanning: tells in one pass over a text which of up to 64 keywords
// occur in it, letters a to z compared without regard to case. Gives the same
// answer as ContainsNoCase for each keyword, at the cost of one table step per
// byte, for readers that test many keywords on every line.
#ifndef SKYL_TEXT_KEYWORD_SCAN_H_
#define SKYL_TEXT_KEYWORD_SCAN_H_

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace skyl::text {

// A matching automaton over a fixed list of keywords.
struct KeywordScanner {
  std::vector<std::uint16_t> Next;    // state * 256 + byte -> state
  std::vector<std::uint64_t> Output;  // state -> keywords that end there
};

// Builds the scanner for keywords (1 to 64 non-empty texts); keyword i is bit i.
KeywordScanner BuildKeywordScanner(std::span<const std::string_view> keywords);

// A scan that may go on over further text: the automaton's state and the
// keywords found so far.
struct KeywordScan {
  std::uint32_t State = 0;
  std::uint64_t Found = 0;
};

// Goes on with scan over text, as if text followed what scan has seen.
inline void ContinueScan(const KeywordScanner& scanner, std::string_view text, KeywordScan& scan) {
  const std::uint16_t* next = scanner.Next.data();
  const std::uint64_t* output = scanner.Output.data();
  std::uint32_t state = scan.State;
  std::uint64_t found = scan.Found;
  for (const char c : text) {
    state = next[state * 256 + static_cast<unsigned char>(c)];
    found |= output[state];
  }
  scan = {state, found};
}

// The set of keywords that occur anywhere in text: bit i for keyword i.
inline std::uint64_t ScanKeywords(const KeywordScanner& scanner, std::string_view text) {
  KeywordScan scan;
  ContinueScan(scanner, text, scan);
  return scan.Found;
}

// Like FindKeyword over a table whose entries are the count keywords from bit
// first on: the index of the lowest such bit set in found, or -1.
inline int FirstKeyword(std::uint64_t found, int first, int count) {
  // A shift by 64 is undefined, so a window of all 64 bits is masked apart.
  const std::uint64_t mask = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  const std::uint64_t window = (found >> first) & mask;
  return window == 0 ? -1 : std::countr_zero(window);
}

}  // namespace skyl::text

#endif  // SKYL_TEXT_KEYWORD_SCAN_H_
