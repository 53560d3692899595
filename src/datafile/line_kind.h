// How a datafile line is recognised. A line is a name line when "Name" occurs
// in it (any case, anywhere), else an end line when "End" does, else a planet
// line when a planet name and a sign abbreviation do; the first table entry
// wins each lookup. Lines exactly as the writer makes them take a fast path
// that gives the same answer.
#ifndef SKYL_DATAFILE_LINE_KIND_H_
#define SKYL_DATAFILE_LINE_KIND_H_

#include <cstddef>
#include <string_view>

namespace skyl::datafile {

enum class LineKind { kName, kEnd, kPlanet, kOther };

struct LineClass {
  LineKind Kind;
  int Planet;          // planet index of a planet line, else -1
  int Sign;            // sign index (sign code - 1) of a planet line, else -1
  std::size_t Equals;  // position of the first '=', or npos

  bool operator==(const LineClass&) const = default;
};

// Classifies line by the keywords it contains.
LineClass ClassifyLineByKeywords(std::string_view line);

// The same answer as ClassifyLineByKeywords, faster for the writer's lines.
LineClass ClassifyLine(std::string_view line);

}  // namespace skyl::datafile

#endif  // SKYL_DATAFILE_LINE_KIND_H_
