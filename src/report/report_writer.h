// Planets-in-signs report: for each planet and each sign, in table order, the
// people of a list who have that planet in that sign, in list order, with the
// degree of a position near the start or end of its sign and a retrograde mark.
//
// The report is formatted on the threads of a work queue, in pieces that are
// put together in order, so that its bytes are the same with any number of
// threads. Everything it needs is allocated before its first byte is written.
#ifndef SKYL_REPORT_REPORT_WRITER_H_
#define SKYL_REPORT_REPORT_WRITER_H_

#include <cstddef>
#include <cstdio>
#include <string>

#include "lls/lls.h"
#include "work/work_queue.h"

namespace skyl::report {

// How the work is cut up; the bytes of the report do not depend on it.
struct ReportPieces {
  std::size_t ChunkPeople = 1024;  // people turned into columns in one task (1 to 65536)
  std::size_t PieceChunks = 16;    // chunks of one planet formatted in one task (at least 1)
  // Planets whose text may be held at once when the queue has workers; with
  // none, one.
  std::size_t PlanetsInFlight = 2;
};

enum class ReportStatus {
  kWritten,
  kOpenFailed,   // the file could not be opened; nothing written
  kWriteFailed,  // a write or the close failed
  kOutOfMemory,  // not enough memory; nothing written
};

// Appends the report on the person records of people to out. Moves the list's
// cursor but changes no item. Throws std::bad_alloc, with out unchanged.
void FormatReport(lls::List people, std::string& out, work::WorkQueue& queue,
                  const ReportPieces& pieces = ReportPieces{});

// Appends the report to the file at path, creating it if need be. Prints its
// progress line and, for an empty list, its no-data line to console, and on
// failure the reason: "unable to open %s for writing\n", "unable to write
// %s\n" or "out of memory\n". Everything the report needs is allocated before
// the file is opened, so that lack of memory leaves it as it was (or absent);
// no exception escapes.
ReportStatus WriteReport(const char* path, lls::List people, std::FILE* console,
                         work::WorkQueue& queue, const ReportPieces& pieces = ReportPieces{});

// The same to fd, already open (standard output, when it is the file at
// path), after flushing console so that the two keep their order; path names
// the output in the messages. fd stays open.
ReportStatus WriteReportTo(int fd, const char* path, lls::List people, std::FILE* console,
                           work::WorkQueue& queue, const ReportPieces& pieces = ReportPieces{});

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_WRITER_H_
