// The people of a report kept column by column: one walk of the list stores
// what the entry lines need (name, and per planet the sign, the retrograde
// mark and the degree), planet by planet, so that one planet's pass reads only
// that planet's bytes. Not thread-safe; one store per report.
#ifndef SKYL_REPORT_PEOPLE_COLUMNS_H_
#define SKYL_REPORT_PEOPLE_COLUMNS_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "chart/person.h"

namespace skyl::report {

// Names are kept so that each can be copied in one fixed-size block of this
// many bytes: the bytes past a name's end belong to the store and are ignored.
constexpr std::size_t kNameCopy = 64;
static_assert(kNameCopy >= chart::kPersonNameSize);

// Holds the names in blocks that never move, each name followed by room for
// a fixed-size copy of kNameCopy bytes.
class NameStore {
 public:
  // Copies length (at most kNameCopy) bytes of name and returns where they are.
  const char* Add(const char* name, std::size_t length) {
    if (blocks_.empty() || used_ + kNameCopy > kBlockSize) NewBlock();
    char* place = blocks_.back().get() + used_;
    std::memcpy(place, name, length);
    used_ += length;
    return place;
  }

 private:
  void NewBlock();

  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
};

// Place of a planet: its sign code (1 to 12), with this bit for a retrograde
// planet; 0 for a sign code that names no sign.
constexpr std::uint8_t kRetrograde = 0x80;
// Degree of a planet whose degree does not fit in a byte; the store keeps the
// real one aside (see PeopleColumns::WideDegree).
constexpr std::int8_t kWideDegree = -128;

// One chunk of the store's columns: the people of one chunk, person i in
// entry i of each column.
struct PeopleChunk {
  static constexpr std::size_t kPeople = 1 << 14;
  const char* Name[kPeople];
  std::uint8_t NameLength[kPeople];
  std::uint8_t Place[chart::PlanetCount][kPeople];
  std::int8_t Degree[chart::PlanetCount][kPeople];
};

class PeopleColumns {
 public:
  // Keeps what the entry lines need of person, as the next one.
  void Add(const chart::PersonRecord& person);

  std::size_t ChunkCount() const { return chunks_.size(); }
  const PeopleChunk& Chunk(std::size_t c) const { return *chunks_[c]; }
  // How many people chunk c holds.
  std::size_t PeopleIn(std::size_t c) const {
    return std::min(PeopleChunk::kPeople, count_ - c * PeopleChunk::kPeople);
  }

  // The degree of planet of person i of chunk c, where the chunk holds
  // kWideDegree and a sign.
  std::int32_t WideDegree(std::size_t c, std::size_t i, int planet) const {
    const std::uint64_t key = Key(c * PeopleChunk::kPeople + i, planet);
    return std::lower_bound(wide_degrees_.begin(), wide_degrees_.end(),
                            std::make_pair(key, INT32_MIN))
        ->second;
  }

 private:
  static std::uint64_t Key(std::size_t person, int planet) {
    return std::uint64_t{person} * chart::PlanetCount + static_cast<std::uint64_t>(planet);
  }

  std::vector<std::unique_ptr<PeopleChunk>> chunks_;
  std::size_t count_ = 0;
  NameStore names_;
  // By Key, in order since people are only added: the degrees of the planets
  // with a sign that do not fit in a byte.
  std::vector<std::pair<std::uint64_t, std::int32_t>> wide_degrees_;
};

}  // namespace skyl::report

#endif  // SKYL_REPORT_PEOPLE_COLUMNS_H_
