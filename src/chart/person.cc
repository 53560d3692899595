/*
 * Cuts a name to what a record has room for and stores it NUL-terminated, without splitting a
 * well-formed UTF-8 sequence.
 */
#include "chart/person.h"

#include <cstring>

#include "text/escapes.h"

namespace skyl::chart {

std::size_t NameCutLength(std::string_view name) {
  if (name.size() <= kPersonNameMax) return name.size();
  // Only a sequence that begins in the last three kept bytes can straddle.
  std::size_t lead = kPersonNameMax;
  for (std::size_t back = 1; back <= 3; ++back) {
    const std::size_t at = kPersonNameMax - back;
    if (!text::IsUtf8Continuation(static_cast<unsigned char>(name[at]))) {
      lead = at;
      break;
    }
  }
  if (lead < kPersonNameMax) {
    const std::size_t length = text::Utf8SequenceLength(name, lead);
    // A two-byte sequence at byte 50 would end at 52, past 51, so the cut moves to 50; at 49 it
    // ends at 51 and stays.
    if (length != 0 && lead + length > kPersonNameMax) return lead;
  }
  return kPersonNameMax;
}

bool SetPersonName(PersonRecord& person, std::string_view name) {
  const std::size_t length = NameCutLength(name);
  std::memcpy(person.PersonName, name.data(), length);
  person.PersonName[length] = '\0';
  return length != name.size();
}

}  // namespace skyl::chart
