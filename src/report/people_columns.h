// The people of a report kept column by column, a chunk of people at a time:
// what the entry lines need (name, and per planet the sign, the retrograde
// mark and the degree), planet by planet, so that one planet's pass reads only
// that planet's bytes; and the exact bytes of every sign group's entry lines,
// so that the whole report can be laid out before any of it is written.
// A chunk is filled by one thread and only read after that; chunks do not
// share anything, so different threads may fill different chunks.
#ifndef SKYL_REPORT_PEOPLE_COLUMNS_H_
#define SKYL_REPORT_PEOPLE_COLUMNS_H_

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "chart/person.h"
#include "report/report_buffers.h"

namespace skyl::report {

// Names are kept so that each can be copied in one fixed-size block of this
// many bytes: the bytes past a name's end belong to the chunk and are ignored.
constexpr std::size_t kNameCopy = 64;
static_assert(kNameCopy >= chart::kPersonNameSize);

// Place of a planet: its sign code (1 to 12), with this bit for a retrograde
// planet; 0 for a sign code that names no sign.
constexpr std::uint8_t kRetrograde = 0x80;
// Degree of a planet whose degree does not fit in a byte; the chunk keeps the
// real one aside (see PeopleChunk::WideDegree).
constexpr std::int8_t kWideDegree = -128;

// The most people in one chunk, so that a group's bytes fit in 32 bits.
constexpr std::size_t kChunkPeopleMax = std::size_t{1} << 16;

class PeopleChunk {
 public:
  // Keeps what the entry lines of people (1 to kChunkPeopleMax) need. Each of
  // their entry lines is line_start bytes, the name and the line end that
  // ends gives. Throws std::bad_alloc, leaving the chunk unusable.
  void Fill(std::span<const chart::PersonRecord> people, const LineEndTable& ends,
            std::size_t line_start);

  std::size_t Count() const { return count_; }
  // Person i's name, readable for kNameCopy bytes.
  const char* Name(std::size_t i) const { return names_.get() + name_at_[i]; }
  std::size_t NameLength(std::size_t i) const { return name_length_[i]; }
  // Person i's place and degree of planet are entry i of these.
  const std::uint8_t* Places(int planet) const {
    return places_ + static_cast<std::size_t>(planet) * count_;
  }
  const std::int8_t* Degrees(int planet) const {
    return degrees_ + static_cast<std::size_t>(planet) * count_;
  }
  // The degree of planet of person i, where Degrees holds kWideDegree and
  // Places a sign.
  std::int32_t WideDegree(std::size_t i, int planet) const {
    const std::uint32_t key = Key(i, planet);
    return std::lower_bound(wide_degrees_.begin(), wide_degrees_.end(),
                            std::make_pair(key, INT32_MIN))
        ->second;
  }
  // Bytes of the entry lines of this chunk's people under planet in the sign
  // of sign code sign_index + 1.
  std::size_t GroupBytes(int planet, int sign_index) const {
    return group_bytes_[planet][sign_index];
  }

 private:
  static std::uint32_t Key(std::size_t person, int planet) {
    return static_cast<std::uint32_t>(person * chart::PlanetCount) +
           static_cast<std::uint32_t>(planet);
  }

  std::size_t count_ = 0;
  // One block: the name offsets, then the name lengths, the places and the
  // degrees, planet after planet.
  std::unique_ptr<std::uint8_t[]> columns_;
  const std::uint32_t* name_at_ = nullptr;
  const std::uint8_t* name_length_ = nullptr;
  const std::uint8_t* places_ = nullptr;
  const std::int8_t* degrees_ = nullptr;
  std::unique_ptr<char[]> names_;  // each name after the other, and kNameCopy spare bytes
  // By Key, in order: the degrees of the planets with a sign that do not fit
  // in a byte.
  std::vector<std::pair<std::uint32_t, std::int32_t>> wide_degrees_;
  std::uint32_t group_bytes_[chart::PlanetCount][chart::SignCount] = {};
};

}  // namespace skyl::report

#endif  // SKYL_REPORT_PEOPLE_COLUMNS_H_
