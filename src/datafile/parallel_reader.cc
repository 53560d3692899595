#include "datafile/parallel_reader.h"

#include <memory>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "datafile/chunk_joiner.h"
#include "datafile/chunk_source.h"

namespace skyl::datafile {

namespace {

// Where a read that fails ahead of the front chunk stops: at the failed
// chunk's end, when one pass would meet it before the front chunk's last
// pieces are fixed; else -1. failed is then the failed chunk's place.
off_t FailureAhead(ChunkSource<ChunkFacts>& source, std::size_t& failed) {
  const ChunkBytes& front = source.Ahead(0).Bytes;
  if (front.Error != 0) {
    failed = 0;
    return front.End();
  }
  if (front.AtEnd) return -1;
  // The front chunk is joined only once one pass's read-ahead past it is
  // read too, or the file has ended: a failed read there would have stopped
  // one pass before some of its lines.
  for (std::size_t i = 1; source.Ahead(i - 1).Bytes.End() < front.End() + kPieceReach; ++i) {
    const ChunkBytes& ahead = source.Ahead(i).Bytes;
    if (ahead.Error != 0) {
      failed = i;
      return ahead.End() - front.End() < kPieceReach ? ahead.End() : -1;
    }
    if (ahead.AtEnd) break;
  }
  return -1;
}

}  // namespace

ReadStatus ReadFileBatches(int fd, std::string_view file, BatchRun& run, work::WorkQueue& queue,
                           const work::Tuning& tune, int& error) {
  error = 0;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const off_t base = regular ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (queue.workers() == 0 || base < 0) {
    auto reader = std::make_unique<text::FileLineReader>();
    text::OpenFileLines(*reader, fd);
    const ReadStatus status = ReadBatches(*reader, file, run, tune);
    error = reader->Error;
    return status;
  }

  const off_t expected = info.st_size > base ? info.st_size - base : 0;
  const ChunkPlan plan = PlanChunks(tune, queue.workers(), expected, kPieceReach);
  // Slot 0 is the joiner's; each chunk object has its own from 1 on, and
  // there are at most a window of them and the one being prepared.
  const std::size_t most_slots = plan.Window + 2;
  run.Open(most_slots);
  std::size_t slots = 1;
  ChunkJoiner joiner(file, run, 0, base, tune.CountBatch);
  ChunkSource<ChunkFacts> source(
      fd, base, info.st_size, plan, queue,
      [file, &run](Chunk& chunk) { ExamineChunk(chunk, file, run); },
      [&slots, most_slots](Chunk& chunk) {
        if (slots == most_slots) throw std::logic_error("more chunks than the window holds");
        chunk.Found.Slot = slots++;
      });
  for (;;) {
    std::size_t failed = 0;
    const off_t failure = FailureAhead(source, failed);
    if (failure >= 0) {
      // The open line and the chunks left, up to the failure, as one text:
      // taken as one pass takes it.
      std::string bytes;
      for (std::size_t i = 0; i <= failed; ++i) {
        const ChunkBytes& chunk = source.Ahead(i).Bytes;
        bytes.append(chunk.Text, chunk.Held);
      }
      const int failed_error = source.Ahead(failed).Bytes.Error;
      source.Stop();
      if (!joiner.JoinUpTo(bytes, failure)) return ReadStatus::kStopped;
      error = failed_error;
      return ReadStatus::kReadError;
    }
    Chunk& front = source.Ahead(0);
    if (!joiner.Join(front)) return ReadStatus::kStopped;
    if (front.Bytes.AtEnd) break;
    source.Pop();
  }
  source.Stop();
  return joiner.Finish() ? ReadStatus::kDone : ReadStatus::kStopped;
}

}  // namespace skyl::datafile
