// Reference models at the level of person records, shared by the tests and
// the fuzz targets: the records a list holds, and the planets-in-signs report
// by its plain definition. They use the chart's tables and the list store,
// never the readers or writers they are compared with.
#ifndef SKYL_TESTING_RECORD_MODELS_H_
#define SKYL_TESTING_RECORD_MODELS_H_

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "chart/person.h"
#include "lls/lls.h"

namespace skyl::testing {

// The records of list, first to last.
inline std::vector<chart::PersonRecord> Items(lls::List list) {
  std::vector<chart::PersonRecord> items;
  for (int more = lls::GoFirst(list); more == 1; more = lls::GoNext(list)) {
    items.emplace_back();
    lls::CopyCurrent(list, &items.back());
  }
  return items;
}

// The report on people by its plain definition: a walk of all of them for
// every planet and every sign code from 1 to 12, so that nobody appears
// under a planet whose sign code is outside that range.
inline std::string ReferenceReport(std::span<const chart::PersonRecord> people) {
  std::string out =
      "*** A List of People's Planets in Each Sign\n\n"
      "*** Skyledger version 1.00\n"
      "*** (c) Skyledger contributors <skyledger@example.org>\n"
      "*** https://skyledger.example.org/\n";
  if (people.empty()) return out + "\n\nNO DATA =(\n\n-- end of list\n";
  for (int p = 0; p < chart::PlanetCount; ++p) {
    const std::string planet(chart::PlanetNameTable[p]);
    out += "\n** " + planet + "\n";
    for (int s = 1; s <= chart::SignCount; ++s) {
      bool header = false;
      for (const chart::PersonRecord& person : people) {
        const chart::PlanetEntry& e = person.Planets[p];
        if (e.SignCode != s) continue;
        if (!header) {
          header = true;
          out += "\n  " + planet + " in " + std::string(chart::SignNameTable[s - 1]) + "\n";
        }
        std::string note;
        if (e.Degree <= 5 || e.Degree > 24) note = std::to_string(e.Degree) + " deg";
        if (e.Retrograde != 0) note = note.empty() ? "retrograde" : note + ", retrograde";
        out += "   ";
        out.append(person.PersonName, strnlen(person.PersonName, sizeof person.PersonName));
        if (!note.empty()) out += " [" + note + "]";
        out += "\n";
      }
    }
  }
  return out + "\n-- end of list\n";
}

}  // namespace skyl::testing

#endif  // SKYL_TESTING_RECORD_MODELS_H_
