#include "report/report_writer.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "chart/person.h"
#include "files/file_output.h"
#include "report/people_columns.h"
#include "report/report_buffers.h"
#include "report/report_team.h"

namespace skyl::report {

namespace {

using chart::PersonRecord;
using chart::PlanetCount;
using chart::SignCount;

constexpr std::string_view kHeader =
    "*** A List of People's Planets in Each Sign\n\n"
    "*** Skyledger version 1.00\n"
    "*** (c) Skyledger contributors <skyledger@example.org>\n"
    "*** https://skyledger.example.org/\n";
constexpr std::string_view kNoData = "\n\nNO DATA =(\n";
constexpr std::string_view kTrailer = "\n-- end of list\n";

// The end of an entry line: " [d deg]", " [retrograde]" or
// " [d deg, retrograde]" as the degree and the mark ask, then the newline.
LineEnd MakeLineEnd(std::int32_t degree, bool retrograde) {
  LineEnd end{};
  char* p = end.Text;
  // A degree is shown in the first six and the last five degrees of a sign.
  const bool show_degree = degree <= 5 || degree > 24;
  if (show_degree || retrograde) {
    *p++ = ' ';
    *p++ = '[';
    if (show_degree) {
      p = std::to_chars(p, end.Text + sizeof end.Text, degree).ptr;
      std::memcpy(p, " deg", 4);
      p += 4;
      if (retrograde) {
        std::memcpy(p, ", ", 2);
        p += 2;
      }
    }
    if (retrograde) {
      std::memcpy(p, "retrograde", 10);
      p += 10;
    }
    *p++ = ']';
  }
  *p++ = '\n';
  end.Length = static_cast<std::size_t>(p - end.Text);
  return end;
}

constexpr std::string_view kEntryIndent = "   ";
// Room that an entry line's fixed-size moves may write past its start.
constexpr std::size_t kLineRoom = 128;
static_assert(kEntryIndent.size() + kNameCopy <= kLineRoom);
static_assert(kEntryIndent.size() + chart::kPersonNameSize + sizeof(LineEnd::Text) <= kLineRoom);

// A planet's heading and a group's header.
std::size_t PlanetHeadingBytes(int p) {
  return 4 + chart::PlanetNameTable[p].size() + 1;  // "\n** %s\n"
}
std::size_t GroupHeaderBytes(int p, int s) {
  // "\n  %s in %s\n"
  return 3 + chart::PlanetNameTable[p].size() + 4 + chart::SignNameTable[s].size() + 1;
}
char* PutText(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The shape of the report, from the chunks' group bytes.
struct Layout {
  std::size_t GroupBytes[PlanetCount][SignCount] = {};
  std::size_t SectionBytes[PlanetCount] = {};
  std::size_t Pieces = 0;  // of each planet
  std::size_t LargestSection = 0;
  std::size_t Total = 0;  // the whole report
};

// One planet's text being made: its section, and where each piece starts
// writing each sign group's lines; piece j's lines of sign s end where piece
// j + 1's start.
struct PlanetText {
  std::unique_ptr<char[]> Section;
  std::unique_ptr<std::size_t[]> Starts;  // (Pieces + 1) rows of SignCount
  int Planet = -1;
};

// Everything of one report. Members are destroyed in reverse order, so the
// team stops before what its tasks use goes away.
class ReportJob {
 public:
  ReportJob(lls::List people, work::WorkQueue& queue, const ReportPieces& pieces)
      : people_(people),
        queue_(queue),
        chunk_people_(std::clamp<std::size_t>(pieces.ChunkPeople, 1, kChunkPeopleMax)),
        piece_chunks_(std::max<std::size_t>(pieces.PieceChunks, 1)),
        in_flight_(queue.workers() == 0
                       ? 1
                       : std::clamp<std::size_t>(pieces.PlanetsInFlight, 1, PlanetCount)) {}

  // Makes the columns and every buffer. Throws std::bad_alloc.
  void Prepare(Output& out);
  // Writes the report; allocates nothing.
  void Put(Output& out);

 private:
  void Convert(std::size_t slot);
  void LayOut(int planet, PlanetText& text);
  void FormatPiece(std::size_t planet, std::size_t piece);
  std::size_t PieceCount() const { return (chunks_.size() + piece_chunks_ - 1) / piece_chunks_; }

  struct Staging {
    std::unique_ptr<PersonRecord[]> People;
    std::size_t Count = 0;
    PeopleChunk* Chunk = nullptr;
  };

  static const LineEndTable& LineEnds() {
    static const LineEndTable ends(MakeLineEnd);
    return ends;
  }

  lls::List people_;
  work::WorkQueue& queue_;
  const std::size_t chunk_people_;
  const std::size_t piece_chunks_;
  const std::size_t in_flight_;
  std::vector<std::unique_ptr<PeopleChunk>> chunks_;
  std::vector<Staging> staging_;
  Layout layout_;
  std::vector<PlanetText> texts_;  // planet p in texts_[p % in_flight_]
  ReportTeam team_{[this](std::size_t slot) { Convert(slot); },
                   [this](std::size_t planet, std::size_t piece) { FormatPiece(planet, piece); }};
};

void ReportJob::Convert(std::size_t slot) {
  const Staging& staging = staging_[slot];
  staging.Chunk->Fill(std::span(staging.People.get(), staging.Count), LineEnds(),
                      kEntryIndent.size());
}

void ReportJob::Prepare(Output& out) {
  // A chunk of people for each worker, and no more than 64 however many
  // threads a run is given: memory stays bounded.
  const std::size_t slots = std::min<std::size_t>(queue_.workers(), 62) + 2;
  staging_.resize(slots);
  for (Staging& staging : staging_) {
    staging.People = std::make_unique_for_overwrite<PersonRecord[]>(chunk_people_);
  }
  team_.Start(queue_, slots, PlanetCount);

  // One walk of the list, a chunk at a time; the chunks are converted on
  // the workers while the walk goes on.
  std::size_t slot = team_.TakeFreeSlot();
  for (int more = lls::GoFirst(people_); more == 1; more = lls::GoNext(people_)) {
    Staging& staging = staging_[slot];
    lls::CopyCurrent(people_, &staging.People[staging.Count]);
    if (++staging.Count == chunk_people_) {
      chunks_.push_back(std::make_unique<PeopleChunk>());
      staging.Chunk = chunks_.back().get();
      team_.PostSlot(slot);
      if (team_.ConversionFailed()) throw std::bad_alloc();
      slot = team_.TakeFreeSlot();
      staging_[slot].Count = 0;
    }
  }
  if (staging_[slot].Count != 0) {
    chunks_.push_back(std::make_unique<PeopleChunk>());
    staging_[slot].Chunk = chunks_.back().get();
    team_.PostSlot(slot);
  }
  if (!team_.FinishConversions()) throw std::bad_alloc();
  staging_.clear();

  layout_.Pieces = PieceCount();
  layout_.Total = kHeader.size() + kTrailer.size();
  for (int p = 0; p < PlanetCount; ++p) {
    std::size_t section = PlanetHeadingBytes(p);
    for (int s = 0; s < SignCount; ++s) {
      std::size_t bytes = 0;
      for (const auto& chunk : chunks_) bytes += chunk->GroupBytes(p, s);
      layout_.GroupBytes[p][s] = bytes;
      if (bytes != 0) section += GroupHeaderBytes(p, s) + bytes;
    }
    layout_.SectionBytes[p] = section;
    layout_.LargestSection = std::max(layout_.LargestSection, section);
    layout_.Total += section;
  }
  texts_.resize(in_flight_);
  for (PlanetText& text : texts_) {
    text.Section = std::make_unique_for_overwrite<char[]>(layout_.LargestSection);
    text.Starts = std::make_unique_for_overwrite<std::size_t[]>((layout_.Pieces + 1) * SignCount);
  }
  out.Reserve(layout_.Total);
  team_.SetPiecesPerPlanet(layout_.Pieces);
}

// Writes planet's heading and group headers into text's section and works
// out where each piece's lines go.
void ReportJob::LayOut(int planet, PlanetText& text) {
  text.Planet = planet;
  const std::string_view name = chart::PlanetNameTable[planet];
  char* at = text.Section.get();
  at = PutText(at, "\n** ");
  at = PutText(at, name);
  at = PutText(at, "\n");
  std::size_t* starts = text.Starts.get();
  for (int s = 0; s < SignCount; ++s) {
    if (layout_.GroupBytes[planet][s] != 0) {
      at = PutText(at, "\n  ");
      at = PutText(at, name);
      at = PutText(at, " in ");
      at = PutText(at, chart::SignNameTable[s]);
      at = PutText(at, "\n");
    }
    std::size_t start = static_cast<std::size_t>(at - text.Section.get());
    for (std::size_t j = 0; j <= layout_.Pieces; ++j) {
      starts[j * SignCount + s] = start;
      if (j == layout_.Pieces) break;
      const std::size_t end = std::min(chunks_.size(), (j + 1) * piece_chunks_);
      for (std::size_t c = j * piece_chunks_; c < end; ++c)
        start += chunks_[c]->GroupBytes(planet, s);
    }
    at += layout_.GroupBytes[planet][s];
  }
  assert(static_cast<std::size_t>(at - text.Section.get()) == layout_.SectionBytes[planet]);
}

// Writes one piece's entry lines: the people of its chunks, in list order,
// each into its sign's group. Lines go in fixed-size moves while the piece's
// part of the group has room for them (the bytes they carry past a line's
// end are overwritten by the next line), and in exact copies near its end,
// which another piece's lines follow.
void ReportJob::FormatPiece(std::size_t planet, std::size_t piece) {
  PlanetText& text = texts_[planet % in_flight_];
  const int p = static_cast<int>(planet);
  char* section = text.Section.get();
  std::size_t at[SignCount];
  const std::size_t* ends = &text.Starts[(piece + 1) * SignCount];
  std::memcpy(at, &text.Starts[piece * SignCount], sizeof at);
  const LineEndTable& line_ends = LineEnds();
  const std::size_t last = std::min(chunks_.size(), (piece + 1) * piece_chunks_);
  for (std::size_t c = piece * piece_chunks_; c < last; ++c) {
    const PeopleChunk& chunk = *chunks_[c];
    const std::uint8_t* places = chunk.Places(p);
    const std::int8_t* degrees = chunk.Degrees(p);
    for (std::size_t i = 0; i < chunk.Count(); ++i) {
      const std::uint8_t place = places[i];
      if (place == 0) continue;  // a sign code that names no sign: in no group
      const bool retrograde = (place & kRetrograde) != 0;
      const int s = (place & ~kRetrograde) - 1;
      LineEnd wide;
      const LineEnd* end = &wide;
      if (degrees[i] != kWideDegree) {
        end = &line_ends(degrees[i], retrograde);
      } else {
        wide = line_ends.Make(chunk.WideDegree(i, p), retrograde);
      }
      const std::size_t length = chunk.NameLength(i);
      char* line = section + at[s];
      std::memcpy(line, kEntryIndent.data(), kEntryIndent.size());
      if (ends[s] - at[s] >= kLineRoom) {
        CopyInBlocks<kNameCopy>(line + kEntryIndent.size(), chunk.Name(i));
        CopyInBlocks<sizeof end->Text>(line + kEntryIndent.size() + length, end->Text);
      } else {
        std::memcpy(line + kEntryIndent.size(), chunk.Name(i), length);
        std::memcpy(line + kEntryIndent.size() + length, end->Text, end->Length);
      }
      at[s] += kEntryIndent.size() + length + end->Length;
    }
  }
  for (int s = 0; s < SignCount; ++s) assert(at[s] == ends[s]);
}

void ReportJob::Put(Output& out) {
  const std::size_t first = std::min<std::size_t>(in_flight_, PlanetCount);
  for (std::size_t p = 0; p < first; ++p) {
    LayOut(static_cast<int>(p), texts_[p]);
    team_.ReleasePlanet();
  }
  out.Write(kHeader);
  for (int p = 0; p < PlanetCount && !out.failed(); ++p) {
    team_.WaitPlanet(static_cast<std::size_t>(p));
    PlanetText& text = texts_[static_cast<std::size_t>(p) % in_flight_];
    out.Write(std::string_view(text.Section.get(), layout_.SectionBytes[p]));
    const std::size_t next = static_cast<std::size_t>(p) + in_flight_;
    if (next < PlanetCount) {
      LayOut(static_cast<int>(next), text);
      team_.ReleasePlanet();
    }
  }
  out.Write(kTrailer);
}

// Writes the whole report to out.
// The report's texts and buffers, all allocated before its first byte is
// written. Throws std::bad_alloc.
class PreparedReport {
 public:
  PreparedReport(Output& out, lls::List people, work::WorkQueue& queue, const ReportPieces& pieces)
      : empty_(lls::GoFirst(people) == 0) {
    if (empty_) {
      out.Reserve(kHeader.size() + kNoData.size() + kTrailer.size());
    } else {
      job_ = std::make_unique<ReportJob>(people, queue, pieces);
      job_->Prepare(out);
    }
  }
  bool empty() const { return empty_; }

  // Writes the report; allocates nothing.
  void Put(Output& out) {
    if (job_ != nullptr) return job_->Put(out);
    out.Write(kHeader);
    out.Write(kNoData);
    out.Write(kTrailer);
  }

 private:
  bool empty_;
  std::unique_ptr<ReportJob> job_;
};

// WriteReport and WriteReportTo: to fd, or to path opened here when fd < 0.
ReportStatus WriteReportOut(const char* path, int fd, lls::List people, std::FILE* console,
                            work::WorkQueue& queue, const ReportPieces& pieces) {
  std::fprintf(console, "Generating text %s...\n", path);
  // The output is opened only when all is at hand: lack of memory leaves
  // even a file that does not exist as it was.
  Output output(nullptr, -1);
  std::unique_ptr<PreparedReport> report;
  try {
    report = std::make_unique<PreparedReport>(output, people, queue, pieces);
  } catch (const std::bad_alloc&) {
    std::fprintf(console, "out of memory\n");
    return ReportStatus::kOutOfMemory;
  }
  const bool opened_here = fd < 0;
  if (opened_here) {
    fd = files::OpenForAppending(path);
    if (fd < 0) {
      std::fprintf(console, "unable to open %s for writing\n", path);
      return ReportStatus::kOpenFailed;
    }
  }
  output.SetDescriptor(fd);
  if (report->empty()) std::fprintf(console, "nothing to write; no data available\n");
  // The console text comes before the report where both share a file.
  std::fflush(console);
  report->Put(output);
  const bool closed = !opened_here || ::close(fd) == 0;
  if (output.failed() || !closed) {
    std::fprintf(console, "unable to write %s\n", path);
    return ReportStatus::kWriteFailed;
  }
  return ReportStatus::kWritten;
}

}  // namespace

void FormatReport(lls::List people, std::string& out, work::WorkQueue& queue,
                  const ReportPieces& pieces) {
  Output output(&out, -1);
  PreparedReport(output, people, queue, pieces).Put(output);
}

ReportStatus WriteReport(const char* path, lls::List people, std::FILE* console,
                         work::WorkQueue& queue, const ReportPieces& pieces) {
  return WriteReportOut(path, -1, people, console, queue, pieces);
}

ReportStatus WriteReportTo(int fd, const char* path, lls::List people, std::FILE* console,
                           work::WorkQueue& queue, const ReportPieces& pieces) {
  return WriteReportOut(path, fd, people, console, queue, pieces);
}

}  // namespace skyl::report
