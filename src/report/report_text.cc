/*
 * Writes the report's headings and line ends as raw bytes without a terminating zero. The size
 * functions count what the Put functions write, so a change to a literal must be made in both.
 */
#include "report/report_text.h"

#include <charconv>
#include <cstring>

#include "chart/person.h"

namespace skyl::report {

namespace {

char* Put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

std::size_t PlanetHeadingBytes(int planet) {
  return 4 + chart::PlanetNameTable[planet].size() + 1;
}

char* PutPlanetHeading(char* at, int planet) {
  at = Put(at, "\n** ");
  at = Put(at, chart::PlanetNameTable[planet]);
  return Put(at, "\n");
}

std::size_t GroupHeaderBytes(int planet, int sign_index) {
  return 3 + chart::PlanetNameTable[planet].size() + 4 + chart::SignNameTable[sign_index].size() +
         1;
}

char* PutGroupHeader(char* at, int planet, int sign_index) {
  at = Put(at, "\n  ");
  at = Put(at, chart::PlanetNameTable[planet]);
  at = Put(at, " in ");
  at = Put(at, chart::SignNameTable[sign_index]);
  return Put(at, "\n");
}

// The longest result, for INT32_MIN and retrograde, takes 31 of the 32 bytes. Text starts zeroed,
// so a copy of the whole array reads set bytes. Degree 5 gives " [5 deg]" and a newline, 9 bytes;
// a direct 15 gives the newline alone.
LineEnd MakeLineEnd(std::int32_t degree, bool retrograde) {
  LineEnd end{};
  char* p = end.Text;
  const bool show_degree = degree <= 5 || degree > 24;
  if (show_degree || retrograde) {
    *p++ = ' ';
    *p++ = '[';
    if (show_degree) {
      p = std::to_chars(p, end.Text + sizeof end.Text, degree).ptr;
      p = Put(p, " deg");
      if (retrograde) p = Put(p, ", ");
    }
    if (retrograde) p = Put(p, "retrograde");
    *p++ = ']';
  }
  *p++ = '\n';
  end.Length = static_cast<std::size_t>(p - end.Text);
  return end;
}

}  // namespace skyl::report
