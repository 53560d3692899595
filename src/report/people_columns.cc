#include "report/people_columns.h"

#include <cstdint>
#include <cstring>

namespace skyl::report {

void NameStore::NewBlock() {
  blocks_.push_back(std::make_unique<char[]>(kBlockSize));
  used_ = 0;
}

void PeopleColumns::Add(const chart::PersonRecord& person) {
  const std::size_t at = count_ % PeopleChunk::kPeople;
  if (at == 0) chunks_.push_back(std::make_unique_for_overwrite<PeopleChunk>());
  PeopleChunk& chunk = *chunks_.back();
  const std::size_t length = strnlen(person.PersonName, sizeof person.PersonName);
  chunk.Name[at] = names_.Add(person.PersonName, length);
  chunk.NameLength[at] = static_cast<std::uint8_t>(length);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    const bool has_sign = entry.SignCode >= 1 && entry.SignCode <= chart::SignCount;
    chunk.Place[p][at] =
        has_sign
            ? static_cast<std::uint8_t>(entry.SignCode | (entry.Retrograde != 0 ? kRetrograde : 0))
            : 0;
    if (entry.Degree > kWideDegree && entry.Degree <= INT8_MAX) {
      chunk.Degree[p][at] = static_cast<std::int8_t>(entry.Degree);
    } else {
      chunk.Degree[p][at] = kWideDegree;
      if (has_sign) wide_degrees_.emplace_back(Key(count_, p), entry.Degree);
    }
  }
  ++count_;
}

}  // namespace skyl::report
