// The pieces of text that the export's row writers share: numbers, names and
// copies into a caller's buffer that has room for them. Internal to the
// export.
#ifndef SKYL_EXPORT_ROW_TEXT_H_
#define SKYL_EXPORT_ROW_TEXT_H_

#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "chart/person.h"

namespace skyl::exporting {

// The longest record and line number.
inline constexpr std::size_t kNumberMax = 20;

inline char* Copy(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

inline char* WriteNumber(char* out, long long value) {
  // Degrees and minutes: mostly one or two digits.
  if (value >= 0 && value < 100) {
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
  }
  return std::to_chars(out, out + kNumberMax, value).ptr;
}

inline std::string_view NameOf(const chart::PersonRecord& person) {
  // PersonName is always terminated; the bound only guards a damaged record.
  const char* name = person.PersonName;
  std::size_t length = 0;
  while (length < chart::kPersonNameMax && name[length] != '\0') ++length;
  return {name, length};
}

}  // namespace skyl::exporting

#endif  // SKYL_EXPORT_ROW_TEXT_H_
