// The listings of one chart file, each with the record that read appends for
// it, handed over in file order. A large regular file is read in chunks on
// the workers of a queue, whose lines are examined and whose records are
// formatted where they were read; the calling thread joins the lines that
// the chunks share and the listings that run over them, so that the
// listings, their records, their warnings and their line numbers are exactly
// those of one pass, on any number of threads.
#ifndef SKYL_DATAFILE_LISTING_STREAM_H_
#define SKYL_DATAFILE_LISTING_STREAM_H_

#include <string>
#include <string_view>

#include "chart/listing_reader.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::datafile {

// Where the listings go, on the calling thread, in file order.
class ListingSink {
 public:
  virtual ~ListingSink() = default;
  // listing as read (with a kPlaceCut warning where its place had to be cut
  // to fit its record), and record its datafile text. Returns false to stop
  // reading.
  virtual bool Take(const chart::Listing& listing, std::string_view record) = 0;
};

enum class ListingReadStatus {
  kDone,       // every listing went to the sink
  kStopped,    // the sink stopped reading
  kNoName,     // the file's first line has no "chart for"; nothing went to the sink
  kReadError,  // reading failed part-way; error holds errno
};

// Appends the record of listing to out: its person and, with details, its
// details, after FitDetailLines (which cuts the place where it must, and then
// adds a kPlaceCut warning at the birth line).
void FormatListingRecord(chart::Listing& listing, bool details, std::string& out);

// Reads every listing of the chart file open on fd, from its start, to sink.
// With workers in queue and a regular file of at least tune.ChunkBytes
// bytes, on the workers; else in one pass here.
ListingReadStatus ReadListings(int fd, bool details, ListingSink& sink, work::WorkQueue& queue,
                               const work::Tuning& tune, int& error);

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_LISTING_STREAM_H_
