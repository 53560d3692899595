#include "datafile/listing_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "chart/chart_reader.h"
#include "datafile/chunk_source.h"
#include "datafile/datafile_writer.h"
#include "datafile/detail_lines.h"
#include "text/line_reader.h"

namespace skyl::datafile {

namespace {

// A chart line piece is fixed once this many bytes past its start are known.
constexpr std::size_t kChartPieceReach = chart::kChartLineLimit + 1;

// What a worker finds in a chunk: its body runs from just after its first
// line feed to just after its last; the bytes before belong to a line begun
// in an earlier chunk, those after to one that a later chunk ends.
struct ChunkListings {
  bool HasFeed = false;
  std::size_t BodyBegin = 0;
  std::size_t BodyEnd = 0;
  chart::ListingChunk Found;
  // The records of the listings that the body ends, Found.Listings[0,
  // Found.Count - 1): each ends at its entry of Ends.
  std::string Records;
  std::vector<std::size_t> Ends;
};

using Chunk = ChunkSource<ChunkListings>::Chunk;

void ExamineListingChunk(Chunk& chunk, bool details) {
  ChunkListings& found = chunk.Found;
  found.Found.Count = 0;
  found.Found.TailOpen = false;
  found.Records.clear();
  found.Ends.clear();
  const ChunkBytes& bytes = chunk.Bytes;
  found.HasFeed = FindChunkBody(bytes, found.BodyBegin, found.BodyEnd);
  if (!found.HasFeed) return;
  const char* const text = bytes.Text;
  chart::ReadListingChunk({text + found.BodyBegin, found.BodyEnd - found.BodyBegin}, details,
                          found.Found);
  // The last listing begun may go on in the next chunk: the join ends it.
  for (std::size_t i = 0; i + 1 < found.Found.Count; ++i) {
    FormatListingRecord(found.Found.Listings[i], details, found.Records);
    found.Ends.push_back(found.Records.size());
  }
}

// The calling thread's side: the pieces that the chunks share or that come
// before a chunk's first listing, run through a builder of its own, and the
// listings handed on in order.
class ListingJoiner {
 public:
  ListingJoiner(bool details, ListingSink& sink)
      : details_(details), sink_(sink), builder_(details) {}

  // Takes the pieces of text, which starts at a line's start; with bounded,
  // only those that the bytes of text fix, and drops them from text.
  ListingReadStatus TakeText(std::string& text, bool bounded) {
    text::LineCursor cursor;
    text::OpenTextLines(cursor, text);
    std::string_view piece;
    ListingReadStatus status = ListingReadStatus::kDone;
    while ((!bounded || text.size() - cursor.Begin >= kChartPieceReach) &&
           text::ReadLinePiece(cursor, chart::kChartLineLimit, piece)) {
      status = TakePiece(piece);
      if (status != ListingReadStatus::kDone) break;
    }
    text.erase(0, cursor.Begin);
    return status;
  }
  ListingReadStatus TakeView(std::string_view text) {
    text::LineCursor cursor;
    text::OpenTextLines(cursor, text);
    std::string_view piece;
    while (text::ReadLinePiece(cursor, chart::kChartLineLimit, piece)) {
      const ListingReadStatus status = TakePiece(piece);
      if (status != ListingReadStatus::kDone) return status;
    }
    return ListingReadStatus::kDone;
  }

  // The listings of a chunk's body, after its head went through TakeView.
  ListingReadStatus TakeChunk(ChunkListings& chunk, long long base) {
    chart::ListingChunk& found = chunk.Found;
    if (found.Count == 0) return ListingReadStatus::kDone;
    if (open_ && !Emit()) return ListingReadStatus::kStopped;
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < found.Count; ++i) {
      chart::Listing& listing = found.Listings[i];
      chart::ShiftListingLines(listing, base);
      if (!sink_.Take(listing, {chunk.Records.data() + start, chunk.Ends[i] - start})) {
        return ListingReadStatus::kStopped;
      }
      start = chunk.Ends[i];
    }
    std::swap(listing_, found.Listings[found.Count - 1]);
    chart::ShiftListingLines(listing_, base);
    builder_ = found.Tail;
    open_ = true;
    started_ = true;
    return ListingReadStatus::kDone;
  }

  ListingReadStatus Finish() {
    if (!started_) return ListingReadStatus::kNoName;
    if (open_ && !Emit()) return ListingReadStatus::kStopped;
    return ListingReadStatus::kDone;
  }

  long long lines() const { return lines_; }
  void SetLines(long long lines) { lines_ = lines; }

