// The report writer's threads: the caller and the queue's workers, run as one
// team over two kinds of task. First conversions: the caller fills staging
// slots (numbered 0 to slots - 1) with people and posts them; a conversion
// turns a slot into columns. Then pieces: each of a number of planets is cut
// into the same number of pieces, planets are released in order, and a piece
// of a released planet fills its part of that planet's text.
//
// Only the caller (the thread that made the team) calls its methods; the
// tasks run on the workers and, whenever the caller waits, on the caller.
// Everything the team needs is allocated when it starts, so that later steps
// allocate nothing.
#ifndef SKYL_REPORT_REPORT_TEAM_H_
#define SKYL_REPORT_REPORT_TEAM_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

#include "work/work_queue.h"

namespace skyl::report {

class ReportTeam {
 public:
  using Convert = std::function<void(std::size_t slot)>;
  using Piece = std::function<void(std::size_t planet, std::size_t piece)>;

  // convert may throw std::bad_alloc, which fails the conversions; piece
  // must not throw.
  ReportTeam(Convert convert, Piece piece)
      : convert_(std::move(convert)), piece_(std::move(piece)) {}
  // Stops the workers, after the tasks that they are running.
  ~ReportTeam();
  ReportTeam(const ReportTeam&) = delete;
  ReportTeam& operator=(const ReportTeam&) = delete;

  // Readies slots staging slots (all free) and planets, and starts one task
  // per worker of queue. Throws std::bad_alloc; then no task runs.
  void Start(work::WorkQueue& queue, std::size_t slots, std::size_t planets);

  // A free slot for the caller to fill; while there is none, runs posted
  // conversions.
  std::size_t TakeFreeSlot();
  // Hands a filled slot over for conversion.
  void PostSlot(std::size_t slot);
  // Whether a conversion has failed so far.
  bool ConversionFailed();
  // Waits until every posted slot is converted. Returns false when a
  // conversion failed.
  bool FinishConversions();

  // Sets the number of pieces of every planet; before the first release.
  void SetPiecesPerPlanet(std::size_t pieces);
  // Lets the pieces of the next planet (0 first) run.
  void ReleasePlanet();
  // Waits until every piece of planet is done, running some of them.
  void WaitPlanet(std::size_t planet);

 private:
  // Runs tasks until the team stops.
  void Work();
  // Runs one task that is ready, if any, with lock held on entry and exit
  // (released while the task runs). Returns whether it ran one.
  bool RunOne(std::unique_lock<std::mutex>& lock);

  Convert convert_;
  Piece piece_;
  std::mutex mutex_;
  std::condition_variable work_;      // workers wait here for tasks
  std::condition_variable progress_;  // the caller waits here for tasks to end
  std::vector<std::size_t> free_;     // slots, with room for all of them
  std::vector<std::size_t> posted_;
  std::size_t converting_ = 0;  // posted and not yet converted
  bool failed_ = false;
  std::size_t pieces_per_planet_ = 0;
  std::size_t released_ = 0;              // planets whose pieces may run
  std::size_t next_piece_ = 0;            // pieces numbered planet by planet
  std::vector<std::size_t> pieces_done_;  // by planet
  bool stopping_ = false;
  std::vector<std::future<void>> workers_;
};

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_TEAM_H_
