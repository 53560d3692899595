// The expected proportions a researcher brings to count instead of equal
// shares: the text of a CSV file, held in memory, parsed into one normalised
// share per planet and level of a grouping. Pure functions, safe on any
// thread.
#ifndef SKYL_COUNT_GIVEN_PROPORTIONS_H_
#define SKYL_COUNT_GIVEN_PROPORTIONS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/person.h"
#include "chart/sign_groups.h"

namespace skyl::count {

// The most levels a grouping has (decans).
inline constexpr int kMostLevels = 3 * chart::SignCount;

// One planet's given proportions. For a planet that the file does not list,
// Listed is false and every share 0.
struct PlanetProportions {
  bool Listed = false;
  // The weights divided by their sum, in the grouping's level order; entries
  // from LevelCount(grouping) on are 0. A share is 0 exactly where the weight
  // was 0: a positive weight too small to give a normal share is refused.
  std::array<double, kMostLevels> Share{};
  // The shares of the other levels together, 1 - Share[l] summed apart, so
  // that a share that rounds to 1 beside tiny ones keeps a positive rest.
  std::array<double, kMostLevels> Rest{};
  // Bit l is set when level l has weight 0, so expected count 0 and no test.
  std::uint64_t ZeroLevels = 0;
};

struct GivenProportions {
  chart::Grouping By = chart::Grouping::kSign;
  std::array<PlanetProportions, chart::PlanetCount> Planets{};
};

// Where the text stops being a proportions file: the 1-based line and what
// is wrong there.
struct GivenProportionsError {
  std::size_t Line = 0;
  std::string Reason;
};

// The name of the level column for a grouping: sign, element, modality,
// polarity or decan.
std::string_view LevelColumnName(chart::Grouping grouping);

// Parses text, the whole of a proportions file, for grouping by. The file:
//   planet,sign,proportion        header; the second name is LevelColumnName
//   Sun,Aries,30.5                one row per level for each planet listed
// Names of planets and levels (signs also by their abbreviations, decans as
// "Aries 1" to "Pisces 3") and the header are taken in any case. Fields are
// split at commas, with blanks (spaces, tabs) around them dropped; a field
// may be quoted ("", inside, for one quote), and then is taken as it stands
// between the quotes. Lines end with LF or CRLF, the last one may lack it;
// blank lines are skipped; a leading UTF-8 byte order mark is skipped. A
// proportion is a non-negative decimal: digits with an optional fraction and
// an optional exponent (30.5, .5, 1e-3), no sign but '-', no inf or nan.
// A planet's rows need not be adjacent.
//
// Errors in a row are reported at that row, the first in the file first.
// Once every row is read, each planet is checked, in the order of their last
// rows, for a level without a row, weights that sum to 0 (both reported at
// the planet's last row) and a positive weight too small beside the others
// (at its row). Returns false, with error filled and given unspecified, when
// text is malformed. Throws std::bad_alloc.
bool ParseGivenProportions(std::string_view text, chart::Grouping by, GivenProportions& given,
                           GivenProportionsError& error);

struct PlanetRows;

// The same parse fed a line at a time, so that a reader can stop at the
// first error of a long file: Line for each line without its line feed,
// then Finish. A false return of either means the file is malformed, with
// error filled; no more lines may be given after it.
class GivenProportionsParser {
 public:
  explicit GivenProportionsParser(chart::Grouping by);
  ~GivenProportionsParser();
  GivenProportionsParser(const GivenProportionsParser&) = delete;
  GivenProportionsParser& operator=(const GivenProportionsParser&) = delete;

  bool Line(std::string_view line, GivenProportionsError& error);
  bool Finish(GivenProportions& given, GivenProportionsError& error);

 private:
  chart::Grouping by_;
  std::unique_ptr<std::array<PlanetRows, chart::PlanetCount>> rows_;  // off the stack: 10 KB
  std::vector<std::string> fields_;
  std::size_t header_line_ = 0;
  std::size_t line_number_ = 0;
  bool any_row_ = false;
};

}  // namespace skyl::count

#endif  // SKYL_COUNT_GIVEN_PROPORTIONS_H_
