// The report's text rules: its fixed lines, the heading of each planet, the
// header of each planet-and-sign group, and the end of an entry line (the
// degree near a sign's edges and the retrograde mark). Only what the text
// says; where it goes is the layout's. Plain functions, for any thread.
#ifndef SKYL_REPORT_REPORT_TEXT_H_
#define SKYL_REPORT_REPORT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace skyl::report {

inline constexpr std::string_view kHeader =
    "*** A List of People's Planets in Each Sign\n\n"
    "*** Skyledger version 1.00\n"
    "*** (c) Skyledger contributors <skyledger@example.org>\n"
    "*** https://skyledger.example.org/\n";
// In place of the planets when the list is empty.
inline constexpr std::string_view kNoData = "\n\nNO DATA =(\n";
inline constexpr std::string_view kTrailer = "\n-- end of list\n";
// Before the name on each entry line.
inline constexpr std::string_view kEntryIndent = "   ";

// Bytes of planet's heading, "\n** <planet>\n", and the heading itself
// written at at; returns the end of what it wrote.
std::size_t PlanetHeadingBytes(int planet);
char* PutPlanetHeading(char* at, int planet);

// Bytes of the header of the group of planet in the sign of sign code
// sign_index + 1, "\n  <planet> in <sign>\n", and the header written at at.
std::size_t GroupHeaderBytes(int planet, int sign_index);
char* PutGroupHeader(char* at, int planet, int sign_index);

// The end of an entry line after the name: the bracketed annotation, if any,
// and the newline, in the first Length bytes of Text.
struct LineEnd {
  char Text[32];
  std::size_t Length;
};

// The line end of a position of degree in its sign: " [d deg]",
// " [retrograde]" or " [d deg, retrograde]" as the degree and the mark ask,
// then the newline. The degree is told in the first six and the last five
// degrees of a sign (at most 5, or more than 24).
LineEnd MakeLineEnd(std::int32_t degree, bool retrograde);

}  // namespace skyl::report

#endif  // SKYL_REPORT_REPORT_TEXT_H_
