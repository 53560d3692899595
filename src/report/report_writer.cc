#include "report/report_writer.h"

#include <charconv>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "chart/person.h"
#include "driver/file_output.h"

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

// Where report text goes: a string, or a file that the text is flushed to in
// large writes.
struct Sink {
  std::string& text;
  int fd = -1;
  bool failed = false;

  static constexpr std::size_t kFlushSize = 1 << 20;

  void Flush() {
    if (fd >= 0 && !failed && !text.empty()) failed = !driver::WriteAll(fd, text);
    if (fd >= 0) text.clear();
  }
  void Put(std::string_view bytes) {
    text += bytes;
    if (fd >= 0 && text.size() >= kFlushSize) Flush();
  }
};

// One person under one planet and sign.
struct Entry {
  std::uint32_t Person;
  std::int32_t Degree;
};

struct Person {
  const char* Name;
  std::uint32_t NameLength;
  std::uint32_t RetrogradeMask;  // bit p: planet p is retrograde
};

// Holds the names of all people in blocks that never move.
class NameStore {
 public:
  const char* Add(const char* name, std::size_t length) {
    if (blocks_.empty() || used_ + length > kBlockSize) {
      blocks_.push_back(std::make_unique<char[]>(kBlockSize));
      used_ = 0;
    }
    char* place = blocks_.back().get() + used_;
    std::memcpy(place, name, length);
    used_ += length;
    return place;
  }

 private:
  static constexpr std::size_t kBlockSize = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
};

void PutEntryLine(Sink& sink, const Person& person, std::int32_t degree, bool retrograde) {
  char line[3 + chart::PersonNameSize + 40];
  char* end = line;
  std::memcpy(end, "   ", 3);
  end += 3;
  std::memcpy(end, person.Name, person.NameLength);
  end += person.NameLength;
  // A degree is shown in the first six and the last five degrees of a sign.
  const bool show_degree = degree <= 5 || degree > 24;
  if (show_degree || retrograde) {
    std::memcpy(end, " [", 2);
    end += 2;
    if (show_degree) {
      end = std::to_chars(end, line + sizeof line, degree).ptr;
      std::memcpy(end, " deg", 4);
      end += 4;
      if (retrograde) {
        std::memcpy(end, ", ", 2);
        end += 2;
      }
    }
    if (retrograde) {
      std::memcpy(end, "retrograde", 10);
      end += 10;
    }
    *end++ = ']';
  }
  *end++ = '\n';
  sink.Put(std::string_view(line, static_cast<std::size_t>(end - line)));
}

// The planet part of the report. One walk of the list gathers every person's
// entries by planet and sign; the groups are then written in table order.
void PutPlanets(Sink& sink, lls::List people) {
  std::deque<Person> persons;
  NameStore names;
  std::vector<std::deque<Entry>> groups(PlanetCount * SignCount);
  PersonRecord working;
  for (int more = lls::GoFirst(people); more == 1; more = lls::GoNext(people)) {
    lls::CopyCurrent(people, &working);
    const std::uint32_t index = static_cast<std::uint32_t>(persons.size());
    const std::size_t length = strnlen(working.PersonName, sizeof working.PersonName);
    Person person{names.Add(working.PersonName, length), static_cast<std::uint32_t>(length), 0};
    for (int p = 0; p < PlanetCount; ++p) {
      const chart::PlanetEntry& entry = working.Planets[p];
      if (entry.SignCode < 1 || entry.SignCode > SignCount) continue;
      groups[p * SignCount + entry.SignCode - 1].push_back({index, entry.Degree});
      if (entry.Retrograde != 0) person.RetrogradeMask |= 1u << p;
    }
    persons.push_back(person);
  }

  for (int p = 0; p < PlanetCount; ++p) {
    const std::string_view planet = chart::PlanetNameTable[p];
    sink.Put("\n** ");
    sink.Put(planet);
    sink.Put("\n");
    for (int s = 0; s < SignCount; ++s) {
      const std::deque<Entry>& group = groups[p * SignCount + s];
      if (group.empty()) continue;
      sink.Put("\n  ");
      sink.Put(planet);
      sink.Put(" in ");
      sink.Put(chart::SignNameTable[s]);
      sink.Put("\n");
      for (const Entry& entry : group) {
        const Person& person = persons[entry.Person];
        PutEntryLine(sink, person, entry.Degree, (person.RetrogradeMask >> p) & 1u);
      }
    }
  }
}

// Writes the whole report. Returns whether the list held anyone.
bool PutReport(Sink& sink, lls::List people) {
  sink.Put(kHeader);
  const bool has_people = lls::GoFirst(people) == 1;
  if (has_people) {
    PutPlanets(sink, people);
  } else {
    sink.Put(kNoData);
  }
  sink.Put(kTrailer);
  return has_people;
}

}  // namespace

void FormatReport(lls::List people, std::string& out) {
  Sink sink{out};
  PutReport(sink, people);
}

bool WriteReport(const char* path, lls::List people, std::FILE* console) {
  std::fprintf(console, "Generating text %s...\n", path);
  const int fd = driver::OpenForAppending(path);
  if (fd < 0) {
    std::fprintf(console, "unable to open %s for writing\n", path);
    return false;
  }
  std::string buffer;
  Sink sink{buffer, fd};
  if (lls::GoFirst(people) == 0) std::fprintf(console, "nothing to write; no data available\n");
  PutReport(sink, people);
  sink.Flush();
  const bool closed = ::close(fd) == 0;
  if (sink.failed || !closed) {
    std::fprintf(console, "unable to write %s\n", path);
    return false;
  }
  return true;
}

}  // namespace skyl::report
