// The columns of the counts' CSV and JSON, each described once by its name
// and how its value comes from the report, so that both formats write the
// same values under the same names. A planet's columns have one value per
// planet, a cell's one per planet and level (sign, element, ..., decan).
// The values and their makers serve the CSV and JSON of aspects and crosstab
// too. Constant tables; safe on any thread.
#ifndef SKYL_COUNT_COLUMNS_H_
#define SKYL_COUNT_COLUMNS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "count/count_report.h"

namespace skyl::count {

// One value of a column. kEmpty is a value that does not apply or cannot be
// computed: an empty CSV field, a JSON null. kNumber is a number already
// written as its exact decimal text (an angle, "7.5"), bare in both formats.
struct ColumnValue {
  enum class Kind { kEmpty, kCount, kReal, kTruth, kText, kNumber };
  Kind Type = Kind::kEmpty;
  std::uint64_t Count = 0;
  double Real = 0;
  bool Truth = false;
  // A planet's or a level's name, a fixed text, or a kNumber's digits; it
  // must outlive the value.
  std::string_view Text;
};

// The values of each kind. The ...If ones and a real that is not finite (none,
// or an infinity) are kEmpty where they do not apply.
ColumnValue CountValue(std::uint64_t count);
ColumnValue CountValueIf(bool applies, std::uint64_t count);
ColumnValue RealValue(double real);
ColumnValue TruthValue(bool truth);
ColumnValue TruthValueIf(bool applies, bool truth);
ColumnValue TextValue(std::string_view text);
ColumnValue NumberValue(std::string_view digits);

// Where a value is taken: a planet, and for a cell's column a level.
struct ColumnPlace {
  const CountReport& Report;
  int Planet;
  int Level = 0;
};

struct Column {
  std::string_view Name;     // in JSON
  std::string_view CsvName;  // empty for a column that CSV leaves out
  ColumnValue (*Value)(const ColumnPlace& at);
  // The level's name, whose column is named after the grouping ("sign",
  // "element", ...) in both formats instead.
  bool NamedByGrouping = false;
  // A column added after the first ones, which CSV writes after them all so
  // that the columns of earlier versions keep their places.
  bool CsvLast = false;
};

// A column's name in JSON and in CSV, over the levels of by.
std::string_view JsonName(const Column& column, chart::Grouping by);
std::string_view CsvName(const Column& column, chart::Grouping by);

// A CSV row is one cell's: the planet's columns, the cell's, then the
// test's, those with a CSV name, in the order of the tables; then the
// cell's and the test's CsvLast columns, in that order.

// The planet's own columns (JSON's planet object).
std::span<const Column> PlanetColumns();
// Its chi-square test (JSON's test object).
std::span<const Column> TestColumns();
// A planet in a level (JSON's objects of the levels).
std::span<const Column> CellColumns();

void AppendUnsigned(std::string& out, std::uint64_t value);

// The shortest text that reads back as exactly value (so at least as precise
// as 17 significant digits need), as JSON and CSV take it.
void AppendReal(std::string& out, double value);

}  // namespace skyl::count

#endif  // SKYL_COUNT_COLUMNS_H_
