#include "report/report_writer.h"

#include <charconv>
#include <cstdint>
#include <cstring>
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

// The planet part of the report. One walk of the list keeps what the entry
// lines need of each person; then one pass over the people per planet writes
// that planet's twelve sign groups side by side, in list order, and the
// groups follow each other in sign order.
void PutPlanets(Sink& sink, lls::List people) {
  PeopleColumns columns;
  PersonRecord working;
  for (int more = lls::GoFirst(people); more == 1; more = lls::GoNext(people)) {
    lls::CopyCurrent(people, &working);
    columns.Add(working);
  }

  static const LineEndTable line_ends(MakeLineEnd);
  GroupText groups[SignCount];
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
void PutReport(Sink& sink, lls::List people) {
  sink.Put(kHeader);
  if (lls::GoFirst(people) == 1) {
    PutPlanets(sink, people);
  } else {
    sink.Put(kNoData);
  }
  sink.Put(kTrailer);
  sink.Flush();
}

}  // namespace

void FormatReport(lls::List people, std::string& out) {
  Sink sink(&out, -1);
  PutReport(sink, people);
}

bool WriteReport(const char* path, lls::List people, std::FILE* console) {
  std::fprintf(console, "Generating text %s...\n", path);
  const int fd = text::OpenForAppending(path);
  if (fd < 0) {
    std::fprintf(console, "unable to open %s for writing\n", path);
    return false;
  }
  if (lls::GoFirst(people) == 0) std::fprintf(console, "nothing to write; no data available\n");
  Sink sink(nullptr, fd);
  PutReport(sink, people);
  const bool closed = ::close(fd) == 0;
  if (sink.failed() || !closed) {
    std::fprintf(console, "unable to write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace skyl::report
