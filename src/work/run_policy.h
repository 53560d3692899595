// How a run may use the machine, decided once by the driver and handed down:
// the worker threads beside the caller, whether memory may be reserved ahead
// for speed, and the numbers that cut the work into jobs. None of them
// changes a byte of any output; they change only how fast it comes and how
// much memory it holds. Plain values, copied freely between threads.
#ifndef SKYL_WORK_RUN_POLICY_H_
#define SKYL_WORK_RUN_POLICY_H_

#include <cstddef>

namespace skyl::work {

// The sizes of the jobs of the readers and writers, and how many may be
// under way at once: more and larger keep the workers busier and hold more
// memory. The defaults are the ones measured best at a million people.
struct Tuning {
  // Bytes of a datafile that one worker reads as one chunk (0 is taken as 1).
  std::size_t ChunkBytes = std::size_t{128} << 10;
  // Most chunks read or being read ahead of the records taken, and most per
  // worker.
  std::size_t ChunkWindow = 64;
  std::size_t ChunkWindowPerWorker = 4;
  // The same for a read whose join writes out what the steps formatted
  // (select): there the join, on one thread, is the slowest part, and every
  // chunk handed to it costs it a write and the wake of a worker of its own;
  // larger chunks, about as many bytes under way.
  std::size_t CopyChunkBytes = std::size_t{256} << 10;
  std::size_t CopyChunkWindow = 28;
  // Most export pieces formatted or being formatted beside the reading.
  std::size_t ExportPieces = 32;
  // Records that a count part looks up in the control at once.
  std::size_t CountBatch = 1024;
  // People that one report job turns into columns (1 to 65536), and most of
  // those jobs under way: one per worker and two more, up to this however
  // many workers there are.
  std::size_t ReportChunkPeople = 1024;
  std::size_t ReportChunkWindow = 64;
  // Chunks of people of one planet that one report job formats (at least 1).
  std::size_t ReportPieceChunks = 16;
  // Planets whose text may be held at once when there are workers; with
  // none, one.
  std::size_t ReportPlanetsInFlight = 2;
};

struct RunPolicy {
  // Worker threads beside the caller; 0 runs everything on the caller.
  int Workers = 0;
  // Whether memory that the run may not need may be reserved for speed (the
  // heap hint, tables sized ahead): not under an address-space or data-size
  // limit, where it could make a run fail that would pass without it.
  bool ReserveAhead = false;
  Tuning Tune;
};

}  // namespace skyl::work

#endif  // SKYL_WORK_RUN_POLICY_H_
