#include "export/datafile_rows.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "datafile/detail_lines.h"
#include "export/row_text.h"

namespace skyl::exporting {

namespace {

// The longest number that a field can hold.
constexpr std::size_t kFieldMax = 11;
// A planet line: its start (below), degree, sign, minute, " R\n".
constexpr std::size_t kPlanetLineMax = 16 + kFieldMax + 4 + kFieldMax + 4;

// Each piece of a line is copied in a fixed width, which the compiler makes
// a move or two, and the output advanced by its length; what lies beyond is
// written over next.
struct Piece {
  char Text[16];
  std::size_t Size;
};

// "Sun=" to "Poseido=".
constexpr std::array<Piece, chart::PlanetCount> kLineStarts = [] {
  std::array<Piece, chart::PlanetCount> starts{};
  for (std::size_t p = 0; p < starts.size(); ++p) {
    const std::string_view name = chart::PlanetNameTable[p];
    for (std::size_t i = 0; i < name.size(); ++i) starts[p].Text[i] = name[i];
    starts[p].Text[name.size()] = '=';
    starts[p].Size = name.size() + 1;
  }
  return starts;
}();

// A planet line's end, unmarked and marked retrograde.
constexpr char kLineEnds[2][4] = {" \n\n", " R\n"};

// 0 to 99 right-aligned in two characters, padded with a space.
constexpr std::array<char, 200> kTwoWide = [] {
  std::array<char, 200> digits{};
  for (int value = 0; value < 100; ++value) {
    digits[static_cast<std::size_t>(2 * value)] =
        value < 10 ? ' ' : static_cast<char>('0' + value / 10);
    digits[static_cast<std::size_t>(2 * value + 1)] = static_cast<char>('0' + value % 10);
  }
  return digits;
}();

// A value as the datafile writer's "%2d".
char* WriteTwoWide(char* out, std::int32_t value) {
  if (value >= 0 && value <= 99) {
    std::memcpy(out, &kTwoWide[static_cast<std::size_t>(2 * value)], 2);
    return out + 2;
  }
  // Two characters or more already.
  return std::to_chars(out, out + kFieldMax, value).ptr;
}

}  // namespace

std::size_t DatafileRecordMax() {
  return 6 + chart::kPersonNameSize + 1 + kPlanetLineMax * chart::PlanetCount +
         datafile::kDetailLinesMax + 5;
}

char* WriteDatafileRecord(char* out, const chart::PersonRecord& person,
                          const chart::ChartDetails* details, std::string_view detail_lines) {
  out = Copy(out, "\nName=");
  std::memcpy(out, person.PersonName, sizeof person.PersonName);
  out += strnlen(person.PersonName, sizeof person.PersonName);
  *out++ = '\n';
  for (std::size_t p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& entry = person.Planets[p];
    // Codes outside 1 to 12 name no sign: such an entry has no line.
    if (!chart::HasPosition(entry)) continue;
    std::memcpy(out, kLineStarts[p].Text, sizeof kLineStarts[p].Text);
    out += kLineStarts[p].Size;
    out = WriteTwoWide(out, entry.Degree);
    std::memcpy(out, chart::SignAbbrevTable[static_cast<std::size_t>(entry.SignCode - 1)].data(),
                3);
    out = WriteTwoWide(out + 3, entry.Minute);
    // Without a branch, which would often guess wrong: three bytes written
    // either way, the line feed's byte written over next when not marked.
    const std::size_t marked = entry.Retrograde != 0 ? 1 : 0;
    std::memcpy(out, kLineEnds[marked], 3);
    out += 2 + marked;
  }
  if (!detail_lines.empty()) {
    out = Copy(out, detail_lines);
  } else if (details != nullptr && chart::HasAnyDetail(*details)) {
    thread_local std::string lines;
    lines.clear();
    datafile::AppendDetailLines(*details, lines);
    out = Copy(out, lines);
  }
  return Copy(out, "End\n\n");
}

void DatafileCopier::Step(const datafile::RecordBatch& batch, Result& result) const {
  result.Used = 0;
  result.Records = batch.size();
  result.Kept = 0;
  result.Ends.clear();
  result.Digests.clear();
  for (std::size_t i = 0; i < batch.size(); ++i) {
    if (!batch.Kept(i)) continue;
    const std::string_view detail_lines = batch.DetailLinesOf(i);
    const std::size_t room = DatafileRecordMax() + detail_lines.size();
    // Grown by half at least, so that a batch costs a few allocations at
    // first and none once its result has seen one as large.
    if (result.Text.size() - result.Used < room) {
      result.Text.resize(std::max(result.Text.size() / 2 * 3, result.Used + room));
    }
    char* const start = result.Text.data() + result.Used;
    result.Used += static_cast<std::size_t>(
        WriteDatafileRecord(start, batch.Records[i], batch.DetailsOf(i), detail_lines) - start);
    ++result.Kept;
    if (unique_) {
      result.Ends.push_back(result.Used);
      result.Digests.push_back(datafile::DigestRecord(batch.Records[i]));
    }
  }
}

std::size_t DatafileCopier::Join(datafile::RecordBatch&, Result& result) {
  records_ += static_cast<long long>(result.Records);
  if (!unique_) {
    sink_.Write({result.Text.data(), result.Used});
    kept_ += static_cast<long long>(result.Kept);
    return result.Records;
  }
  // Each run of records that repeat nothing written goes in one write.
  std::size_t run = 0;  // where the run starts
  std::size_t start = 0;
  // The set outgrows the caches: each digest's slot is asked for a few
  // inserts ahead, so that the memory accesses overlap.
  constexpr std::size_t kAhead = 8;
  const std::size_t digests = result.Ends.size();
  for (std::size_t k = 0; k < std::min(kAhead, digests); ++k) written_.Prefetch(result.Digests[k]);
  for (std::size_t k = 0; k < digests; ++k) {
    if (k + kAhead < digests) written_.Prefetch(result.Digests[k + kAhead]);
    if (!written_.Insert(result.Digests[k])) {
      sink_.Write({result.Text.data() + run, start - run});
      run = result.Ends[k];
    } else {
      ++kept_;
    }
    start = result.Ends[k];
  }
  sink_.Write({result.Text.data() + run, start - run});
  return result.Records;
}

}  // namespace skyl::exporting
