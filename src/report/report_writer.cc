#include "report/report_writer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <unistd.h>

#include "chart/person.h"
#include "text/file_output.h"

namespace skyl::report {

namespace {

using chart::PersonRecord;
using chart::PlanetCount;
using chart::SignCount;

constexpr std::string_view kHeader =
    "*** A List of People's Planets in Each Sign\n\n"
    "*** Skyledger version 1.00\n"
    "*** (c) Skyledger contributors <skyledger@example.org>\n"
    "*** https://skyledger.example.org/\n";
constexpr std::string_view kNoData = "\n\nNO DATA =(\n";
constexpr std::string_view kTrailer = "\n-- end of list\n";

// Where report text goes: a file, in large writes, or a string. Short texts
// are gathered in a buffer; long ones go out as they are.
class Sink {
 public:
  Sink(std::string* text, int fd) : text_(text), fd_(fd) {}
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;

  void Put(std::string_view bytes) {
    if (kBufferSize - used_ < bytes.size()) Flush();
    if (bytes.size() > kBufferSize) return Write(bytes);
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }

  // Puts a long run of bytes without copying it through the buffer.
  void PutLarge(std::string_view bytes) {
    Flush();
    Write(bytes);
  }

  void Flush() {
    if (used_ != 0) Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  bool failed() const { return failed_; }

 private:
  void Write(std::string_view bytes) {
    if (text_ != nullptr) {
      text_->append(bytes);
    } else if (!failed_) {
      failed_ = !text::WriteAll(fd_, bytes);
    }
  }

  static constexpr std::size_t kBufferSize = 1 << 16;
  std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::size_t used_ = 0;
  std::string* text_;
  int fd_;
  bool failed_ = false;
};

// What the entry lines need of the people, planet by planet, so that one
// planet's pass reads only that planet's bytes. A degree is kept in a byte;
// one that does not fit is marked kWideDegree and kept aside.
struct PeopleChunk {
  static constexpr std::size_t kPeople = 1 << 14;
  const char* Name[kPeople];
  std::uint8_t NameLength[kPeople];
  std::uint8_t Place[PlanetCount][kPeople];  // sign code 1 to 12 | kRetrograde, or 0
  std::int8_t Degree[PlanetCount][kPeople];
};
constexpr std::uint8_t kRetrograde = 0x80;
constexpr std::int8_t kWideDegree = -128;

// Names are copied into entry lines in whole blocks of this many bytes.
constexpr std::size_t kNameCopy = 64;
static_assert(kNameCopy >= chart::kPersonNameSize);

// Holds the names in blocks that never move, each name followed by room for
// a fixed-size copy of kNameCopy bytes.
class NameStore {
 public:
  const char* Add(const char* name, std::size_t length) {
    if (blocks_.empty() || used_ + kNameCopy > kBlockSize) {
      blocks_.push_back(std::make_unique<char[]>(kBlockSize));
      used_ = 0;
    }
    char* place = blocks_.back().get() + used_;
    std::memcpy(place, name, length);
    used_ += length;
    return place;
  }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
};

// The end of an entry line after the name: the bracketed annotation, if any,
// and the newline.
struct LineEnd {
  char Text[32];
  std::size_t Length;
};

LineEnd MakeLineEnd(std::int32_t degree, bool retrograde) {
  LineEnd end{};
  char* p = end.Text;
  // A degree is shown in the first six and the last five degrees of a sign.
  const bool show_degree = degree <= 5 || degree > 24;
  if (show_degree || retrograde) {
    *p++ = ' ';
    *p++ = '[';
    if (show_degree) {
      p = std::to_chars(p, end.Text + sizeof end.Text, degree).ptr;
      std::memcpy(p, " deg", 4);
      p += 4;
      if (retrograde) {
        std::memcpy(p, ", ", 2);
        p += 2;
      }
    }
    if (retrograde) {
      std::memcpy(p, "retrograde", 10);
      p += 10;
    }
    *p++ = ']';
  }
  *p++ = '\n';
  end.Length = static_cast<std::size_t>(p - end.Text);
  return end;
}

// The line ends of every byte-sized degree, direct and retrograde.
struct LineEndTable {
  LineEnd Ends[2][256];
  LineEndTable() {
    for (int r = 0; r < 2; ++r) {
      for (int d = -128; d < 128; ++d) Ends[r][d + 128] = MakeLineEnd(d, r == 1);
    }
  }
  const LineEnd& operator()(std::int8_t degree, bool retrograde) const {
    return Ends[retrograde ? 1 : 0][degree + 128];
  }
};

// A growing run of text in blocks that never move, appended to with
// fixed-size moves, so it keeps room for a whole entry line past its end.
class GroupText {
 public:
  static constexpr std::size_t kLineRoom = 3 + kNameCopy + sizeof(LineEnd::Text);

  char* Room() {
    const bool has_block = filled_.size() < blocks_.size();
    if (!has_block || kBlockSize - used_ < kLineRoom) {
      if (has_block) {  // the current block is full
        filled_.push_back(used_);
        used_ = 0;
      }
      if (filled_.size() == blocks_.size()) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      }
    }
    return blocks_[filled_.size()].get() + used_;
  }
  void Grow(std::size_t bytes) { used_ += bytes; }
  bool Empty() const { return filled_.empty() && used_ == 0; }

  // Puts the text and empties it, keeping its blocks for reuse.
  void PutAndClear(Sink& sink) {
    for (std::size_t b = 0; b < filled_.size(); ++b) {
      sink.PutLarge(std::string_view(blocks_[b].get(), filled_[b]));
    }
    if (used_ != 0) sink.PutLarge(std::string_view(blocks_[filled_.size()].get(), used_));
    filled_.clear();
    used_ = 0;
  }

