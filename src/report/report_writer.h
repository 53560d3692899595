// Planets-in-signs report: for each planet and each sign, in table order, the
// people of a list who have that planet in that sign, in list order, with the
// degree of a position near the start or end of its sign and a retrograde mark.
//
// The report is made in two steps: preparing it turns the people into columns
// and lays the whole report out, allocating everything it needs; writing it
// then allocates nothing, so that lack of memory can only stop a report before
// its first byte. Both run their jobs on the workers of a work queue, in order,
// so that the bytes are the same on any number of threads. Only the queue's
// owner calls these functions. Nothing here prints: the caller tells the user.
#ifndef SKYL_REPORT_REPORT_WRITER_H_
#define SKYL_REPORT_REPORT_WRITER_H_

#include <memory>
#include <string>

#include "lls/lls.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::report {

// A report prepared and not yet written. How tune's report numbers cut the
// work up changes none of its bytes.
class PreparedReport {
 public:
  class Job;  // of a list that holds someone

  // Reads the person records of people (moving the list's cursor, changing
  // no item) and prepares their report. Throws std::bad_alloc.
  PreparedReport(lls::List people, work::WorkQueue& queue, const work::Tuning& tune);
  ~PreparedReport();
  PreparedReport(const PreparedReport&) = delete;
  PreparedReport& operator=(const PreparedReport&) = delete;

  // Whether the list was empty: the report then says there is no data.
  bool empty() const { return job_ == nullptr; }

 private:
  friend int WriteReport(PreparedReport& report, int fd);
  friend void FormatReport(lls::List people, std::string& out, work::WorkQueue& queue,
                           const work::Tuning& tune);
  std::unique_ptr<Job> job_;  // none for an empty list
};

// Prepares the report of people as PreparedReport does; null when memory runs
// out (then nothing is left of it).
std::unique_ptr<PreparedReport> PrepareReport(lls::List people, work::WorkQueue& queue,
                                              const work::Tuning& tune);

// Writes report, once, to fd, open for writing; fd stays open. Allocates
// nothing. Returns 0, or the errno of the write that failed: the bytes before
// it are written, none after it.
int WriteReport(PreparedReport& report, int fd);

// Appends the report on the person records of people to out, as
// PreparedReport and WriteReport would write it. Throws std::bad_alloc, with
// out unchanged.
void FormatReport(lls::List people, std::string& out, work::WorkQueue& queue,
                  const work::Tuning& tune = work::Tuning{});

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_WRITER_H_
