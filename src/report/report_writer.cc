#include "report/report_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "chart/person.h"
#include "report/people_columns.h"
#include "report/report_buffers.h"
#include "report/report_layout.h"
#include "report/report_text.h"
#include "work/ordered_pipeline.h"

namespace skyl::report {

using chart::PersonRecord;
using chart::PlanetCount;

// Everything of one report of at least one person: the columns of its
// people, its layout, and the texts of the planets under way, with the
// pipeline whose jobs format them.
class PreparedReport::Job {
 public:
  // Makes the columns and every buffer. Throws std::bad_alloc.
  Job(lls::List people, work::WorkQueue& queue, const work::Tuning& tune);
  std::size_t Bytes() const { return layout_.Total; }
  // Writes the report; allocates nothing.
  void Put(Output& out);

 private:
  // People copied from the list, to be turned into the columns of Chunk.
  struct Conversion {
    std::unique_ptr<PersonRecord[]> People;
    std::size_t Count = 0;
    PeopleChunk* Chunk = nullptr;
  };
  // A piece of a planet's entry lines.
  struct Piece {
    PlanetText* Text = nullptr;
    std::size_t Index = 0;
  };

  void Convert(lls::List people, work::WorkQueue& queue, std::size_t window);
  // Lays planet out and hands its pieces to the workers.
  void Release(int planet);

  const std::size_t chunk_people_;
  const std::size_t piece_chunks_;
  const std::size_t in_flight_;
  std::vector<std::unique_ptr<PeopleChunk>> chunks_;
  Layout layout_;
  std::vector<PlanetText> texts_;  // planet p in texts_[p % in_flight_]
  // Last, so that its jobs end before what they use goes.
  std::unique_ptr<work::OrderedPipeline<Piece>> pieces_;
};

PreparedReport::Job::Job(lls::List people, work::WorkQueue& queue, const work::Tuning& tune)
    : chunk_people_(std::clamp<std::size_t>(tune.ReportChunkPeople, 1, kChunkPeopleMax)),
      piece_chunks_(std::max<std::size_t>(tune.ReportPieceChunks, 1)),
      in_flight_(queue.workers() == 0
                     ? 1
                     : std::clamp<std::size_t>(tune.ReportPlanetsInFlight, 1, PlanetCount)) {
  // A chunk of people for each worker and two more, within the window
  // however many threads a run is given: memory stays bounded.
  Convert(people, queue,
          std::min<std::size_t>(static_cast<std::size_t>(queue.workers()) + 2,
                                std::max<std::size_t>(tune.ReportChunkWindow, 1)));
  layout_ = MakeLayout(chunks_, piece_chunks_);
  texts_.resize(in_flight_);
  for (PlanetText& text : texts_) MakeRoom(layout_, text);
  pieces_ = std::make_unique<work::OrderedPipeline<Piece>>(
      queue, in_flight_ * layout_.Pieces,
      [this](Piece& piece) { FormatPiece(layout_, chunks_, *piece.Text, piece.Index); });
  pieces_->MakeJobs();
}

// One walk of the list, a chunk at a time; the chunks are turned into
// columns on the workers while the walk goes on.
void PreparedReport::Job::Convert(lls::List people, work::WorkQueue& queue, std::size_t window) {
  work::OrderedPipeline<Conversion> conversions(queue, window, [](Conversion& conversion) {
    conversion.Chunk->Fill(std::span(conversion.People.get(), conversion.Count), LineEnds(),
                           kEntryIndent.size());
  });
  // The next conversion to fill, once one under way has made room.
  auto next = [&]() -> Conversion& {
    if (conversions.full()) {
      conversions.Wait();
      conversions.Pop();
    }
    Conversion& conversion = conversions.Prepare();
    if (conversion.People == nullptr) {
      conversion.People = std::make_unique_for_overwrite<PersonRecord[]>(chunk_people_);
    }
    conversion.Count = 0;
    return conversion;
  };
  auto submit = [&](Conversion& conversion) {
    chunks_.push_back(std::make_unique<PeopleChunk>());
    conversion.Chunk = chunks_.back().get();
    conversions.Submit();
  };
  Conversion* conversion = &next();
  for (int more = lls::GoFirst(people); more == 1; more = lls::GoNext(people)) {
    lls::CopyCurrent(people, &conversion->People[conversion->Count]);
    if (++conversion->Count == chunk_people_) {
      submit(*conversion);
      conversion = &next();
    }
  }
  if (conversion->Count != 0) submit(*conversion);
  while (conversions.size() != 0) {
    conversions.Wait();
    conversions.Pop();
  }
}

void PreparedReport::Job::Release(int planet) {
  PlanetText& text = texts_[static_cast<std::size_t>(planet) % in_flight_];
  LayOutPlanet(layout_, chunks_, planet, text);
  for (std::size_t j = 0; j < layout_.Pieces; ++j) {
    pieces_->Prepare() = Piece{&text, j};
    pieces_->Submit();
  }
}

void PreparedReport::Job::Put(Output& out) {
  const std::size_t first = std::min<std::size_t>(in_flight_, PlanetCount);
  for (std::size_t p = 0; p < first; ++p) Release(static_cast<int>(p));
  out.Write(kHeader);
  for (int p = 0; p < PlanetCount && !out.failed(); ++p) {
    for (std::size_t j = 0; j < layout_.Pieces; ++j) {
      pieces_->Wait();
      pieces_->Pop();
    }
    const PlanetText& text = texts_[static_cast<std::size_t>(p) % in_flight_];
    out.Write(std::string_view(text.Section.get(), layout_.SectionBytes[p]));
    const std::size_t next = static_cast<std::size_t>(p) + in_flight_;
    if (next < PlanetCount) Release(static_cast<int>(next));
  }
  // After a failed write, the pieces still under way.
  pieces_->Clear();
  out.Write(kTrailer);
}

PreparedReport::PreparedReport(lls::List people, work::WorkQueue& queue, const work::Tuning& tune) {
  if (lls::GoFirst(people) != 0) job_ = std::make_unique<Job>(people, queue, tune);
}

PreparedReport::~PreparedReport() = default;

namespace {

// Writes the report of report (job, or none for an empty list) to out.
void Put(PreparedReport::Job* job, Output& out) {
  if (job != nullptr) return job->Put(out);
  out.Write(kHeader);
  out.Write(kNoData);
  out.Write(kTrailer);
}

}  // namespace

std::unique_ptr<PreparedReport> PrepareReport(lls::List people, work::WorkQueue& queue,
                                              const work::Tuning& tune) {
  try {
    return std::make_unique<PreparedReport>(people, queue, tune);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int WriteReport(PreparedReport& report, int fd) {
  Output output(nullptr, fd);
  Put(report.job_.get(), output);
  if (!output.failed()) return 0;
  return output.error() != 0 ? output.error() : EIO;
}

void FormatReport(lls::List people, std::string& out, work::WorkQueue& queue,
                  const work::Tuning& tune) {
  PreparedReport report(people, queue, tune);
  Output output(&out, -1);
  output.Reserve(report.job_ != nullptr ? report.job_->Bytes()
                                        : kHeader.size() + kNoData.size() + kTrailer.size());
  Put(report.job_.get(), output);
}

}  // namespace skyl::report
