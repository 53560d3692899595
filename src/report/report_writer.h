// Planets-in-signs report: for each planet and each sign, in table order, the
// people of a list who have that planet in that sign, in list order, with the
// degree of a position near the start or end of its sign and a retrograde mark.
#ifndef SKYL_REPORT_REPORT_WRITER_H_
#define SKYL_REPORT_REPORT_WRITER_H_

#include <cstdio>
#include <string>

#include "lls/lls.h"

namespace skyl::report {

// Appends the report on the person records of people to out. Moves the list's
// cursor but changes no item.
void FormatReport(lls::List people, std::string& out);

// Appends the report to the file at path, creating it if need be. Prints its
// progress line and, for an empty list, its no-data line to console. Returns
// false, after printing the reason, when the file cannot be opened or written.
// Everything the report needs is allocated before the file is opened: when
// memory runs out, std::bad_alloc comes out and the file is as it was.
bool WriteReport(const char* path, lls::List people, std::FILE* console);

// The same to fd, already open (standard output, when it is the file at path),
// after flushing console; path names the output in the messages. fd stays
// open.
bool WriteReportTo(int fd, const char* path, lls::List people, std::FILE* console);

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_WRITER_H_
