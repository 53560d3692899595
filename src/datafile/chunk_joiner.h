// What the parallel reader makes of its chunks: on a worker, the facts of a
// chunk's lines (ExamineChunk), and on the calling thread, in file order,
// their joining (ChunkJoiner): the line that two chunks share, the lines
// before a chunk's first name line, whose meaning depends on the record that
// the chunks before left open, and the batches handed over. Internal to the
// datafile readers.
#ifndef SKYL_DATAFILE_CHUNK_JOINER_H_
#define SKYL_DATAFILE_CHUNK_JOINER_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/chunk_source.h"
#include "datafile/record_assembler.h"
#include "datafile/record_batch.h"
#include "text/line_reader.h"

namespace skyl::datafile {

// The longest line piece and its line end: a piece is fixed once the bytes
// this far past its start are known.
inline constexpr off_t kPieceReach = kDatafileLineLimit + 1;
// A detail line of a prefix keeps its length in a byte.
static_assert(kDatafileLineLimit <= 256);

// The facts of one line piece in eight bytes.
struct PackedFacts {
  LineFacts::Kind What;
  std::uint8_t Planet;  // kPlanet; kDetail: the line's length
  std::int8_t Degree;   // kPlanet: a two-column number is -9 to 99
  std::int8_t Minute;   // kPlanet
  // kPlanet: sign code * 2 + retrograde; kSkip: lines skipped; kDetail: the
  // line's offset from the body's start
  std::uint32_t Argument;
};
static_assert(sizeof(PackedFacts) == 8);

// What a worker finds in a chunk. The chunk's whole lines, its body, run
// from just after its first line feed to just after its last. Before them
// lies the end of a line begun in an earlier chunk, after them the start of
// one that a later chunk ends; the joiner takes those.
struct ChunkFacts {
  ChunkFacts() : Tail(Body) {}
  ChunkFacts(const ChunkFacts&) = delete;
  ChunkFacts& operator=(const ChunkFacts&) = delete;

  bool HasFeed = false;  // false when the chunk holds no line feed
  std::size_t BodyBegin = 0;
  std::size_t BodyEnd = 0;
  // The body's lines before its first name line.
  std::vector<PackedFacts> Prefix;
  // From the first name line on, a record's fate is the chunk's own: it is
  // assembled on the worker into Body, and the consumer's step takes Body
  // there too. Tail's state at the body's end is carried into the next
  // chunk.
  long long FirstNameLine = 0;  // 0 when the body holds no name line
  RecordBatch Body;
  RecordAssembler Tail;
  std::size_t Slot = 0;  // Body's in the run
};

using Chunk = ChunkSource<ChunkFacts>::Chunk;

// Runs on a worker once the chunk's bytes are read: finds the facts of its
// body's lines up to its first name line, assembles its records from there
// on and steps them in run.
void ExamineChunk(Chunk& chunk, std::string_view file, const BatchRun& run);

class ChunkJoiner {
 public:
  // Joins chunks of file from offset base on; its own batch, of the records
  // that it assembles, goes to run as slot.
  ChunkJoiner(std::string_view file, BatchRun& run, std::size_t slot, off_t base,
              std::size_t batch_most);

  // Takes the next chunk, whose read did not fail. Returns false when the
  // consumer stopped reading.
  bool Join(Chunk& chunk);
  // Takes the line pieces of the open line and the chunks' bytes after it
  // that one pass takes before a read failing at failure. Returns false when
  // the consumer stopped reading.
  bool JoinUpTo(std::string_view bytes, off_t failure);
  // Ends the file. Returns false when the consumer stopped reading.
  bool Finish();

 private:
  // The line pieces of text, which starts at a line's start at seam_start_,
  // put through the state machine. With an offset reach_end, only those
  // whose reach lies before it.
  void TakeText(std::string_view text, off_t reach_end = -1);
  // The joiner's own batch stepped and joined here, then emptied.
  bool Flush();

  BatchRun& run_;
  std::size_t slot_;
  std::size_t batch_most_;
  RecordBatch own_;
  RecordAssembler assembler_;
  // The bytes of the line that the chunks joined so far leave open, and the
  // offset of its first byte.
  std::string seam_;
  off_t seam_start_;
  text::LineCursor seam_lines_;
};

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_CHUNK_JOINER_H_
