/*
 * Turns a person record into the text of one datafile entry and puts that text at the end of a
 * file. FormatPersonRecord builds the entry in a string: name line, a line for each planet with a
 * position, any detail lines, end line. AppendPersonRecord opens the file, has the entry formatted
 * completely in memory, passes it on in a single call and folds the results of write and close
 * into one status.
 */
#include "datafile/datafile_writer.h"

#include <cstring>

#include <unistd.h>

#include "datafile/detail_lines.h"
#include "files/file_output.h"

namespace skyl::datafile {

namespace {

using chart::PlanetCount;
using chart::PlanetEntry;

// A value right-aligned in two characters, padded with a space.
void AppendTwoWide(std::int32_t value, std::string& out) {
  // Made by hand, 7 gives " 7" and 29 gives "29"; other values go through snprintf and may come
  // out wider than two.
  if (value >= 0 && value <= 99) {
    out += value < 10 ? ' ' : static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return;
  }
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%2d", static_cast<int>(value));
  out.append(text, static_cast<std::size_t>(length));
}

}  // namespace

void FormatPersonRecord(const chart::PersonRecord& person, std::string& out,
                        const chart::ChartDetails* details) {
  out += "\nName=";
  out.append(person.PersonName, strnlen(person.PersonName, sizeof person.PersonName));
  out += '\n';
  for (int i = 0; i < PlanetCount; ++i) {
    const PlanetEntry& entry = person.Planets[i];
    // Codes outside 1 to 12 name no sign: such an entry has no position.
    if (!chart::HasPosition(entry)) continue;
    out += chart::PlanetNameTable[i];
    out += '=';
    AppendTwoWide(entry.Degree, out);
    // SignCode counts from 1, the table from 0.
    out += chart::SignAbbrevTable[entry.SignCode - 1];
    AppendTwoWide(entry.Minute, out);
    out += entry.Retrograde != 0 ? " R\n" : " \n";
  }
  if (details != nullptr && chart::HasAnyDetail(*details)) AppendDetailLines(*details, out);
  out += "End\n\n";
}

AppendStatus AppendPersonRecord(const char* path, const chart::PersonRecord& person,
                                const chart::ChartDetails* details) {
  const int fd = files::OpenForAppending(path);
  if (fd < 0) return AppendStatus::kOpenError;
  std::string record;
  FormatPersonRecord(person, record, details);
  // A record that cannot be written whole is taken back.
  const bool written = files::WriteWhole(fd, record);
  // The close runs after a failed write too, so the descriptor is released on both paths.
  const bool closed = ::close(fd) == 0;
  return written && closed ? AppendStatus::kAppended : AppendStatus::kWriteError;
}

}  // namespace skyl::datafile
