// The bytes of a regular file in chunks, read ahead on worker threads and
// taken in file order: each chunk's bytes and how its read ended, with what
// the worker then found in them (Facts, examined by a step of the caller's).
// Only as many chunks are under way as keep the workers busy, and their
// buffers are reused. Internal to the datafile readers; the source and its
// chunks are the calling thread's, but for the step, which runs on a worker.
#ifndef SKYL_DATAFILE_CHUNK_SOURCE_H_
#define SKYL_DATAFILE_CHUNK_SOURCE_H_

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "work/ordered_pipeline.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::datafile {

struct ChunkBytes {
  char* Text = nullptr;      // in the store of buffers, or Owned
  std::size_t Capacity = 0;  // of Text
  std::unique_ptr<char[]> Owned;
  off_t Start = 0;        // offset in the file of Text[0]
  std::size_t Range = 0;  // bytes of the file that the chunk reads, at most Capacity
  // What the worker's read gave: Held bytes, then the end of the file
  // (AtEnd) or a failure (Error, an errno), or neither when all of Range came.
  std::size_t Held = 0;
  bool AtEnd = false;
  int Error = 0;
  off_t End() const { return Start + static_cast<off_t>(Held); }
};

// Reads chunk's Range from fd, at its Start, as far as it goes.
void ReadChunkBytes(int fd, ChunkBytes& chunk);

// The chunk's whole lines, its body: from just after its first line feed to
// just after its last, as [begin, end). False, with both 0, when the read
// failed, held nothing or held no line feed.
bool FindChunkBody(const ChunkBytes& chunk, std::size_t& begin, std::size_t& end);

// The chunks' buffers of a read, made at once: one mapping whose pages the
// system brings in with it. Made a chunk at a time, each buffer was a
// mapping of its own and each of its pages a fault, and the workers that were
// starting waited for each other's hold on the process's memory map.
class ChunkStore {
 public:
  ChunkStore(std::size_t chunks, std::size_t chunk_size);
  ~ChunkStore();
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;

  // Gives chunk its buffer, from the store while it has some; else chunk
  // makes its own when it is given its range.
  void Equip(ChunkBytes& chunk);

 private:
  std::size_t chunk_size_;
  char* mapping_ = nullptr;
  std::size_t chunks_ = 0;
  std::size_t taken_ = 0;
};

// How the chunks of a read are cut and how many are under way.
struct ChunkPlan {
  std::size_t Target;     // bytes a chunk reads (the end's chunk one more)
  std::size_t UnderWay;   // chunks read ahead while the file's size lasts
  std::size_t Window;     // most chunks held, the look-ahead past the front included
  std::size_t StoreSize;  // chunks whose buffers are made at once
};

// The plan for a file of expected bytes on workers workers, with chunks that
// must reach reach bytes past the front one.
ChunkPlan PlanChunks(const work::Tuning& tune, int workers, off_t expected, std::size_t reach);

template <class Facts>
class ChunkSource {
 public:
  struct Chunk {
    ChunkBytes Bytes;
    Facts Found;
    bool Equipped = false;  // equip has run for it
  };

  // Reads fd from base on; size_hint is its size when reading began: chunks
  // are read ahead up to it, and beyond it one at a time, should the file
  // have grown. examine runs on the worker after each read, whatever it
  // gave; equip on the calling thread for each chunk object when it is made.
  ChunkSource(int fd, off_t base, off_t size_hint, const ChunkPlan& plan, work::WorkQueue& queue,
              std::function<void(Chunk&)> examine, std::function<void(Chunk&)> equip)
      : fd_(fd),
        size_hint_(size_hint),
        next_(base),
        plan_(plan),
        store_(plan.StoreSize, plan.Target),
        examine_(std::move(examine)),
        equip_(std::move(equip)),
        pipeline_(queue, plan.Window, [this](Chunk& chunk) {
          ReadChunkBytes(fd_, chunk.Bytes);
          examine_(chunk);
        }) {}
  // Waits for the chunks under way before their buffers go.
  ~ChunkSource() { pipeline_.Clear(); }
  ChunkSource(const ChunkSource&) = delete;
  ChunkSource& operator=(const ChunkSource&) = delete;

  // The i-th chunk from the front once read and examined, with as many
  // chunks under way as the plan keeps. Rethrows the exception of its step.
  Chunk& Ahead(std::size_t i) {
    while (pipeline_.size() < plan_.UnderWay && next_ <= size_hint_) Submit();
    while (pipeline_.size() <= i) Submit();
    return pipeline_.Wait(i);
  }
  // The front chunk is done with; its object and buffer are kept.
  void Pop() { pipeline_.Pop(); }
  // Waits for every chunk under way and drops them.
  void Stop() { pipeline_.Clear(); }

 private:
  void Submit() {
    Chunk& chunk = pipeline_.Prepare();
    if (!chunk.Equipped) {
      equip_(chunk);
      store_.Equip(chunk.Bytes);
      chunk.Equipped = true;
    }
    std::size_t range = plan_.Target;
    // The chunk that should hold the file's end reads one byte more, so
    // that it sees the end itself.
    if (next_ <= size_hint_ && static_cast<std::uintmax_t>(size_hint_ - next_) < range) {
      range = static_cast<std::size_t>(size_hint_ - next_) + 1;
    }
    if (chunk.Bytes.Capacity < range) {
      chunk.Bytes.Owned = std::make_unique_for_overwrite<char[]>(range);
      chunk.Bytes.Text = chunk.Bytes.Owned.get();
      chunk.Bytes.Capacity = range;
    }
    chunk.Bytes.Start = next_;
    chunk.Bytes.Range = range;
    next_ += static_cast<off_t>(range);
    pipeline_.Submit();
  }

  int fd_;
  off_t size_hint_;
  off_t next_;  // the first byte of the next chunk
  ChunkPlan plan_;
  // Before the pipeline, whose chunks use its buffers, so that it goes
  // after them.
  ChunkStore store_;
  std::function<void(Chunk&)> examine_;
  std::function<void(Chunk&)> equip_;
  work::OrderedPipeline<Chunk> pipeline_;
};

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_CHUNK_SOURCE_H_
