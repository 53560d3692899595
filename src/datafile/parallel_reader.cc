#include "datafile/parallel_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile/record_assembler.h"

namespace skyl::datafile {

namespace {

// The facts of one line piece in eight bytes.
struct PackedFacts {
  LineFacts::Kind What;
  std::uint8_t Planet;     // kPlanet; for kName the name's length
  std::int8_t Degree;      // kPlanet: a two-column number is -9 to 99
  std::int8_t Minute;      // kPlanet
  std::uint32_t Argument;  // kPlanet: sign code * 2 + retrograde; kName: the
                           // name's offset in the chunk; kSkip: lines skipped
};
static_assert(sizeof(PackedFacts) == 8);

// What a worker hands back of a chunk's body, the part from its first name
// line on: records and warnings in order, with line numbers counted from the
// chunk's start.
struct Event {
  bool IsRecord;
  Warning What;         // for a warning
  std::uint32_t Index;  // for a record, in Records
  long long Line;
};

// Keeps them, or hands each record to a part of the consumer at once.
class EventRecorder final : public RecordConsumer {
 public:
  bool Record(const chart::PersonRecord& person, const RecordPlace& place) override {
    if (part != nullptr) return part->Record(person, place);
    events.push_back(
        {true, Warning::kMisplacedEnd, static_cast<std::uint32_t>(records.size()), place.Line});
    records.push_back(person);
    return true;
  }
  void Warn(Warning warning, const RecordPlace& place) override {
    events.push_back({false, warning, 0, place.Line});
  }
  std::unique_ptr<RecordConsumer> part;
  std::vector<Event> events;
  std::vector<chart::PersonRecord> records;
};

struct Chunk {
  char* Text = nullptr;      // in the store of buffers, or OwnedText
  std::size_t Capacity = 0;  // of Text
  std::unique_ptr<char[]> OwnedText;
  off_t Start = 0;        // offset in the file of Text[0]
  std::size_t Range = 0;  // bytes of the file that the chunk reads, at most Capacity
  // What the worker's read gave: Held bytes, then the end of the file
  // (AtEnd) or a failure (Error, an errno), or neither when all of Range came.
  std::size_t Held = 0;
  bool AtEnd = false;
  int Error = 0;
  off_t End() const { return Start + static_cast<off_t>(Held); }
  // The chunk's whole lines: from just after its first line feed to just
  // after its last. Before them lies the end of a line begun in an earlier
  // chunk, after them the start of one that a later chunk ends; the calling
  // thread joins those. HasFeed is false when the chunk holds no line feed.
  bool HasFeed = false;
  std::size_t BodyBegin = 0;
  std::size_t BodyEnd = 0;
  // The body's lines before its first name line, whose meaning depends on
  // the record that the chunks before left open.
  std::vector<PackedFacts> Prefix;
  // From the first name line on, a record's fate is the chunk's own: it is
  // assembled on the worker. The body's state at its end is carried into
  // the next chunk.
  long long FirstNameLine = 0;  // 0 when the body holds no name line
  EventRecorder Body;
  std::unique_ptr<RecordAssembler> Tail;
  // Kept with the chunk: a reader is large, and one taken and given back on
  // a worker for each chunk made its malloc arena hand pages back to the
  // kernel and fault them in again, a stall for every thread.
  text::LineReader* Lines = nullptr;  // in the store of buffers, or OwnedLines
  std::unique_ptr<text::LineReader> OwnedLines;
  std::future<void> Done;

