/*
 * Works out where each entry line of the report belongs, then writes the lines there. MakeLayout
 * sums the chunks' group bytes into section sizes, MakeRoom allocates for the largest section,
 * LayOutPlanet puts the headings in and fills the table of starts, and FormatPiece writes one
 * piece's lines between its row of starts and the next. They must run in that order, with the same
 * chunks throughout, because the byte counts taken first fix the positions used last.
 */
#include "report/report_layout.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "report/report_text.h"

namespace skyl::report {

namespace {

using chart::PlanetCount;
using chart::SignCount;

// Room that an entry line's fixed-size moves may write past its start.
constexpr std::size_t kLineRoom = 128;
// With a 3-byte indent, the name block reaches byte 67 of the line; the second check covers a line
// end placed after the longest name.
static_assert(kEntryIndent.size() + kNameCopy <= kLineRoom);
static_assert(kEntryIndent.size() + chart::kPersonNameSize + sizeof(LineEnd::Text) <= kLineRoom);

}  // namespace

// The piece count is rounded up: 5 chunks in pieces of 2 give (5 + 1) / 2 = 3 pieces, the last
// with one chunk. A group without bytes adds no header to its section, and LayOutPlanet must leave
// the same headers out.
Layout MakeLayout(Chunks chunks, std::size_t piece_chunks) {
  Layout layout;
  layout.PieceChunks = piece_chunks;
  layout.Pieces = (chunks.size() + piece_chunks - 1) / piece_chunks;
  layout.Total = kHeader.size() + kTrailer.size();
  for (int p = 0; p < PlanetCount; ++p) {
    std::size_t section = PlanetHeadingBytes(p);
    for (int s = 0; s < SignCount; ++s) {
      std::size_t bytes = 0;
      for (const auto& chunk : chunks) bytes += chunk->GroupBytes(p, s);
      layout.GroupBytes[p][s] = bytes;
      if (bytes != 0) section += GroupHeaderBytes(p, s) + bytes;
    }
    layout.SectionBytes[p] = section;
    layout.LargestSection = std::max(layout.LargestSection, section);
    layout.Total += section;
  }
  return layout;
}

// Sized for the largest section so that one text can be laid out again for planet after planet
// without allocating. Both arrays start unset; LayOutPlanet fills the starts.
void MakeRoom(const Layout& layout, PlanetText& text) {
  text.Section = std::make_unique_for_overwrite<char[]>(layout.LargestSection);
  text.Starts = std::make_unique_for_overwrite<std::size_t[]>((layout.Pieces + 1) * SignCount);
}

void LayOutPlanet(const Layout& layout, Chunks chunks, int planet, PlanetText& text) {
  text.Planet = planet;
  char* at = PutPlanetHeading(text.Section.get(), planet);
  std::size_t* starts = text.Starts.get();
  for (int s = 0; s < SignCount; ++s) {
    if (layout.GroupBytes[planet][s] != 0) at = PutGroupHeader(at, planet, s);
    std::size_t start = static_cast<std::size_t>(at - text.Section.get());
    // Row j holds the start of piece j, and the extra last row the group's end. If a group starts
    // at 20 and its pieces bring 30, 0 and 12 bytes, the column reads 20, 50, 50, 62.
    for (std::size_t j = 0; j <= layout.Pieces; ++j) {
      starts[j * SignCount + s] = start;
      if (j == layout.Pieces) break;
      const std::size_t end = std::min(chunks.size(), (j + 1) * layout.PieceChunks);
      for (std::size_t c = j * layout.PieceChunks; c < end; ++c) {
        start += chunks[c]->GroupBytes(planet, s);
      }
    }
    at += layout.GroupBytes[planet][s];
  }
  // Fails if the heading functions wrote a different number of bytes than their size functions
  // promised.
  assert(static_cast<std::size_t>(at - text.Section.get()) == layout.SectionBytes[planet]);
}

// The people of the piece's chunks, in list order, each into its sign's
// group. Lines go in fixed-size moves while the piece's part of the group has
// room for them (the bytes they carry past a line's end are overwritten by
// the next line), and in exact copies near its end, which another piece's
// lines follow.
void FormatPiece(const Layout& layout, Chunks chunks, PlanetText& text, std::size_t piece) {
  const int p = text.Planet;
  char* section = text.Section.get();
  std::size_t at[SignCount];
  const std::size_t* ends = &text.Starts[(piece + 1) * SignCount];
  // A private copy of the row moves forward as lines are written; the shared table stays
  // unchanged, since the piece before reads this row as its ends.
  std::memcpy(at, &text.Starts[piece * SignCount], sizeof at);
  const LineEndTable& line_ends = LineEnds();
  const std::size_t last = std::min(chunks.size(), (piece + 1) * layout.PieceChunks);
  for (std::size_t c = piece * layout.PieceChunks; c < last; ++c) {
    const PeopleChunk& chunk = *chunks[c];
    const std::uint8_t* places = chunk.Places(p);
    const std::int8_t* degrees = chunk.Degrees(p);
    for (std::size_t i = 0; i < chunk.Count(); ++i) {
      const std::uint8_t place = places[i];
      if (place == 0) continue;  // a sign code that names no sign: in no group
      const bool retrograde = (place & kRetrograde) != 0;
      // A place of 0x83 is retrograde with sign code 3, so its group index is 2.
      const int s = (place & ~kRetrograde) - 1;
      LineEnd wide;
      const LineEnd* end = &wide;
      if (degrees[i] != kWideDegree) {
        end = &line_ends(degrees[i], retrograde);
      } else {
        wide = line_ends.Make(chunk.WideDegree(i, p), retrograde);
      }
      const std::size_t length = chunk.NameLength(i);
      char* line = section + at[s];
      std::memcpy(line, kEntryIndent.data(), kEntryIndent.size());
      if (ends[s] - at[s] >= kLineRoom) {
        CopyInBlocks<kNameCopy>(line + kEntryIndent.size(), chunk.Name(i));
        // This must follow the name's block, which spills over the bytes where the line end goes.
        CopyInBlocks<sizeof end->Text>(line + kEntryIndent.size() + length, end->Text);
      } else {
        std::memcpy(line + kEntryIndent.size(), chunk.Name(i), length);
        std::memcpy(line + kEntryIndent.size() + length, end->Text, end->Length);
      }
      at[s] += kEntryIndent.size() + length + end->Length;
    }
  }
  // Each group must be filled exactly; a difference means that the chunk's byte sums and the lines
  // written here disagree.
  for (int s = 0; s < SignCount; ++s) assert(at[s] == ends[s]);
}

const LineEndTable& LineEnds() {
  static const LineEndTable ends(MakeLineEnd);
  return ends;
}

}  // namespace skyl::report
