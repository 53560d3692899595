#include "text/keyword.h"

namespace skyl::text {

const char* ContainsNoCase(std::string_view text, std::string_view needle) {
  const std::size_t n = needle.size();
  if (n == 0 || n > text.size()) return nullptr;
  const int first = UpperAscii(static_cast<unsigned char>(needle[0]));
  // Every start that leaves room for the whole needle is tried, so a partial
  // match never hides a later, overlapping full one.
  for (std::size_t start = 0; start + n <= text.size(); ++start) {
    if (UpperAscii(static_cast<unsigned char>(text[start])) != first) continue;
    std::size_t i = 1;
    while (i < n && UpperAscii(static_cast<unsigned char>(text[start + i])) ==
                        UpperAscii(static_cast<unsigned char>(needle[i]))) {
      ++i;
    }
    if (i == n) return text.data() + start;
  }
  return nullptr;
}

int FindKeyword(std::string_view text, std::span<const std::string_view> table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (ContainsNoCase(text, table[i]) != nullptr) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace skyl::text
