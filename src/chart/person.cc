#include "chart/person.h"

#include <cstring>

namespace skyl::chart {

namespace {

bool IsContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0
// when none does (overlong forms, surrogates and values above U+10FFFF are
// not well-formed).
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsContinuation(byte(at + i))) return 0;
  }
  return length;
}

}  // namespace

std::size_t NameCutLength(std::string_view name) {
  if (name.size() <= kPersonNameMax) return name.size();
  // Only a sequence that begins in the last three kept bytes can straddle.
  std::size_t lead = kPersonNameMax;
  for (std::size_t back = 1; back <= 3; ++back) {
    const std::size_t at = kPersonNameMax - back;
    if (!IsContinuation(static_cast<unsigned char>(name[at]))) {
      lead = at;
      break;
    }
  }
  if (lead < kPersonNameMax) {
    const std::size_t length = SequenceLength(name, lead);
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
