// Shared by the fuzz targets: a check that stops the fuzzer with a message,
// and the shape every record must have. The reference models that the fuzz
// targets compare the program with are the tests' own, in src/testing/.
#ifndef SKYL_FUZZ_FUZZ_REFERENCE_H_
#define SKYL_FUZZ_FUZZ_REFERENCE_H_

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chart/person.h"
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

}  // namespace skyl::fuzz

#endif  // SKYL_FUZZ_FUZZ_REFERENCE_H_
