#include "count/columns.h"

#include <charconv>

namespace skyl::count {

namespace {

using chart::PlanetNameTable;
using Kind = ColumnValue::Kind;

constexpr ColumnValue None() {
  return {};
}

constexpr ColumnValue Count(std::uint64_t count) {
  ColumnValue value;
  value.Type = Kind::kCount;
  value.Count = count;
  return value;
}

// A count that applies only where applies holds.
constexpr ColumnValue CountIf(bool applies, std::uint64_t count) {
  return applies ? Count(count) : None();
}

ColumnValue Real(double real) {
  ColumnValue value;
  if (IsNone(real)) return value;
  value.Type = Kind::kReal;
  value.Real = real;
  return value;
}

constexpr ColumnValue Truth(bool truth) {
  ColumnValue value;
  value.Type = Kind::kTruth;
  value.Truth = truth;
  return value;
}

constexpr ColumnValue TruthIf(bool applies, bool truth) {
  return applies ? Truth(truth) : None();
}

constexpr ColumnValue Text(std::string_view text) {
  ColumnValue value;
  value.Type = Kind::kText;
  value.Text = text;
  return value;
}

const PlanetResult& PlanetAt(const ColumnPlace& at) {
  return at.Report.Result.Planets[at.Planet];
}

const CellResult& CellAt(const ColumnPlace& at) {
  return PlanetAt(at).Cells[at.Level];
}

bool Tested(const ColumnPlace& at) {
  return PlanetAt(at).Test == PlanetTest::kTested;
}

bool WithControl(const ColumnPlace& at) {
  return at.Report.HasControl;
}

using At = const ColumnPlace&;

constexpr Column kPlanetColumns[] = {
    {"planet", "planet", [](At at) { return Text(PlanetNameTable[at.Planet]); }},
    {"n", "", [](At at) { return Count(PlanetAt(at).N); }},
    {"control_n", "", [](At at) { return CountIf(WithControl(at), PlanetAt(at).ControlN); }},
};

constexpr Column kTestColumns[] = {
    {"tested", "", [](At at) { return Truth(Tested(at)); }},
    {"not_tested", "",
     [](At at) {
       return Tested(at) ? None() : Text(NotTestedReason(PlanetAt(at).Test, at.Report.Result.By));
     }},
    {"chi2", "planet_chi2", [](At at) { return Real(PlanetAt(at).Chi2); }},
    {"df", "planet_df",
     [](At at) { return CountIf(Tested(at), static_cast<std::uint64_t>(PlanetAt(at).Df)); }},
    {"p", "planet_p", [](At at) { return Real(PlanetAt(at).P); }},
    {"p_holm", "planet_p_holm", [](At at) { return Real(PlanetAt(at).PHolm); }},
    {"low_expected", "low_expected",
     [](At at) { return TruthIf(Tested(at), PlanetAt(at).Low == LowExpected::kYes); }},
    {"cohen_w", "planet_cohen_w", [](At at) { return Real(PlanetAt(at).CohenW); }, false, true},
    {"cramer_v", "planet_cramer_v", [](At at) { return Real(PlanetAt(at).CramerV); }, false, true},
    {"p_mc", "planet_p_mc", [](At at) { return Real(PlanetAt(at).PMonteCarlo); }, false, true},
    {"significant", "", [](At at) { return TruthIf(Tested(at), PlanetAt(at).Significant); }},
};

constexpr Column kCellColumns[] = {
    {"sign", "sign", [](At at) { return Text(chart::LevelName(at.Report.Result.By, at.Level)); },
     true},
    {"observed", "observed", [](At at) { return Count(CellAt(at).Observed); }},
    {"n", "n", [](At at) { return Count(PlanetAt(at).N); }},
    {"percent", "percent", [](At at) { return Real(CellAt(at).Percent); }},
    {"expected", "expected", [](At at) { return Real(CellAt(at).Expected); }},
    {"ratio", "ratio", [](At at) { return Real(CellAt(at).Ratio); }},
    {"z", "z", [](At at) { return Real(CellAt(at).Z); }},
    {"p", "p", [](At at) { return Real(CellAt(at).P); }},
    {"p_bonferroni", "p_bonferroni", [](At at) { return Real(CellAt(at).PBonferroni); }},
    {"control_observed", "control_observed",
     [](At at) { return CountIf(WithControl(at), CellAt(at).ControlObserved); }},
    {"control_n", "control_n",
     [](At at) { return CountIf(WithControl(at), PlanetAt(at).ControlN); }},
    {"percent_low", "percent_low", [](At at) { return Real(CellAt(at).PercentLow); }, false, true},
    {"percent_high", "percent_high", [](At at) { return Real(CellAt(at).PercentHigh); }, false,
     true},
    {"ratio_low", "ratio_low", [](At at) { return Real(CellAt(at).RatioLow); }, false, true},
    {"ratio_high", "ratio_high", [](At at) { return Real(CellAt(at).RatioHigh); }, false, true},
    {"p_exact", "p_exact", [](At at) { return Real(CellAt(at).PExact); }, false, true},
    {"p_exact_bonferroni", "p_exact_bonferroni",
     [](At at) { return Real(CellAt(at).PExactBonferroni); }, false, true},
    {"p_bh", "p_bh", [](At at) { return Real(CellAt(at).PBh); }, false, true},
    // A cell without a test has no verdict; it follows the exact test.
    {"significant", "",
     [](At at) { return TruthIf(!IsNone(CellAt(at).P), CellAt(at).Significant); }},
};

}  // namespace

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

void AppendUnsigned(std::string& out, std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

void AppendReal(std::string& out, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

}  // namespace skyl::count
