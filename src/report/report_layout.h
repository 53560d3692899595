// The report's layout: from the group bytes of its chunks of people, the size
// of every group, planet section and the whole report; and for one planet, its
// section with the heading and group headers in place and, for each piece (a
// run of consecutive chunks), where its entry lines go in each group, so that
// the pieces can be formatted straight into their places, each on its own.
//
// A Layout, once made, is only read. A PlanetText is laid out on one thread;
// then different threads may format different pieces of it at once.
#ifndef SKYL_REPORT_REPORT_LAYOUT_H_
#define SKYL_REPORT_REPORT_LAYOUT_H_

#include <cstddef>
#include <memory>
#include <span>

#include "chart/person.h"
#include "report/people_columns.h"
#include "report/report_buffers.h"

namespace skyl::report {

using Chunks = std::span<const std::unique_ptr<PeopleChunk>>;

struct Layout {
  std::size_t GroupBytes[chart::PlanetCount][chart::SignCount] = {};
  std::size_t SectionBytes[chart::PlanetCount] = {};
  std::size_t PieceChunks = 1;  // chunks of each piece but maybe the last
  std::size_t Pieces = 0;       // of each planet
  std::size_t LargestSection = 0;
  std::size_t Total = 0;  // the whole report, header and trailer included
};

// The layout of the report of chunks (at least one), cut into pieces of
// piece_chunks (at least 1) chunks.
Layout MakeLayout(Chunks chunks, std::size_t piece_chunks);

// One planet's text being made: its section, and where each piece starts
// writing each sign group's lines; piece j's lines of sign s end where piece
// j + 1's start.
struct PlanetText {
  std::unique_ptr<char[]> Section;
  std::unique_ptr<std::size_t[]> Starts;  // (Pieces + 1) rows of SignCount
  int Planet = -1;
};

// Makes text's room for the section of any planet of layout. Throws
// std::bad_alloc.
void MakeRoom(const Layout& layout, PlanetText& text);

// Writes planet's heading and group headers into text's section and works
// out where each piece's lines go.
void LayOutPlanet(const Layout& layout, Chunks chunks, int planet, PlanetText& text);

// Writes the entry lines of piece (below layout.Pieces) of the planet that
// text is laid out for. Allocates nothing.
void FormatPiece(const Layout& layout, Chunks chunks, PlanetText& text, std::size_t piece);

// The line ends of the report's entry lines, made once (on first use, from
// any thread).
const LineEndTable& LineEnds();

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_LAYOUT_H_
