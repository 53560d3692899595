// Shared by the fuzz targets: a check that stops the fuzzer with a message,
// the shape every record must have, and a datafile read by the plain rules of
// its format. The other reference models that the fuzz targets compare the
// program with are the tests' own, in src/testing/.
#ifndef SKYL_FUZZ_FUZZ_REFERENCE_H_
#define SKYL_FUZZ_FUZZ_REFERENCE_H_

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "chart/chart_details.h"
#include "chart/person.h"
#include "datafile/datafile_writer.h"
#include "datafile/detail_lines.h"
#include "datafile/record_reader.h"
#include "testing/record_models.h"
#include "testing/reference_models.h"

namespace skyl::fuzz {

// Unlike assert(), stays on in optimised builds; an abort is a finding.
#define SKYL_FUZZ_CHECK(condition, ...)                                                  \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                 \
      std::fprintf(stderr, "\n");                                                        \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// The checks every record must pass, whoever made it: a terminated name and
// entries that are either empty or hold a sign code of 1 to 12, two-character
// numbers and a 0 or 1 retrograde flag.
inline void CheckRecordShape(const chart::PersonRecord& person) {
  SKYL_FUZZ_CHECK(std::memchr(person.PersonName, '\0', sizeof person.PersonName) != nullptr,
                  "PersonName not terminated within its %zu bytes", sizeof person.PersonName);
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const chart::PlanetEntry& e = person.Planets[p];
    if (e.SignCode == 0) {
      SKYL_FUZZ_CHECK(e.Degree == 0 && e.Minute == 0 && e.Retrograde == 0,
                      "planet %d has no sign but a position", p);
      continue;
    }
    SKYL_FUZZ_CHECK(e.SignCode >= 1 && e.SignCode <= chart::SignCount, "planet %d sign code %d", p,
                    e.SignCode);
    SKYL_FUZZ_CHECK(e.Degree >= -9 && e.Degree <= 99 && e.Minute >= -9 && e.Minute <= 99,
                    "planet %d degree %d minute %d", p, e.Degree, e.Minute);
    SKYL_FUZZ_CHECK(e.Retrograde == 0 || e.Retrograde == 1, "planet %d retrograde %d", p,
                    e.Retrograde);
  }
}

// A datafile as a plain reading of its format gives it: the records, the
// line of each one's name, the warnings as write prints them, and as count
// and export tell them: those and, before each later warning and each
// record's end, the positions of the open record that lie outside their
// sign, in line order, each with the line that set it.
struct Reference {
  std::vector<chart::PersonRecord> records;
  std::vector<long long> lines;
  // Each record's details, from the detail lines among its lines (all zero
  // for none), as the datafile's own parser of such a line takes them.
  std::vector<chart::ChartDetails> details;
  std::string console;
  std::string warnings;
};

inline void ReferenceWarn(std::string& console, const char* text, int line) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, text, line);
  console += buffer;
}

// The open record's planets out of range, by line, told and forgotten.
inline void ReferenceTellPositions(Reference& ref, std::map<int, int>& out_of_range) {
  for (const auto& [line, planet] : out_of_range) {
    ref.warnings += "warning: " + std::string(chart::PlanetNameTable[planet]) +
                    " position out of range (line " + std::to_string(line) + ")\n";
  }
  out_of_range.clear();
}

inline Reference ReferenceLoad(std::string_view text) {
  Reference ref;
  chart::PersonRecord working;
  std::memset(&working, 0, sizeof working);
  chart::ChartDetails working_details{};
  // A record ends, kept.
  const auto keep = [&] {
    ref.records.push_back(working);
    ref.details.push_back(working_details);
  };
  bool active = false;
  int number = 0;
  std::map<int, int> out_of_range;  // line -> planet, of the open record
  // A warning of both kinds, after the positions before it.
  const auto warn = [&](const char* text, int line) {
    ReferenceTellPositions(ref, out_of_range);
    ReferenceWarn(ref.console, text, line);
    ReferenceWarn(ref.warnings, text, line);
  };
  for (const std::string& line : testing::TextModePieces(text, datafile::kDatafileLineLimit)) {
    ++number;
    const std::size_t equals = line.find('=');
    switch (testing::ReferenceFindKeyword(line, datafile::RecordKeywordTable)) {
      case 0: {
        if (equals == std::string::npos) {
          warn("warning: name line without '=' skipped (line %i)\n", number);
          break;
        }
        if (active) {
          warn("warning: missing end marker; chart already active (line %i)\n", number);
          keep();
        }
        active = true;
        ref.lines.push_back(number);
        std::memset(&working, 0, sizeof working);
        working_details = {};
        const std::string_view name = std::string_view(line).substr(equals + 1);
        const std::size_t kept = chart::NameCutLength(name);
        std::memcpy(working.PersonName, name.data(), kept);
        if (kept != name.size()) warn("warning: long name cut (line %i)\n", number);
        break;
      }
      case 1:
        if (active) {
          ReferenceTellPositions(ref, out_of_range);
          keep();
          active = false;
        } else {
          warn("warning: misplaced END marker detected (line %i)\n", number);
        }
        break;
      default: {
        const int planet = testing::ReferenceFindKeyword(line, chart::PlanetNameTable);
        const int sign = testing::ReferenceFindKeyword(line, chart::SignAbbrevTable);
        if (planet < 0 || sign < 0) {
          // A detail line of the open record gives it its details (which
          // forms are whole is the detail lines' own test's); one that does
          // not follow its form is told, after the positions before it, by
          // the data commands alone.
          if (active && !line.empty() && line[0] == datafile::kDetailMark &&
              datafile::TakeDetailLine(line, working_details) == datafile::DetailStatus::kDamaged) {
            ReferenceTellPositions(ref, out_of_range);
            const std::string_view word = datafile::DetailLineWord(line);
            ref.warnings += "warning: damaged +" + std::string(word.substr(0, 7)) +
                            " line skipped (line " + std::to_string(number) + ")\n";
          }
          break;
        }
        if (equals == std::string::npos) break;
        chart::PlanetEntry& entry = working.Planets[planet];
        entry = {sign + 1, testing::ReferenceNumber(line, equals + 1),
                 testing::ReferenceNumber(line, equals + 6),
                 testing::ReferenceColumn(line, equals + 9) == 'R' ? 1 : 0};
        // A later line of the planet replaces what an earlier one set.
        std::erase_if(out_of_range, [planet](const auto& noted) { return noted.second == planet; });
        const bool outside =
            entry.Degree < 0 || entry.Degree >= 30 || entry.Minute < 0 || entry.Minute >= 60;
        if (active && outside) out_of_range[number] = planet;
        break;
      }
    }
  }
  if (active) {
    ReferenceTellPositions(ref, out_of_range);
    ref.console += "warning: missing END marker detected at EOF\n";
    ref.warnings += "warning: missing END marker detected at EOF\n";
    keep();
  }
  return ref;
}

}  // namespace skyl::fuzz

#endif  // SKYL_FUZZ_FUZZ_REFERENCE_H_
