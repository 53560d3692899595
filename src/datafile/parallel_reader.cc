#include "datafile/parallel_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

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
  std::unique_ptr<char[]> Text;
  std::size_t Capacity = 0;  // of Text
  off_t Start = 0;           // offset in the file of Text[0]
  std::size_t Size = 0;      // bytes of whole lines (the last may end at EOF)
  off_t End() const { return Start + static_cast<off_t>(Size); }
  // The lines before the first name line, whose meaning depends on the
  // record that the chunks before left open.
  std::vector<PackedFacts> Prefix;
  // From the first name line on, a record's fate is the chunk's own: it is
  // assembled on the worker. The body's state at the chunk's end is carried
  // into the next chunk.
  long long FirstNameLine = 0;  // 0 when the chunk holds no name line
  EventRecorder Body;
  std::unique_ptr<RecordAssembler> Tail;
  // Kept with the chunk: a reader is large, and one taken and given back on
  // a worker for each chunk made its malloc arena hand pages back to the
  // kernel and fault them in again, a stall for every thread.
  std::unique_ptr<text::LineReader> Lines;
  std::future<void> Done;

  // Ready for another piece of the file. Its buffers stay: memory that is
  // given back and taken again costs the kernel a zeroed page each time.
  void Clear() {
    Size = 0;
    Prefix.clear();
    FirstNameLine = 0;
    Body.part.reset();
    Body.events.clear();
    Body.records.clear();
    Tail.reset();
    Done = {};
  }
};

// Runs on a worker: the facts of the chunk's lines up to its first name
// line, and the records and warnings from there on.
void ExamineChunk(Chunk& chunk, std::string_view file) {
  text::LineReader* reader = chunk.Lines.get();
  text::OpenTextLines(*reader, {chunk.Text.get(), chunk.Size});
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
  if (chunk.Body.part != nullptr) consumer.JoinPart(*chunk.Body.part);
  assembler.Continue(*chunk.Tail, before);
  return true;
}

// Reads from fd until size bytes are held in text or the file ends. Returns
// false with error set when a read fails.
bool ReadUpTo(int fd, char* text, std::size_t& held, std::size_t size, bool& at_end, int& error) {
  while (held < size) {
    const ssize_t got = ::read(fd, text + held, size - held);
    if (got > 0) {
      held += static_cast<std::size_t>(got);
    } else if (got == 0) {
      at_end = true;
      return true;
    } else if (errno != EINTR) {
      error = errno;
      return false;
    }
  }
  return true;
}

}  // namespace

