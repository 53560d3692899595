#include "datafile/chunk_source.h"

#include <cstring>

#include <cerrno>

#include <sys/mman.h>
#include <unistd.h>

namespace skyl::datafile {

void ReadChunkBytes(int fd, ChunkBytes& chunk) {
  chunk.Held = 0;
  chunk.AtEnd = false;
  chunk.Error = 0;
  while (chunk.Held < chunk.Range) {
    const ssize_t got = ::pread(fd, chunk.Text + chunk.Held, chunk.Range - chunk.Held,
                                chunk.Start + static_cast<off_t>(chunk.Held));
    if (got > 0) {
      chunk.Held += static_cast<std::size_t>(got);
    } else if (got == 0) {
      chunk.AtEnd = true;
      return;
    } else if (errno != EINTR) {
      chunk.Error = errno;
      return;
    }
  }
}

ChunkStore::ChunkStore(std::size_t chunks, std::size_t chunk_size) : chunk_size_(chunk_size) {
  if (chunks < 2) return;
  void* mapping = ::mmap(nullptr, chunks * chunk_size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  // Only a speed-up: without it, each chunk makes its own.
  if (mapping == MAP_FAILED) return;
  mapping_ = static_cast<char*>(mapping);
  chunks_ = chunks;
}

ChunkStore::~ChunkStore() {
  if (mapping_ != nullptr) ::munmap(mapping_, chunks_ * chunk_size_);
}

void ChunkStore::Equip(ChunkBytes& chunk) {
  if (taken_ == chunks_) return;
  chunk.Text = mapping_ + taken_ * chunk_size_;
  chunk.Capacity = chunk_size_;
  ++taken_;
}

ChunkPlan PlanChunks(const work::Tuning& tune, int workers, off_t expected, std::size_t reach) {
  ChunkPlan plan;
  plan.Target = tune.ChunkBytes == 0 ? 1 : tune.ChunkBytes;
  // Enough chunks under way to keep every worker busy while the oldest is
  // joined, and no more: memory stays bounded, however many threads a run
  // is given.
  plan.UnderWay = std::max<std::size_t>(
      1, std::min(tune.ChunkWindowPerWorker * static_cast<std::size_t>(workers), tune.ChunkWindow));
  // The front chunk is joined once the chunks after it reach reach bytes
  // past it: small chunks need more of them.
  plan.Window = std::max(plan.UnderWay, reach / plan.Target + 2);
  const std::size_t chunks =
      expected > 0 ? static_cast<std::size_t>(expected) / plan.Target + 1 : std::size_t{1};
  plan.StoreSize = std::min(plan.UnderWay, chunks);
  return plan;
}

bool FindChunkBody(const ChunkBytes& chunk, std::size_t& begin, std::size_t& end) {
  begin = end = 0;
  if (chunk.Error != 0 || chunk.Held == 0) return false;
  const char* const text = chunk.Text;
  const void* first = std::memchr(text, '\n', chunk.Held);
  if (first == nullptr) return false;
  begin = static_cast<std::size_t>(static_cast<const char*>(first) - text) + 1;
  end =
      static_cast<std::size_t>(static_cast<const char*>(::memrchr(text, '\n', chunk.Held)) - text) +
      1;
  return true;
}

}  // namespace skyl::datafile
