/*
 * Packs a run of person records into two buffers: the names end to end in one, and their offsets,
 * lengths, places and degrees in the other. While copying, it adds up per planet and sign the
 * bytes that the entry lines will take, so that positions can be worked out before a line is
 * written. Those sums hold only while line_start and ends match what the formatter writes.
 */
#include "report/people_columns.h"

#include <cstdint>
#include <cstring>

namespace skyl::report {

void PeopleChunk::Fill(std::span<const chart::PersonRecord> people, const LineEndTable& ends,
                       std::size_t line_start) {
  const std::size_t n = people.size();
  count_ = n;
  std::size_t name_bytes = 0;
  for (const chart::PersonRecord& person : people) {
    name_bytes += strnlen(person.PersonName, sizeof person.PersonName);
  }
  // The zeroed tail keeps a copy of kNameCopy bytes from the last name inside the buffer, even
  // when that name is empty.
  names_ = std::make_unique_for_overwrite<char[]>(name_bytes + kNameCopy);
  std::memset(names_.get() + name_bytes, 0, kNameCopy);
  // The four-byte offsets come first because they need the widest alignment; with n = 3 the
  // lengths start at byte 12 and the places at byte 15.
  columns_ = std::make_unique_for_overwrite<std::uint8_t[]>(
      n * (sizeof(std::uint32_t) + 1 + 2 * chart::PlanetCount));
  auto* name_at = reinterpret_cast<std::uint32_t*>(columns_.get());
  std::uint8_t* name_length = columns_.get() + n * sizeof(std::uint32_t);
  std::uint8_t* places = name_length + n;
  auto* degrees = reinterpret_cast<std::int8_t*>(places + n * chart::PlanetCount);
  name_at_ = name_at;
  name_length_ = name_length;
  places_ = places;
  degrees_ = degrees;

  std::size_t name_end = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const chart::PersonRecord& person = people[i];
    const std::size_t length = strnlen(person.PersonName, sizeof person.PersonName);
    std::memcpy(names_.get() + name_end, person.PersonName, length);
    name_at[i] = static_cast<std::uint32_t>(name_end);
    name_length[i] = static_cast<std::uint8_t>(length);
    name_end += length;
    const std::size_t line_bytes = line_start + length;
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const chart::PlanetEntry& entry = person.Planets[p];
      const std::size_t at = static_cast<std::size_t>(p) * n + i;
      const bool has_sign = chart::HasPosition(entry);
      const bool retrograde = entry.Retrograde != 0;
      places[at] =
          has_sign ? static_cast<std::uint8_t>(entry.SignCode | (retrograde ? kRetrograde : 0)) : 0;
      if (entry.Degree > kWideDegree && entry.Degree <= INT8_MAX) {
        degrees[at] = static_cast<std::int8_t>(entry.Degree);
      } else {
        // A degree of -128 comes here too, since its byte is the marker. Person is the outer loop
        // and planet the inner, so keys are appended in rising order, as a binary search needs.
        degrees[at] = kWideDegree;
        if (has_sign) wide_degrees_.emplace_back(Key(i, p), entry.Degree);
      }
      if (has_sign) {
        group_bytes_[p][entry.SignCode - 1] +=
            static_cast<std::uint32_t>(line_bytes + ends.Length(entry.Degree, retrograde));
      }
    }
  }
}

}  // namespace skyl::report