ReadStatus ReadRecordsInParallel(int fd, std::string_view file, RecordConsumer& consumer,
                                 work::WorkQueue& queue, int& error, const ChunkSizes& sizes) {
  error = 0;
  struct stat info;
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (queue.workers() == 0 || !regular) {
    auto reader = std::make_unique<text::LineReader>();
    text::OpenFileLines(*reader, fd);
    const ReadStatus status = ReadRecords(*reader, file, consumer);
    error = reader->Error;
    return status;
  }

  RecordAssembler assembler(file, consumer);
  // Enough chunks under way to keep every worker busy while the oldest is
  // assembled, and no more: memory stays bounded, however many threads a
  // run is given.
  const std::size_t in_flight = std::min<std::size_t>(queue.workers(), 62) + 2;
  std::deque<std::unique_ptr<Chunk>> chunks;
  std::vector<std::unique_ptr<Chunk>> spare;  // assembled, to be filled again
  // The bytes after the last line feed of the latest read, which begin the
  // next chunk.
  std::unique_ptr<char[]> carry;
  std::size_t carried = 0;
  bool at_end = false;
  bool long_line = false;  // the rest is read on this thread
  off_t long_line_offset = 0;
  off_t offset = ::lseek(fd, 0, SEEK_CUR);  // of the next chunk's first byte
  if (offset < 0) offset = 0;
  off_t read_end = offset;  // one past the last byte read

  // One pass reads ahead of each piece as far as the longest piece and its
  // line end could reach, and takes no piece that starts closer than that to
  // a read that fails. So a chunk is assembled only once that much past its
  // end is read (or the file has ended), and what a failed read leaves is
  // put through one pass's rule on this thread.
  constexpr off_t kReach = kDatafileLineLimit + 1;
  std::unique_ptr<Chunk> broken;  // the bytes held when a read failed

  const auto next_chunk = [&]() -> bool {
    std::unique_ptr<Chunk> chunk;
    if (spare.empty()) {
      chunk = std::make_unique<Chunk>();
      chunk->Lines = std::make_unique<text::LineReader>();
    } else {
      chunk = std::move(spare.back());
      spare.pop_back();
    }
    chunk->Start = offset;
    std::size_t capacity = sizes.Target > carried ? sizes.Target : carried + 1;
    if (chunk->Capacity < capacity) {
      chunk->Text = std::make_unique_for_overwrite<char[]>(capacity);
      chunk->Capacity = capacity;
    }
    capacity = chunk->Capacity;
    std::size_t held = carried;
    if (carried != 0) std::memcpy(chunk->Text.get(), carry.get(), carried);
    std::size_t cut = 0;
    for (;;) {
      const bool read = ReadUpTo(fd, chunk->Text.get(), held, capacity, at_end, error);
      read_end = offset + static_cast<off_t>(held);
      if (!read) {
        chunk->Size = held;
        broken = std::move(chunk);
        return false;
      }
      const void* feed = held == 0 ? nullptr : ::memrchr(chunk->Text.get(), '\n', held);
      if (at_end) {
        cut = held;
        break;
      }
      if (feed != nullptr) {
        cut = static_cast<std::size_t>(static_cast<const char*>(feed) - chunk->Text.get()) + 1;
        break;
      }
      if (capacity >= sizes.LongLine) {
        long_line = true;
        long_line_offset = offset;
        return true;
      }
      auto grown = std::make_unique_for_overwrite<char[]>(capacity * 2);
      std::memcpy(grown.get(), chunk->Text.get(), held);
      chunk->Text = std::move(grown);
      capacity *= 2;
      chunk->Capacity = capacity;
    }
    carried = held - cut;
    if (carried != 0) {
      carry = std::make_unique_for_overwrite<char[]>(carried);
      std::memcpy(carry.get(), chunk->Text.get() + cut, carried);
    }
    chunk->Size = cut;
    offset += static_cast<off_t>(cut);
    if (cut != 0) {
      chunk->Body.part = consumer.NewPart();
      // Held by the queue of chunks before a worker may see it, so that no
      // failure here can free it under the worker.
      Chunk* job = chunk.get();
      chunks.push_back(std::move(chunk));
      try {
        job->Done = queue.Submit([job, file] { ExamineChunk(*job, file); });
      } catch (...) {
        chunks.pop_back();
        throw;
      }
    }
    return true;
  };

  // Workers may still hold chunks when this stops early or throws; they are
  // waited for before the chunks are freed.
  const auto settle = [&chunks] {
    for (auto& rest : chunks) {
      if (rest->Done.valid()) rest->Done.wait();
    }
    chunks.clear();
  };
  bool refused = false;
  bool read_failed = false;
  try {
    for (;;) {
      while (!at_end && !long_line && !read_failed &&
             (chunks.size() < in_flight ||
              (!chunks.empty() && read_end < chunks.front()->End() + kReach))) {
        if (!next_chunk()) read_failed = true;
      }
      if (chunks.empty()) break;
      if (read_failed && chunks.front()->End() + kReach > read_end) break;
      std::unique_ptr<Chunk> chunk = std::move(chunks.front());
      chunks.pop_front();
      chunk->Done.get();  // a worker's std::bad_alloc comes out here
      // After a failed read, the chunks read before it still count.
      if (!Assemble(*chunk, assembler, file, consumer)) {
        refused = true;
        settle();
        break;
      }
      chunk->Clear();
      spare.push_back(std::move(chunk));
    }
  } catch (...) {
    settle();
    throw;
  }
  if (refused) return ReadStatus::kStopped;
  if (read_failed) {
    // The chunks left and the bytes of the failed read, as one text.
    const off_t start = chunks.empty() ? broken->Start : chunks.front()->Start;
    std::string rest;
    rest.reserve(static_cast<std::size_t>(read_end - start));
    for (const auto& chunk : chunks) rest.append(chunk->Text.get(), chunk->Size);
    settle();
    rest.append(broken->Text.get(), broken->Size);
    auto reader = std::make_unique<text::LineReader>();
    text::OpenTextLines(*reader, rest);
    std::string_view line;
    while (read_end - (start + static_cast<off_t>(reader->Begin)) >= kReach &&
           text::ReadLinePiece(*reader, kDatafileLineLimit, line)) {
      if (!assembler.Take(ExamineLine(line))) return ReadStatus::kStopped;
    }
    return ReadStatus::kReadError;
  }
  if (long_line) {
    // From the start of the long line on, as one pass would read it.
    if (::lseek(fd, long_line_offset, SEEK_SET) < 0) {
      error = errno;
      return ReadStatus::kReadError;
    }
    auto reader = std::make_unique<text::LineReader>();
    text::OpenFileLines(*reader, fd);
    std::string_view line;
    while (text::ReadLinePiece(*reader, kDatafileLineLimit, line)) {
      if (!assembler.Take(ExamineLine(line))) return ReadStatus::kStopped;
    }
    if (reader->Error != 0) {
      error = reader->Error;
      return ReadStatus::kReadError;
    }
  }
  return assembler.Finish() ? ReadStatus::kDone : ReadStatus::kStopped;
}

}  // namespace skyl::datafile
