/*
 * Ties column names to small functions that fetch their values from a count report. A writer takes
 * a table through its span, asks JsonName or CsvName for the heading and calls the column's Value
 * with a ColumnPlace; that finds the planet or cell and wraps what it holds through one of the
 * makers. CSV takes its order from the tables, so moving an entry can move a column.
 */
#include "count/columns.h"

#include <charconv>
#include <cmath>

namespace skyl::count {

namespace {

using chart::PlanetNameTable;

const PlanetResult& PlanetAt(const ColumnPlace& at) {
  return at.Report.Result.Planets[at.Planet];
}

const CellResult& CellAt(const ColumnPlace& at) {
  return PlanetAt(at).Cells[at.Level];
}

// Guards the counts and truths of a test, which have no value of their own for none: a df of 0
// would look like a result. The reals go unguarded, since RealValue empties what is not finite.
bool Tested(const ColumnPlace& at) {
  return PlanetAt(at).Test == PlanetTest::kTested;
}

bool WithControl(const ColumnPlace& at) {
  return at.Report.HasControl;
}

using At = const ColumnPlace&;

// n and control_n have no CSV name here because the cell table puts the same two numbers into the
// row; naming them here too would write them twice.
constexpr Column kPlanetColumns[] = {
    {"planet", "planet", [](At at) { return TextValue(PlanetNameTable[at.Planet]); }},
    {"n", "", [](At at) { return CountValue(PlanetAt(at).N); }},
    {"control_n", "", [](At at) { return CountValueIf(WithControl(at), PlanetAt(at).ControlN); }},
};

// The planet_ prefix keeps the planet's p and the cell's p apart, as both stand in one CSV row.
constexpr Column kTestColumns[] = {
    {"tested", "", [](At at) { return TruthValue(Tested(at)); }},
    {"not_tested", "",
     [](At at) {
       return Tested(at) ? ColumnValue{}
                         : TextValue(NotTestedReason(PlanetAt(at).Test, at.Report.Result.By));
     }},
    {"chi2", "planet_chi2", [](At at) { return RealValue(PlanetAt(at).Chi2); }},
    {"df", "planet_df",
     [](At at) { return CountValueIf(Tested(at), static_cast<std::uint64_t>(PlanetAt(at).Df)); }},
    {"p", "planet_p", [](At at) { return RealValue(PlanetAt(at).P); }},
    {"p_holm", "planet_p_holm", [](At at) { return RealValue(PlanetAt(at).PHolm); }},
    {"low_expected", "low_expected",
     [](At at) { return TruthValueIf(Tested(at), PlanetAt(at).Low == LowExpected::kYes); }},
    {"cohen_w", "planet_cohen_w", [](At at) { return RealValue(PlanetAt(at).CohenW); }, false,
     true},
    {"cramer_v", "planet_cramer_v", [](At at) { return RealValue(PlanetAt(at).CramerV); }, false,
     true},
    {"p_mc", "planet_p_mc", [](At at) { return RealValue(PlanetAt(at).PMonteCarlo); }, false, true},
    {"p_mc_holm", "planet_p_mc_holm", [](At at) { return RealValue(PlanetAt(at).PMonteCarloHolm); },
     false, true},
    {"significant", "", [](At at) { return TruthValueIf(Tested(at), PlanetAt(at).Significant); }},
};

constexpr Column kCellColumns[] = {
    {"sign", "sign",
     [](At at) { return TextValue(chart::LevelName(at.Report.Result.By, at.Level)); }, true},
    {"observed", "observed", [](At at) { return CountValue(CellAt(at).Observed); }},
    {"n", "n", [](At at) { return CountValue(PlanetAt(at).N); }},
    {"percent", "percent", [](At at) { return RealValue(CellAt(at).Percent); }},
    {"expected", "expected", [](At at) { return RealValue(CellAt(at).Expected); }},
    {"ratio", "ratio", [](At at) { return RealValue(CellAt(at).Ratio); }},
    {"z", "z", [](At at) { return RealValue(CellAt(at).Z); }},
    {"p", "p", [](At at) { return RealValue(CellAt(at).P); }},
    {"p_bonferroni", "p_bonferroni", [](At at) { return RealValue(CellAt(at).PBonferroni); }},
    {"control_observed", "control_observed",
     [](At at) { return CountValueIf(WithControl(at), CellAt(at).ControlObserved); }},
    {"control_n", "control_n",
     [](At at) { return CountValueIf(WithControl(at), PlanetAt(at).ControlN); }},
    {"percent_low", "percent_low", [](At at) { return RealValue(CellAt(at).PercentLow); }, false,
     true},
    {"percent_high", "percent_high", [](At at) { return RealValue(CellAt(at).PercentHigh); }, false,
     true},
    {"ratio_low", "ratio_low", [](At at) { return RealValue(CellAt(at).RatioLow); }, false, true},
    {"ratio_high", "ratio_high", [](At at) { return RealValue(CellAt(at).RatioHigh); }, false,
     true},
    {"p_exact", "p_exact", [](At at) { return RealValue(CellAt(at).PExact); }, false, true},
    {"p_exact_bonferroni", "p_exact_bonferroni",
     [](At at) { return RealValue(CellAt(at).PExactBonferroni); }, false, true},
    {"p_bh", "p_bh", [](At at) { return RealValue(CellAt(at).PBh); }, false, true},
    // A cell without a test has no verdict; it follows the exact test.
    {"significant", "",
     [](At at) { return TruthValueIf(!IsNone(CellAt(at).P), CellAt(at).Significant); }},
};

}  // namespace

ColumnValue CountValue(std::uint64_t count) {
  ColumnValue value;
  value.Type = ColumnValue::Kind::kCount;
  value.Count = count;
  return value;
}

// Keeps a true zero apart from no value: (true, 0) gives a count of 0, (false, 5) gives kEmpty and
// drops the 5.
ColumnValue CountValueIf(bool applies, std::uint64_t count) {
  return applies ? CountValue(count) : ColumnValue{};
}

ColumnValue RealValue(double real) {
  ColumnValue value;
  // JSON has no infinity, nor CSV readers a common word for it: a value that
  // is not a finite number is written as none.
  if (!std::isfinite(real)) return value;
  value.Type = ColumnValue::Kind::kReal;
  value.Real = real;
  return value;
}

ColumnValue TruthValue(bool truth) {
  ColumnValue value;
  value.Type = ColumnValue::Kind::kTruth;
  value.Truth = truth;
  return value;
}

ColumnValue TruthValueIf(bool applies, bool truth) {
  return applies ? TruthValue(truth) : ColumnValue{};
}

// Stores a view, not a copy: a std::string built just for the call would be gone before a writer
// reads it.
ColumnValue TextValue(std::string_view text) {
  ColumnValue value;
  value.Type = ColumnValue::Kind::kText;
  value.Text = text;
  return value;
}

// The digits are not checked and go out without quotes: "7.5" is a JSON number, "07.5" or "+7.5"
// is not.
ColumnValue NumberValue(std::string_view digits) {
  ColumnValue value;
  value.Type = ColumnValue::Kind::kNumber;
  value.Text = digits;
  return value;
}

// NamedByGrouping wins over the stored name, so the column listed as "sign" is headed by the name
// of whichever grouping was counted.
std::string_view JsonName(const Column& column, chart::Grouping by) {
  return column.NamedByGrouping ? chart::GroupingName(by) : column.Name;
}

std::string_view CsvName(const Column& column, chart::Grouping by) {
  return column.NamedByGrouping ? chart::GroupingName(by) : column.CsvName;
}

std::span<const Column> PlanetColumns() {
  return kPlanetColumns;
}

std::span<const Column> TestColumns() {
  return kTestColumns;
}

std::span<const Column> CellColumns() {
  return kCellColumns;
}

// The largest value, 18446744073709551615, has 20 digits, so the buffer suffices and the error
// code needs no look. No terminating zero is written, hence the append up to the end pointer.
void AppendUnsigned(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Given no precision, to_chars picks the shortest text that round-trips: 0.1 gives "0.1", not
// "0.10000000000000001". The longest, such as "-2.2250738585072014e-308", has 24 characters and
// fits. An infinity would come out as "inf", which JSON refuses, so such values must be sorted out
// before, as RealValue does.
void AppendReal(std::string& out, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

}  // namespace skyl::count