 private:
  static constexpr std::size_t kBlockSize = 1 << 18;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> filled_;  // bytes of each full block; the next one is current
  std::size_t used_ = 0;
};

// Copies n bytes, a multiple of 16, in 16-byte moves: a plain copy of this
// size may become a string instruction that costs more than the copy.
template <std::size_t kBytes>
void CopyInBlocks(char* to, const char* from) {
  static_assert(kBytes % 16 == 0);
  for (std::size_t i = 0; i < kBytes; i += 16) {
    char block[16];
    std::memcpy(block, from + i, 16);
    std::memcpy(to + i, block, 16);
  }
}

// Appends one entry line: three spaces, the name, the line end.
void PutEntryLine(GroupText& text, const char* name, std::size_t length, const LineEnd& end) {
  char* line = text.Room();
  std::memcpy(line, "   ", 3);
  CopyInBlocks<kNameCopy>(line + 3, name);
  CopyInBlocks<sizeof end.Text>(line + 3 + length, end.Text);
  text.Grow(3 + length + end.Length);
}

// The planet part of the report. One walk of the list keeps what the entry
// lines need of each person; then one pass over the people per planet writes
// that planet's twelve sign groups side by side, in list order, and the
// groups follow each other in sign order.
void PutPlanets(Sink& sink, lls::List people) {
  std::vector<std::unique_ptr<PeopleChunk>> chunks;
  std::size_t count = 0;
  NameStore names;
  std::vector<std::pair<std::uint64_t, std::int32_t>> wide_degrees;  // by person * 19 + planet
  PersonRecord working;
  for (int more = lls::GoFirst(people); more == 1; more = lls::GoNext(people), ++count) {
    lls::CopyCurrent(people, &working);
    const std::size_t at = count % PeopleChunk::kPeople;
    if (at == 0) chunks.push_back(std::make_unique_for_overwrite<PeopleChunk>());
    PeopleChunk& chunk = *chunks.back();
    const std::size_t length = strnlen(working.PersonName, sizeof working.PersonName);
    chunk.Name[at] = names.Add(working.PersonName, length);
    chunk.NameLength[at] = static_cast<std::uint8_t>(length);
    for (int p = 0; p < PlanetCount; ++p) {
      const chart::PlanetEntry& entry = working.Planets[p];
      const bool listed = entry.SignCode >= 1 && entry.SignCode <= SignCount;
      chunk.Place[p][at] = listed ? static_cast<std::uint8_t>(
                                        entry.SignCode | (entry.Retrograde != 0 ? kRetrograde : 0))
                                  : 0;
      if (entry.Degree > kWideDegree && entry.Degree <= INT8_MAX) {
        chunk.Degree[p][at] = static_cast<std::int8_t>(entry.Degree);
      } else {
        chunk.Degree[p][at] = kWideDegree;
        if (listed) wide_degrees.emplace_back(std::uint64_t{count} * PlanetCount + p, entry.Degree);
      }
    }
  }

  static const LineEndTable line_ends;
  GroupText groups[SignCount];
  for (int p = 0; p < PlanetCount; ++p) {
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      const PeopleChunk& chunk = *chunks[c];
      const std::size_t n = std::min(PeopleChunk::kPeople, count - c * PeopleChunk::kPeople);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t place = chunk.Place[p][i];
        if (place == 0) continue;
        const bool retrograde = (place & kRetrograde) != 0;
        const std::int8_t degree = chunk.Degree[p][i];
        GroupText& group = groups[(place & ~kRetrograde) - 1];
        if (degree != kWideDegree) {
          PutEntryLine(group, chunk.Name[i], chunk.NameLength[i], line_ends(degree, retrograde));
          continue;
        }
        const std::uint64_t key = (c * PeopleChunk::kPeople + i) * PlanetCount + p;
        const auto wide = std::lower_bound(wide_degrees.begin(), wide_degrees.end(),
                                           std::make_pair(key, INT32_MIN));
        PutEntryLine(group, chunk.Name[i], chunk.NameLength[i],
                     MakeLineEnd(wide->second, retrograde));
      }
    }

    const std::string_view planet = chart::PlanetNameTable[p];
    sink.Put("\n** ");
    sink.Put(planet);
    sink.Put("\n");
    for (int s = 0; s < SignCount; ++s) {
      if (groups[s].Empty()) continue;
      sink.Put("\n  ");
      sink.Put(planet);
      sink.Put(" in ");
      sink.Put(chart::SignNameTable[s]);
      sink.Put("\n");
      groups[s].PutAndClear(sink);
    }
  }
}

// Writes the whole report.
void PutReport(Sink& sink, lls::List people) {
  sink.Put(kHeader);
  if (lls::GoFirst(people) == 1) {
    PutPlanets(sink, people);
  } else {
    sink.Put(kNoData);
  }
  sink.Put(kTrailer);
  sink.Flush();
}

}  // namespace

void FormatReport(lls::List people, std::string& out) {
  Sink sink(&out, -1);
  PutReport(sink, people);
}

bool WriteReport(const char* path, lls::List people, std::FILE* console) {
  std::fprintf(console, "Generating text %s...\n", path);
  const int fd = text::OpenForAppending(path);
  if (fd < 0) {
    std::fprintf(console, "unable to open %s for writing\n", path);
    return false;
  }
  if (lls::GoFirst(people) == 0) std::fprintf(console, "nothing to write; no data available\n");
  Sink sink(nullptr, fd);
  PutReport(sink, people);
  const bool closed = ::close(fd) == 0;
  if (sink.failed() || !closed) {
    std::fprintf(console, "unable to write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace skyl::report
