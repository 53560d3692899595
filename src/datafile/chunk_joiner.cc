#include "datafile/chunk_joiner.h"

#include <cstring>

namespace skyl::datafile {

void ExamineChunk(Chunk& chunk, std::string_view file, const BatchRun& run) {
  ChunkFacts& found = chunk.Found;
  found.Prefix.clear();
  found.FirstNameLine = 0;
  found.Body.Clear();
  const ChunkBytes& bytes = chunk.Bytes;
  found.HasFeed = FindChunkBody(bytes, found.BodyBegin, found.BodyEnd);
  if (!found.HasFeed) return;
  const char* const text = bytes.Text;

  text::LineCursor lines;
  text::OpenTextLines(lines, {text + found.BodyBegin, found.BodyEnd - found.BodyBegin});
  std::string_view line;
  long long number = 0;
  while (text::ReadLinePiece(lines, kDatafileLineLimit, line)) {
    ++number;
    const LineFacts facts = ExamineLine(line);
    switch (facts.What) {
      case LineFacts::kSkip:
        if (!found.Prefix.empty() && found.Prefix.back().What == LineFacts::kSkip) {
          ++found.Prefix.back().Argument;
        } else {
          found.Prefix.push_back({LineFacts::kSkip, 0, 0, 0, 1});
        }
        break;
      case LineFacts::kName: {
        found.FirstNameLine = number;
        // Records that the join does not read are made in the worker's own
        // batch, which its caches keep: made in the chunk's, they went to
        // memory that another worker had held last, a miss a line.
        thread_local RecordBatch own;
        RecordBatch& body = run.JoinReadsRecords() ? found.Body : own;
        body.Clear();
        body.File = file;
        RecordAssembler& tail = found.Tail;
        tail = RecordAssembler(body);
        tail.SkipLines(number - 1);
        tail.Take(facts);
        while (text::ReadLinePiece(lines, kDatafileLineLimit, line)) {
          tail.Take(ExamineLine(line, tail.NextPlanet()));
        }
        run.Step(found.Slot, body);
        if (&body != &found.Body) {
          found.Body.File = file;
          found.Body.Warnings = body.Warnings;
        }
        return;
      }
      case LineFacts::kPlanet:
        found.Prefix.push_back(
            {LineFacts::kPlanet, static_cast<std::uint8_t>(facts.Planet),
             static_cast<std::int8_t>(facts.Entry.Degree),
             static_cast<std::int8_t>(facts.Entry.Minute),
             static_cast<std::uint32_t>(facts.Entry.SignCode * 2 + facts.Entry.Retrograde)});
        break;
      case LineFacts::kNameWithoutEquals:
      case LineFacts::kEnd:
        found.Prefix.push_back({facts.What, 0, 0, 0, 0});
        break;
      case LineFacts::kDetail:
        // The line stays in the chunk's bytes, which the join still holds: a
        // piece is shorter than 256 bytes, and a chunk than 4 GiB.
        found.Prefix.push_back(
            {LineFacts::kDetail, static_cast<std::uint8_t>(facts.Name.size()), 0, 0,
             static_cast<std::uint32_t>(facts.Name.data() - (text + found.BodyBegin))});
        break;
    }
  }
}

ChunkJoiner::ChunkJoiner(std::string_view file, BatchRun& run, std::size_t slot, off_t base,
                         std::size_t batch_most)
    : run_(run),
      slot_(slot),
      batch_most_(batch_most == 0 ? 1 : batch_most),
      assembler_(own_),
      seam_start_(base) {
  own_.File = file;
}

void ChunkJoiner::TakeText(std::string_view text, off_t reach_end) {
  text::OpenTextLines(seam_lines_, text);
  std::string_view line;
  while ((reach_end < 0 ||
          reach_end - (seam_start_ + static_cast<off_t>(seam_lines_.Begin)) >= kPieceReach) &&
         text::ReadLinePiece(seam_lines_, kDatafileLineLimit, line)) {
    assembler_.Take(ExamineLine(line, assembler_.NextPlanet()));
  }
}

bool ChunkJoiner::Flush() {
  const bool taken = run_.StepAndJoin(slot_, own_);
  own_.Clear();
  return taken;
}

bool ChunkJoiner::Join(Chunk& chunk) {
  const ChunkBytes& bytes = chunk.Bytes;
  ChunkFacts& found = chunk.Found;
  const char* text = bytes.Text;
  if (found.HasFeed) {
    // The open line ends in the chunk's first line feed.
    seam_.append(text, found.BodyBegin);
    TakeText(seam_);
    const long long before = assembler_.lines();
    for (const PackedFacts& packed : found.Prefix) {
      LineFacts facts{packed.What, 0, {}, {}};
      switch (packed.What) {
        case LineFacts::kSkip:
          assembler_.SkipLines(packed.Argument);
          continue;
        case LineFacts::kPlanet:
          facts.Planet = static_cast<std::int8_t>(packed.Planet);
          facts.Entry = {static_cast<std::int32_t>(packed.Argument >> 1), packed.Degree,
                         packed.Minute, static_cast<std::int32_t>(packed.Argument & 1)};
          break;
        case LineFacts::kDetail:
          facts.Name = {text + found.BodyBegin + packed.Argument, packed.Planet};
          break;
        case LineFacts::kName:  // never in a prefix
        case LineFacts::kNameWithoutEquals:
        case LineFacts::kEnd:
          break;
      }
      assembler_.Take(facts);
    }
    if (found.FirstNameLine != 0) {
      // The first name line closes what the chunks before left open; the
      // records before it go first.
      assembler_.CloseForNameAt(before + found.FirstNameLine);
      if (!Flush()) return false;
      RecordBatch& body = found.Body;
      body.LinesBefore = before;
      if (!run_.Join(found.Slot, body)) return false;
      assembler_.Continue(found.Tail, before);
    }
    seam_.assign(text + found.BodyEnd, bytes.Held - found.BodyEnd);
    seam_start_ = bytes.Start + static_cast<off_t>(found.BodyEnd);
  } else {
    seam_.append(text, bytes.Held);
  }
  if (bytes.AtEnd) {
    TakeText(seam_);
  } else if (seam_.size() >= static_cast<std::size_t>(2 * kPieceReach)) {
    // A line that runs on over chunks: the pieces that the bytes after them
    // already fix are taken now, so that a line of any length holds few
    // bytes.
    TakeText(seam_, seam_start_ + static_cast<off_t>(seam_.size()));
    seam_start_ += static_cast<off_t>(seam_lines_.Begin);
    seam_.erase(0, seam_lines_.Begin);
  }
  // Chunks without a name line add their warnings here.
  if (own_.size() + own_.Warnings.size() >= batch_most_) return Flush();
  return true;
}

bool ChunkJoiner::JoinUpTo(std::string_view bytes, off_t failure) {
  seam_.append(bytes);
  TakeText(seam_, failure);
  return Flush();
}

bool ChunkJoiner::Finish() {
  assembler_.Finish();
  return Flush();
}

}  // namespace skyl::datafile
