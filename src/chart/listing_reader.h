// Chart listings one after another: Astrolog prints a whole chart list as one
// stream, each listing opened by a line with "chart for" in it. A
// ListingBuilder takes the line pieces of one listing (as the chart reader
// cuts them, 99 characters at most) and makes its person record and, when
// asked, the details of the whole listing (chart/chart_details.h); the
// readers below feed it from a file or from memory and tell where each
// listing begins. Not thread-safe; builders on different threads share
// nothing.
#ifndef SKYL_CHART_LISTING_READER_H_
#define SKYL_CHART_LISTING_READER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/chart_reader.h"
#include "chart/person.h"
#include "text/line_reader.h"

namespace skyl::chart {

// Whether a line piece opens a listing.
inline bool OpensListing(std::string_view piece) {
  return piece.find("chart for") != std::string_view::npos;
}

// Parts of a listing that do not follow their form: left out of the details.
enum class ListingProblem : std::uint8_t {
  kBirthLine,    // the line after the name is no birth line
  kHouseSystem,  // the third line names no house system
  kHouse,        // a point's house field
  kCusp,         // a house cusp field
  kPoint,        // the position of the node, Ascendant or Midheaven
  kSector,       // a line of the sector block
  kPlaceCut,     // the place was longer than a record keeps, and was cut
};

// The text of a problem, for "warning: TEXT (line N)".
std::string_view ListingProblemText(ListingProblem problem);

struct ListingWarning {
  ListingProblem What;
  long long Line;  // counted in pieces from the file's start
};

struct Listing {
  PersonRecord Person;
  ChartDetails Details;                  // all zero unless the builder was asked for them
  bool NameCut;                          // the name was longer than a record holds
  long long NameLine;                    // the piece that opened the listing
  long long BirthLine;                   // the birth line's first piece, 0 when there is none
  std::vector<ListingWarning> Warnings;  // in line order; only with details
};

class ListingBuilder {
 public:
  explicit ListingBuilder(bool details) : details_(details) {}

  // Starts a listing at piece, which holds "chart for", numbered line.
  void Begin(std::string_view piece, long long line, Listing& out);
  // Takes the next piece of the listing.
  void Take(std::string_view piece, long long line, Listing& out);
  // Ends the listing.
  void Finish(Listing& out);

 private:
  void TakeWhole(std::string_view line, long long number, Listing& out);
  void Warn(ListingProblem what, long long line, Listing& out);

  bool details_;
  // The physical line whose pieces are under way, and its first piece's
  // number: the details are read from whole lines.
  std::string whole_;
  long long whole_line_ = 0;
  bool continues_ = false;
  int physical_ = 0;  // whole lines of the listing so far
  bool in_sectors_ = false;
  int last_planet_ = -1;  // the planet that the whole line's first piece set
};

// What a worker makes of the body of a chunk of a chart file: whole lines,
// from a line's start, numbered from 1 at the body's start. The lines before
// the body's first listing, its head, belong to a listing that an earlier
// chunk opened, and are left for the caller, who reads them in order.
struct ListingChunk {
  long long Pieces = 0;     // line pieces of the whole body
  std::size_t HeadEnd = 0;  // bytes of the head
  long long HeadPieces = 0;
  // Listings[0, Count) begun in the body; the last of them is still open at
  // the body's end when TailOpen, and Tail goes on with it.
  std::vector<Listing> Listings;
  std::size_t Count = 0;
  bool TailOpen = false;
  ListingBuilder Tail{false};
};

// Reads the listings of body into chunk.
void ReadListingChunk(std::string_view body, bool details, ListingChunk& chunk);

// Adds lines to every line number that listing holds.
void ShiftListingLines(Listing& listing, long long lines);

enum class ListingStatus {
  kListing,    // out holds the next listing
  kEnd,        // no listing is left
  kNoName,     // the file's first line has no "chart for"
  kReadError,  // reading failed part-way; the listing read so far is lost
};

// The listings of one file or text, in turn.
class ListingReader {
 public:
  // Reads from lines, which the caller opened and keeps.
  ListingReader(text::FileLineReader& lines, bool details);
  ListingReader(text::LineCursor& lines, bool details);

  ListingStatus Next(Listing& out);
  // Read errors come from files only.
  int Error() const { return file_ != nullptr ? file_->Error : 0; }

 private:
  bool ReadPiece(std::string_view& piece);

  text::FileLineReader* file_ = nullptr;
  text::LineCursor* cursor_ = nullptr;
  ListingBuilder builder_;
  long long line_ = 0;
  bool started_ = false;
  bool ended_ = false;
  std::string next_name_;  // the piece that opens the next listing
};

}  // namespace skyl::chart

#endif  // SKYL_CHART_LISTING_READER_H_
