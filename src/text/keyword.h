// Keyword matching: how every recogniser of the program tells texts apart. A
// keyword counts when it occurs anywhere in a text, the letters a to z compared
// without regard to case; in a table the first entry in table order wins.
#ifndef SKYL_TEXT_KEYWORD_H_
#define SKYL_TEXT_KEYWORD_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace skyl::text {

// Folds a to z to A to Z; every other value, bytes 128 to 255 included, is
// returned unchanged.
constexpr int UpperAscii(int c) {
  return (c >= 'a' && c <= 'z') ? c - 32 : c;
}

// Whether a and b are the same text, the letters a to z compared without
// regard to case.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(static_cast<unsigned char>(a[i])) !=
        UpperAscii(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The start of the leftmost occurrence of needle in text, letters compared
// without regard to case, or nullptr. The needle must not be empty.
const char* ContainsNoCase(std::string_view text, std::string_view needle);

// The index of the first table entry, in table order, that occurs in text, or
// -1 when none does (always -1 for an empty table).
int FindKeyword(std::string_view text, std::span<const std::string_view> table);

}  // namespace skyl::text

#endif  // SKYL_TEXT_KEYWORD_H_
