/*
 * Sorts a datafile line into name, end, planet or other. ClassifyLine tries cheap tests for the
 * writer's own shapes and leaves the rest to ClassifyLineByKeywords, which scans once for all the
 * keywords and reads the answer from a bit mask. Both must agree, so a changed rule has to be
 * changed on both paths.
 */
#include "datafile/line_kind.h"

#include <array>

#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "datafile/writer_lines.h"
#include "text/keyword_scan.h"

namespace skyl::datafile {

namespace {

using chart::PlanetCount;
using chart::SignCount;

// Bits of the line scanner: the record keywords, then the planet names, then
// the sign abbreviations, each group in its table's order.
constexpr int kRecordBits = 0;
constexpr int kPlanetBits = kRecordBits + static_cast<int>(RecordKeywordTable.size());
// With 2 record keywords and 19 planets the signs start at bit 21; the 12 of them end at bit 32,
// within the 64-bit mask.
constexpr int kSignBits = kPlanetBits + PlanetCount;

const text::KeywordScanner& LineScanner() {
  static const text::KeywordScanner scanner = [] {
    std::array<std::string_view, kSignBits + SignCount> keywords;
    std::size_t n = 0;
    // A keyword's place in this array is its bit, so these loops must keep the order of the bit
    // constants.
    for (std::string_view k : RecordKeywordTable) keywords[n++] = k;
    for (std::string_view k : chart::PlanetNameTable) keywords[n++] = k;
    for (std::string_view k : chart::SignAbbrevTable) keywords[n++] = k;
    return text::BuildKeywordScanner(keywords);
  }();
  return scanner;
}

}  // namespace

LineClass ClassifyLineByKeywords(std::string_view line) {
  const std::size_t equals = line.find('=');
  const std::uint64_t found = text::ScanKeywords(LineScanner(), line);
  switch (text::FirstKeyword(found, kRecordBits, kPlanetBits - kRecordBits)) {
    case 0:
      return {LineKind::kName, -1, -1, equals};
    case 1:
      return {LineKind::kEnd, -1, -1, equals};
    default:
      break;
  }
  const int planet = text::FirstKeyword(found, kPlanetBits, PlanetCount);
  const int sign = text::FirstKeyword(found, kSignBits, SignCount);
  if (planet < 0 || sign < 0) return {LineKind::kOther, -1, -1, equals};
  return {LineKind::kPlanet, planet, sign, equals};
}

LineClass ClassifyLine(std::string_view line) {
  WriterPlanetLine planet_line;
  if (MatchWriterPlanetLine(line, planet_line)) {
    return {LineKind::kPlanet, planet_line.Planet, planet_line.Sign, planet_line.Equals};
  }
  if (line == "End") return {LineKind::kEnd, -1, -1, std::string_view::npos};
  // Nothing later in the line can outrank a leading "Name", so no scan is needed. "NAME=Anna"
  // differs in case and goes to the scan.
  if (line.starts_with("Name")) return {LineKind::kName, -1, -1, line.find('=')};
  return ClassifyLineByKeywords(line);
}

}  // namespace skyl::datafile
