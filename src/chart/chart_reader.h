// Chart file reader: takes a person's name and the positions of the 19 planets
// and points from the plain-text chart listing that Astrolog writes.
#ifndef SKYL_CHART_CHART_READER_H_
#define SKYL_CHART_CHART_READER_H_

#include <string_view>

#include "chart/person.h"
#include "text/line_reader.h"

namespace skyl::chart {

// Size of the line buffer: pieces of at most 99 characters, line feed included.
inline constexpr std::size_t kChartLineLimit = 100;

enum class ChartStatus {
  kRead,       // person holds the chart's name and positions
  kNoName,     // the first line has no "chart for"
  kReadError,  // reading failed part-way; reader.Error tells why
  kOpenError,  // the file could not be opened
};

struct ChartResult {
  ChartStatus Status;
  bool NameCut;  // the name was longer than a record holds and was cut
};

// Takes the person's name from a piece that holds "chart for" into person:
// the text after it and one separating character, cut as NameCutLength says.
// Returns whether the name had to be cut.
bool TakeChartName(std::string_view piece, PersonRecord& person);

// Takes the position of a planet line piece into person. Returns the planet's
// index, or -1 when the piece is no planet line and person is unchanged.
int ReadPlanetLine(std::string_view piece, PersonRecord& person);

// Fills person (cleared first) from the lines of a chart file's first
// listing (chart/listing_reader.h reads them all).
ChartResult ReadChartLines(text::FileLineReader& reader, PersonRecord& person);
// The same for a chart held in memory.
ChartResult ReadChartText(std::string_view text, PersonRecord& person);

// Reads the chart file at path into person (cleared first). Prints nothing:
// the caller tells the user what the status means.
ChartResult ReadChartFile(const char* path, PersonRecord& person);

}  // namespace skyl::chart

#endif  // SKYL_CHART_CHART_READER_H_
