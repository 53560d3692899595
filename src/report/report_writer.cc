#include "report/report_writer.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include <unistd.h>

#include "chart/person.h"
#include "report/people_columns.h"
#include "report/report_buffers.h"
#include "text/file_output.h"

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
static_assert(kEntryIndent.size() + kNameCopy + sizeof(LineEnd::Text) <= GroupText::kLineRoom);

// Appends one entry line: the indent, the name, the line end. The name and
// the line end go in fixed-size moves; the bytes they carry past their
// lengths are overwritten by the next line or never put.
void PutEntryLine(GroupText& text, const char* name, std::size_t length, const LineEnd& end) {
  char* line = text.ReserveLine();
  std::memcpy(line, kEntryIndent.data(), kEntryIndent.size());
  CopyInBlocks<kNameCopy>(line + kEntryIndent.size(), name);
  CopyInBlocks<sizeof end.Text>(line + kEntryIndent.size() + length, end.Text);
  text.CommitLine(kEntryIndent.size() + length + end.Length);
}

const LineEndTable& LineEnds() {
  static const LineEndTable table(MakeLineEnd);
  return table;
}

// Everything that the report needs, gathered and allocated before its first
// byte is written, so that lack of memory never leaves a report cut short:
// what the entry lines need of each person, and the sign groups' blocks,
// enough for the largest group of each sign.
struct PreparedReport {
  bool Empty = true;
  PeopleColumns Columns;
  GroupText Groups[SignCount];
};

// One walk of the list; throws std::bad_alloc when memory runs out.
void PrepareReport(lls::List people, PreparedReport& report) {
  std::size_t group_bytes[PlanetCount][SignCount] = {};
  PersonRecord working;
  for (int more = lls::GoFirst(people); more == 1; more = lls::GoNext(people)) {
    report.Empty = false;
    lls::CopyCurrent(people, &working);
    report.Columns.Add(working);
    const std::size_t line =
        kEntryIndent.size() + strnlen(working.PersonName, sizeof working.PersonName);
    for (int p = 0; p < PlanetCount; ++p) {
      const chart::PlanetEntry& entry = working.Planets[p];
      if (entry.SignCode < 1 || entry.SignCode > SignCount) continue;
      const bool retrograde = entry.Retrograde != 0;
      const std::size_t end =
          entry.Degree > kWideDegree && entry.Degree <= INT8_MAX
              ? LineEnds()(static_cast<std::int8_t>(entry.Degree), retrograde).Length
              : MakeLineEnd(entry.Degree, retrograde).Length;
      group_bytes[p][entry.SignCode - 1] += line + end;
    }
  }
  for (int s = 0; s < SignCount; ++s) {
    std::size_t largest = 0;
    for (int p = 0; p < PlanetCount; ++p) largest = std::max(largest, group_bytes[p][s]);
    report.Groups[s].Reserve(largest);
  }
}

// The planet part of the report: one pass over the people per planet writes
// that planet's twelve sign groups side by side, in list order, and the
// groups follow each other in sign order.
void PutPlanets(Sink& sink, PreparedReport& report) {
  const PeopleColumns& columns = report.Columns;
  const LineEndTable& line_ends = LineEnds();
  GroupText* groups = report.Groups;
  for (int p = 0; p < PlanetCount; ++p) {
    for (std::size_t c = 0; c < columns.ChunkCount(); ++c) {
      const PeopleChunk& chunk = columns.Chunk(c);
      const std::size_t n = columns.PeopleIn(c);
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t place = chunk.Place[p][i];
        if (place == 0) continue;  // a sign code that names no sign: in no group
        const bool retrograde = (place & kRetrograde) != 0;
        const std::int8_t degree = chunk.Degree[p][i];
        GroupText& group = groups[(place & ~kRetrograde) - 1];
        if (degree != kWideDegree) {
          PutEntryLine(group, chunk.Name[i], chunk.NameLength[i], line_ends(degree, retrograde));
        } else {
          PutEntryLine(group, chunk.Name[i], chunk.NameLength[i],
                       MakeLineEnd(columns.WideDegree(c, i, p), retrograde));
        }
      }
    }

    const std::string_view planet = chart::PlanetNameTable[p];
    sink.Put("\n** ");
    sink.Put(planet);
    sink.Put("\n");
    for (int s = 0; s < SignCount; ++s) {
      if (groups[s].Empty()) continue;
      sink.Put("\n  ");
      sink.Put(planet);
      sink.Put(" in ");
      sink.Put(chart::SignNameTable[s]);
      sink.Put("\n");
      groups[s].PutAndClear(sink);
    }
  }
}

// Writes the whole report.
void PutReport(Sink& sink, PreparedReport& report) {
  sink.Put(kHeader);
  if (!report.Empty) {
    PutPlanets(sink, report);
  } else {
    sink.Put(kNoData);
  }
  sink.Put(kTrailer);
  sink.Flush();
}

// The report on people to fd, or to the file at path opened for appending
// when fd is negative; path names the output in the messages.
bool WriteReportOut(const char* path, int fd, lls::List people, std::FILE* console) {
  std::fprintf(console, "Generating text %s...\n", path);
  // The output is opened only when all is at hand: a failure before it
  // leaves even a file that does not exist as it was.
  auto report = std::make_unique<PreparedReport>();
  PrepareReport(people, *report);
  Sink out(nullptr, fd);
  const bool opened_here = fd < 0;
  if (opened_here) {
    fd = text::OpenForAppending(path);
    if (fd < 0) {
      std::fprintf(console, "unable to open %s for writing\n", path);
      return false;
    }
    out.SetDescriptor(fd);
  }
  if (report->Empty) std::fprintf(console, "nothing to write; no data available\n");
  // The console text comes before the report where both share a file.
  std::fflush(console);
  PutReport(out, *report);
  const bool closed = !opened_here || ::close(fd) == 0;
  if (out.failed() || !closed) {
    std::fprintf(console, "unable to write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace

void FormatReport(lls::List people, std::string& out) {
  PreparedReport report;
  PrepareReport(people, report);
  Sink sink(&out, -1);
  PutReport(sink, report);
}

bool WriteReport(const char* path, lls::List people, std::FILE* console) {
  return WriteReportOut(path, -1, people, console);
}

bool WriteReportTo(int fd, const char* path, lls::List people, std::FILE* console) {
  return WriteReportOut(path, fd, people, console);
}

}  // namespace skyl::report