 private:
  ListingReadStatus TakePiece(std::string_view piece) {
    ++lines_;
    if (chart::OpensListing(piece)) {
      if (open_ && !Emit()) return ListingReadStatus::kStopped;
      builder_.Begin(piece, lines_, listing_);
      open_ = true;
      started_ = true;
      return ListingReadStatus::kDone;
    }
    // The file's first line must open a listing.
    if (!started_) return ListingReadStatus::kNoName;
    if (open_) builder_.Take(piece, lines_, listing_);
    return ListingReadStatus::kDone;
  }

  bool Emit() {
    builder_.Finish(listing_);
    open_ = false;
    record_.clear();
    FormatListingRecord(listing_, details_, record_);
    return sink_.Take(listing_, record_);
  }

  bool details_;
  ListingSink& sink_;
  chart::ListingBuilder builder_;
  chart::Listing listing_;
  bool open_ = false;
  bool started_ = false;
  long long lines_ = 0;
  std::string record_;
};

ListingReadStatus ReadInOnePass(int fd, bool details, ListingSink& sink, int& error) {
  auto lines = std::make_unique<text::FileLineReader>();
  text::OpenFileLines(*lines, fd);
  chart::ListingReader reader(*lines, details);
  chart::Listing listing;
  std::string record;
  for (;;) {
    switch (reader.Next(listing)) {
      case chart::ListingStatus::kListing:
        record.clear();
        FormatListingRecord(listing, details, record);
        if (!sink.Take(listing, record)) return ListingReadStatus::kStopped;
        continue;
      case chart::ListingStatus::kEnd:
        return ListingReadStatus::kDone;
      case chart::ListingStatus::kNoName:
        return ListingReadStatus::kNoName;
      case chart::ListingStatus::kReadError:
        error = reader.Error();
        return ListingReadStatus::kReadError;
    }
  }
}

}  // namespace

void FormatListingRecord(chart::Listing& listing, bool details, std::string& out) {
  if (!details) {
    FormatPersonRecord(listing.Person, out);
    return;
  }
  if (FitDetailLines(listing.Details)) {
    listing.Warnings.push_back({chart::ListingProblem::kPlaceCut, listing.BirthLine});
  }
  FormatPersonRecord(listing.Person, out, &listing.Details);
}

ListingReadStatus ReadListings(int fd, bool details, ListingSink& sink, work::WorkQueue& queue,
                               const work::Tuning& tune, int& error) {
  error = 0;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const std::size_t chunk_bytes = tune.ChunkBytes == 0 ? 1 : tune.ChunkBytes;
  if (queue.workers() == 0 || !regular || static_cast<std::uintmax_t>(info.st_size) < chunk_bytes) {
    return ReadInOnePass(fd, details, sink, error);
  }
  const ChunkPlan plan = PlanChunks(tune, queue.workers(), info.st_size, kChartPieceReach);
  ListingJoiner joiner(details, sink);
  ChunkSource<ChunkListings> source(
      fd, 0, info.st_size, plan, queue,
      [details](Chunk& chunk) { ExamineListingChunk(chunk, details); }, [](Chunk&) {});
  // The bytes of the line that the chunks so far leave open.
  std::string seam;
  for (;;) {
    Chunk& chunk = source.Ahead(0);
    const ChunkBytes& bytes = chunk.Bytes;
    if (bytes.Error != 0) {
      source.Stop();
      error = bytes.Error;
      return ListingReadStatus::kReadError;
    }
    ChunkListings& found = chunk.Found;
    ListingReadStatus status = ListingReadStatus::kDone;
    if (found.HasFeed) {
      // The open line ends in the chunk's first line feed.
      seam.append(bytes.Text, found.BodyBegin);
      status = joiner.TakeText(seam, false);
      const long long base = joiner.lines();
      if (status == ListingReadStatus::kDone) {
        status = joiner.TakeView({bytes.Text + found.BodyBegin, found.Found.HeadEnd});
      }
      if (status == ListingReadStatus::kDone) status = joiner.TakeChunk(found, base);
      joiner.SetLines(base + found.Found.Pieces);
      seam.assign(bytes.Text + found.BodyEnd, bytes.Held - found.BodyEnd);
    } else {
      seam.append(bytes.Text, bytes.Held);
      // A line that runs on over chunks: its pieces that the bytes after
      // them fix are taken now, so that a line of any length holds few bytes.
      if (!bytes.AtEnd && seam.size() >= 2 * kChartPieceReach) status = joiner.TakeText(seam, true);
    }
    if (status == ListingReadStatus::kDone && bytes.AtEnd) status = joiner.TakeText(seam, false);
    if (status != ListingReadStatus::kDone) {
      source.Stop();
      return status;
    }
    if (bytes.AtEnd) break;
    source.Pop();
  }
  source.Stop();
  return joiner.Finish();
}

}  // namespace skyl::datafile
