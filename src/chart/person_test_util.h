// For tests: person records built in one expression.
#ifndef SKYL_CHART_PERSON_TEST_UTIL_H_
#define SKYL_CHART_PERSON_TEST_UTIL_H_

#include <cstring>
#include <initializer_list>
#include <utility>

#include "chart/person.h"

namespace skyl::chart {

// A record with name (at most kPersonNameMax bytes) and the given entries by
// planet index; every other entry has no position.
inline PersonRecord Person(const char* name,
                           std::initializer_list<std::pair<int, PlanetEntry>> planets) {
  PersonRecord person{};
  std::strncpy(person.PersonName, name, kPersonNameMax);
  for (const auto& [index, entry] : planets) person.Planets[index] = entry;
  return person;
}

}  // namespace skyl::chart

#endif  // SKYL_CHART_PERSON_TEST_UTIL_H_