  // Ready for another piece of the file. Its buffers stay: memory that is
  // given back and taken again costs the kernel a zeroed page each time.
  void Clear() {
    Held = 0;
    AtEnd = false;
    Error = 0;
    HasFeed = false;
    BodyBegin = BodyEnd = 0;
    Prefix.clear();
    FirstNameLine = 0;
    Body.part.reset();
    Body.events.clear();
    Body.records.clear();
    Tail.reset();
    Done = {};
  }
};

// The buffers of the chunks that a file of its size keeps under way, made at
// once: one mapping whose pages the system brings in with it, and one block
// of line readers. Made a chunk at a time, each buffer was a mapping of its
// own and each of its pages a fault, and the workers that were starting
// waited for each other's hold on the process's memory map.
class ChunkStore {
 public:
  ChunkStore(std::size_t chunks, std::size_t chunk_size) : chunk_size_(chunk_size) {
    if (chunks < 2) return;
    void* mapping = ::mmap(nullptr, chunks * chunk_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    // Only a speed-up: without it, each chunk makes its own.
    if (mapping == MAP_FAILED) return;
    try {
      readers_ = std::make_unique_for_overwrite<text::LineReader[]>(chunks);
    } catch (const std::bad_alloc&) {
      ::munmap(mapping, chunks * chunk_size);
      return;
    }
    mapping_ = static_cast<char*>(mapping);
    chunks_ = chunks;
  }
  ~ChunkStore() {
    if (mapping_ != nullptr) ::munmap(mapping_, chunks_ * chunk_size_);
  }
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;

  // Gives chunk its buffers, from the store while it has some.
  void Equip(Chunk& chunk) {
    if (taken_ < chunks_) {
      chunk.Text = mapping_ + taken_ * chunk_size_;
      chunk.Capacity = chunk_size_;
      chunk.Lines = &readers_[taken_];
      ++taken_;
      return;
    }
    chunk.OwnedLines = std::make_unique<text::LineReader>();
    chunk.Lines = chunk.OwnedLines.get();
  }

 private:
  std::size_t chunk_size_;
  char* mapping_ = nullptr;
  std::unique_ptr<text::LineReader[]> readers_;
  std::size_t chunks_ = 0;
  std::size_t taken_ = 0;
};

// Runs on a worker: reads the chunk's range of the file, then finds the
// facts of its body's lines up to its first name line, and the records and
// warnings from there on.
void ReadAndExamineChunk(int fd, Chunk& chunk, std::string_view file) {
  char* const text = chunk.Text;
  while (chunk.Held < chunk.Range) {
    const ssize_t got = ::pread(fd, text + chunk.Held, chunk.Range - chunk.Held,
                                chunk.Start + static_cast<off_t>(chunk.Held));
    if (got > 0) {
      chunk.Held += static_cast<std::size_t>(got);
    } else if (got == 0) {
      chunk.AtEnd = true;
      break;
    } else if (errno != EINTR) {
      chunk.Error = errno;
      return;
    }
  }
  const void* first = chunk.Held == 0 ? nullptr : std::memchr(text, '\n', chunk.Held);
  if (first == nullptr) return;
  chunk.HasFeed = true;
  chunk.BodyBegin = static_cast<std::size_t>(static_cast<const char*>(first) - text) + 1;
  chunk.BodyEnd =
      static_cast<std::size_t>(static_cast<const char*>(::memrchr(text, '\n', chunk.Held)) - text) +
      1;

  text::LineReader* reader = chunk.Lines;
  text::OpenTextLines(*reader, {text + chunk.BodyBegin, chunk.BodyEnd - chunk.BodyBegin});
  std::string_view line;
  long long number = 0;
  while (text::ReadLinePiece(*reader, kDatafileLineLimit, line)) {
    ++number;
    const LineFacts facts = ExamineLine(line);
    switch (facts.What) {
      case LineFacts::kSkip:
        if (!chunk.Prefix.empty() && chunk.Prefix.back().What == LineFacts::kSkip) {
          ++chunk.Prefix.back().Argument;
        } else {
          chunk.Prefix.push_back({LineFacts::kSkip, 0, 0, 0, 1});
        }
        break;
      case LineFacts::kName:
        chunk.FirstNameLine = number;
        // The body's consumer keeps every record (a part must too), so Take
        // never refuses here.
        chunk.Tail = std::make_unique<RecordAssembler>(file, chunk.Body);
        chunk.Tail->SkipLines(number - 1);
        chunk.Tail->Take(facts);
        while (text::ReadLinePiece(*reader, kDatafileLineLimit, line)) {
          chunk.Tail->Take(ExamineLine(line));
        }
        if (chunk.Body.part != nullptr) chunk.Body.part->FinishPart();
        return;
      case LineFacts::kPlanet:
        chunk.Prefix.push_back(
            {LineFacts::kPlanet, static_cast<std::uint8_t>(facts.Planet),
             static_cast<std::int8_t>(facts.Entry.Degree),
             static_cast<std::int8_t>(facts.Entry.Minute),
             static_cast<std::uint32_t>(facts.Entry.SignCode * 2 + facts.Entry.Retrograde)});
        break;
      case LineFacts::kNameWithoutEquals:
      case LineFacts::kEnd:
        chunk.Prefix.push_back({facts.What, 0, 0, 0, 0});
        break;
    }
  }
}

// Puts a chunk's lines through the state machine: its prefix line by line,
// then its body's records and warnings, whose lines count on from those
// before the chunk. Returns false when the consumer refused a record.
bool Assemble(const Chunk& chunk, RecordAssembler& assembler, std::string_view file,
              RecordConsumer& consumer) {
  const long long before = assembler.lines();
  for (const PackedFacts& packed : chunk.Prefix) {
    LineFacts facts{packed.What, 0, {}, {}};
    switch (packed.What) {
      case LineFacts::kSkip:
        assembler.SkipLines(packed.Argument);
        continue;
      case LineFacts::kPlanet:
        facts.Planet = static_cast<std::int8_t>(packed.Planet);
        facts.Entry = {static_cast<std::int32_t>(packed.Argument >> 1), packed.Degree,
                       packed.Minute, static_cast<std::int32_t>(packed.Argument & 1)};
        break;
      case LineFacts::kName:  // never in a prefix
      case LineFacts::kNameWithoutEquals:
      case LineFacts::kEnd:
        break;
    }
    if (!assembler.Take(facts)) return false;
  }
  if (chunk.Tail == nullptr) return true;
  // The first name line closes what the chunks before left open.
  if (!assembler.CloseForNameAt(before + chunk.FirstNameLine)) return false;
  for (const Event& event : chunk.Body.events) {
    const RecordPlace place{file, before + event.Line};
    if (!event.IsRecord) {
      consumer.Warn(event.What, place);
    } else if (!consumer.Record(chunk.Body.records[event.Index], place)) {
      return false;
    }
  }
  if (chunk.Body.part != nullptr) consumer.JoinPart(*chunk.Body.part, before);
  assembler.Continue(*chunk.Tail, before);
  return true;
}

}  // namespace

ReadStatus ReadRecordsInParallel(int fd, std::string_view file, RecordConsumer& consumer,
                                 work::WorkQueue& queue, int& error, const ChunkSizes& sizes) {
  error = 0;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const off_t base = regular ? ::lseek(fd, 0, SEEK_CUR) : -1;
  if (queue.workers() == 0 || base < 0) {
    auto reader = std::make_unique<text::LineReader>();
    text::OpenFileLines(*reader, fd);
    const ReadStatus status = ReadRecords(*reader, file, consumer);
    error = reader->Error;
    return status;
  }

  RecordAssembler assembler(file, consumer);
  const std::size_t target = sizes.Target == 0 ? 1 : sizes.Target;
  // Enough chunks under way to keep every worker busy while the oldest is
  // assembled, and no more: memory stays bounded, however many threads a
  // run is given.
  const std::size_t in_flight = std::min<std::size_t>(std::size_t{4} * queue.workers(), 64);
  // Declared before the chunks, which use its buffers, so that it goes after
  // them.
  const off_t expected = info.st_size > base ? info.st_size - base : 0;
  ChunkStore store(
      std::min<std::size_t>(in_flight, static_cast<std::size_t>(expected) / target + 1), target);
  std::deque<std::unique_ptr<Chunk>> chunks;
  std::vector<std::unique_ptr<Chunk>> spare;  // assembled, to be filled again
  // The file's size when reading began: chunks are read ahead up to it, and
  // beyond it one at a time, should the file have grown.
  const off_t size_hint = info.st_size;
  off_t next = base;  // the first byte of the next chunk
  // The bytes of the line that the chunks assembled so far leave open, and
  // the offset of its first byte.
  std::string seam;
  off_t seam_start = base;
  auto seam_lines = std::make_unique<text::LineReader>();

  // Workers read and examine each chunk; this thread only joins them.
  const auto submit = [&] {
    std::unique_ptr<Chunk> chunk;
    if (spare.empty()) {
      chunk = std::make_unique<Chunk>();
      store.Equip(*chunk);
    } else {
      chunk = std::move(spare.back());
      spare.pop_back();
    }
    std::size_t range = target;
    // The chunk that should hold the file's end reads one byte more, so
    // that it sees the end itself.
    if (next <= size_hint && static_cast<std::uintmax_t>(size_hint - next) < range) {
      range = static_cast<std::size_t>(size_hint - next) + 1;
    }
    if (chunk->Capacity < range) {
      chunk->OwnedText = std::make_unique_for_overwrite<char[]>(range);
      chunk->Text = chunk->OwnedText.get();
      chunk->Capacity = range;
    }
    chunk->Start = next;
    chunk->Range = range;
    next += static_cast<off_t>(range);
    chunk->Body.part = consumer.NewPart();
    // Held by the queue of chunks before a worker may see it, so that no
    // failure here can free it under the worker.
    Chunk* job = chunk.get();
    chunks.push_back(std::move(chunk));
    try {
      job->Done = queue.Submit([fd, job, file] { ReadAndExamineChunk(fd, *job, file); });
    } catch (...) {
      chunks.pop_back();
      throw;
    }
  };

  // Workers may still hold chunks when this stops early or throws; they are
  // waited for before the chunks are freed.
  const auto settle = [&chunks] {
    for (auto& rest : chunks) {
      if (rest->Done.valid()) rest->Done.wait();
    }
    chunks.clear();
  };

  // The line pieces of text, which starts at a line's start at seam_start,
  // put through the state machine. With an offset reach_end, only those
  // whose reach (the longest piece and its line end) lies before it: the
  // pieces that one pass takes before a read failing there, or those of a
  // line running on past the bytes held that these bytes already fix.
  constexpr off_t kReach = kDatafileLineLimit + 1;
  const auto take_text = [&](std::string_view text, off_t reach_end = -1) {
    text::OpenTextLines(*seam_lines, text);
    std::string_view line;
    while ((reach_end < 0 ||
            reach_end - (seam_start + static_cast<off_t>(seam_lines->Begin)) >= kReach) &&
           text::ReadLinePiece(*seam_lines, kDatafileLineLimit, line)) {
      if (!assembler.Take(ExamineLine(line))) return false;
    }
    return true;
  };

  try {
    for (;;) {
      while (chunks.size() < in_flight && next <= size_hint) submit();
      if (chunks.empty()) submit();
      Chunk& front = *chunks.front();
      queue.Wait(front.Done);
      // A chunk is assembled only once one pass's read-ahead past it is
      // read too, or the file has ended: a failed read there would have
      // stopped one pass before some of its lines.
      off_t failure = -1;
      std::size_t failed = 0;  // the chunk whose read failed
      if (front.Error != 0) {
        failure = front.End();
      } else if (!front.AtEnd) {
        for (std::size_t i = 1; chunks[i - 1]->End() < front.End() + kReach; ++i) {
          if (i == chunks.size()) submit();
          Chunk& ahead = *chunks[i];
          queue.Wait(ahead.Done);
          if (ahead.Error != 0) {
            failure = ahead.End();
            failed = i;
            break;
          }
          if (ahead.AtEnd) break;
        }
      }
      if (failure >= 0 && failure - front.End() < kReach) {
        // The open line and the chunks left, up to the failure, as one
        // text: taken as one pass takes it.
        const int failed_error = chunks[failed]->Error;
        for (std::size_t i = 0; i <= failed; ++i) {
          seam.append(chunks[i]->Text, chunks[i]->Held);
        }
        settle();
        if (!take_text(seam, failure)) return ReadStatus::kStopped;
        error = failed_error;
        return ReadStatus::kReadError;
      }

      std::unique_ptr<Chunk> chunk = std::move(chunks.front());
      chunks.pop_front();
      chunk->Done.get();  // a worker's std::bad_alloc comes out here
      const char* text = chunk->Text;
      bool taken = true;
      if (chunk->HasFeed) {
        // The open line ends in the chunk's first line feed.
        seam.append(text, chunk->BodyBegin);
        taken = take_text(seam) && Assemble(*chunk, assembler, file, consumer);
        seam.assign(text + chunk->BodyEnd, chunk->Held - chunk->BodyEnd);
        seam_start = chunk->Start + static_cast<off_t>(chunk->BodyEnd);
      } else {
        seam.append(text, chunk->Held);
      }
      if (taken && chunk->AtEnd) taken = take_text(seam);
      if (taken && !chunk->AtEnd && seam.size() >= static_cast<std::size_t>(2 * kReach)) {
        // A line that runs on over chunks: the pieces that the bytes after
        // them already fix are taken now, so that a line of any length holds
        // few bytes.
        taken = take_text(seam, seam_start + static_cast<off_t>(seam.size()));
        seam_start += static_cast<off_t>(seam_lines->Begin);
        seam.erase(0, seam_lines->Begin);
      }
      if (!taken) {
        settle();
        return ReadStatus::kStopped;
      }
      if (chunk->AtEnd) break;
      chunk->Clear();
      spare.push_back(std::move(chunk));
    }
  } catch (...) {
    settle();
    throw;
  }
  settle();
  return assembler.Finish() ? ReadStatus::kDone : ReadStatus::kStopped;
}

}  // namespace skyl::datafile
