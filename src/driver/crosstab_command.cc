#include "driver/crosstab_command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/sign_groups.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "count/statistics.h"
#include "crosstab/crosstab_analysis.h"
#include "crosstab/crosstab_axes.h"
#include "crosstab/crosstab_counts.h"
#include "crosstab/crosstab_formats.h"
#include "driver/data_command.h"
#include "driver/group_reading.h"
#include "export/grid_heatmap.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

// The joint table of two axes, counted record by record.
class CrosstabCounting {
 public:
  using Tally = crosstab::CrosstabCounts;

  explicit CrosstabCounting(const crosstab::CrosstabAxes& axes) : axes_(axes) {}

  void Reset(Tally& tally) const {
    tally.Axes = axes_;
    tally.Records = 0;
    tally.N = 0;
    std::memset(tally.Cells, 0, sizeof tally.Cells);
  }
  void Add(Tally& tally, const chart::PersonRecord& person) const {
    crosstab::AddRecord(tally, person);
  }
  void Merge(Tally& into, const Tally& part) const { crosstab::Merge(into, part); }

 private:
  crosstab::CrosstabAxes axes_;
};

using CrosstabCounter = TallyCounter<CrosstabCounting>;

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// "PATTERN...: R records in F files", how many were selected where
// conditions chose them, and the duplicates where there are any, as count's
// heatmap names its groups.
std::string GroupLine(const char* label, const count::GroupDescription& group, bool unique) {
  std::string line = label;
  for (const std::string& pattern : group.Patterns) line += " " + pattern;
  line += ": " + Plural(group.Tally.Records, " record", " records") + " in " +
          Plural(group.Files.size(), " file", " files");
  if (!group.Where.empty()) line += ", " + std::to_string(group.Tally.Selected) + " selected";
  if (group.Tally.Duplicates != 0) {
    line += ", " + Plural(group.Tally.Duplicates, " duplicate", " duplicates") +
            (unique ? " left out" : " counted");
  }
  return line;
}

std::string Number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The cells, totals and texts of the heatmap of report.
exporting::GridHeatmapInput HeatmapOf(const crosstab::CrosstabReport& report) {
  const crosstab::CrosstabResult& result = report.Result;
  exporting::GridHeatmapInput input;
  input.RowsBy = result.Axes.Rows.By;
  input.ColsBy = result.Axes.Cols.By;
  input.RowPoint = chart::PlanetNameTable[static_cast<std::size_t>(result.Axes.Rows.Point)];
  input.ColPoint = chart::PlanetNameTable[static_cast<std::size_t>(result.Axes.Cols.Point)];
  input.Group = GroupLine("Group:", report.Group, report.Unique);
  if (result.HasControl) {
    input.Group += "; " + std::to_string(report.Group.Tally.Overlap) + " also in the control";
    input.Baseline = GroupLine("Baseline: the control", report.Control, report.Unique) +
                     "; E = n \xC3\x97 K_ij / K from its own table";
    input.TableLines.emplace_back("chi-square test of homogeneity with the control");
  } else {
    input.Baseline =
        "Baseline: independence, E = R_i \xC3\x97 C_j / n (no null hypothesis for points that "
        "move together: give a control group)";
    input.TableLines.emplace_back("chi-square test of independence");
  }
  const crosstab::TableResult& table = result.Table;
  if (table.Test == crosstab::TableTest::kTested) {
    input.TableLines.push_back("chi2 " + Number("%.6g", table.Chi2) + ", df " +
                               std::to_string(table.Df) + ", p " + Number("%.4g", table.P) +
                               ", Cram\xC3\xA9r's V " + Number("%.4f", table.CramerV));
    if (table.LowExpected) {
      input.TableLines.emplace_back("an expected count below 5: chi-square unreliable");
    }
  } else {
    input.TableLines.push_back("not tested: " + std::string(crosstab::NotTestedReason(table.Test)));
  }
  input.Alpha = count::kAlpha;
  input.TestedCells = result.TestedCells;
  input.RowTotals.assign(static_cast<std::size_t>(result.Rows), 0);
  for (const crosstab::CellResult& cell : result.Cells) {
    input.RowTotals[static_cast<std::size_t>(cell.Row)] += cell.Observed;
    input.Cells.push_back({cell.Observed, cell.Ratio, cell.Significant});
  }
  return input;
}

void FormatHeatmap(const crosstab::CrosstabReport& report, std::string& out) {
  exporting::AppendGridHeatmapSvg(out, HeatmapOf(report));
}

constexpr auto kFormats = crosstab::CrosstabFormats(&FormatHeatmap);

// crosstab's own part of the road of the data commands.
class Crosstab {
 public:
  static constexpr std::string_view kName = "crosstab";
  static std::span<const cli::OptionEntry> Options() { return cli::kCrosstabOptions; }
  static const auto& Formats() { return kFormats; }
  std::string Help() const { return cli::WithConditionHelp(crosstab::kCrosstabHelp); }

  std::string CheckOwnOptions(const cli::DataOptions& options) {
    using cli::Option;
    const std::string problem = crosstab::ParseCrosstabAxes(
        cli::LastValue(options, Option::kRows), cli::LastValue(options, Option::kCols), axes_);
    if (!problem.empty()) return problem;
    const std::optional<std::string_view> level = cli::LastValue(options, Option::kConfidence);
    return level.has_value() ? cli::ParseConfidence(*level, confidence_) : "";
  }

  bool Run(DataRun& run, const crosstab::CrosstabFormat& format) {
    const bool unique = run.Options.Unique;
    const bool has_control = run.HasControl;
    const work::RunPolicy& policy = run.Policy;
    auto report = std::make_unique<crosstab::CrosstabReport>();
    report->Unique = unique;
    report->Group = std::move(run.Group);
    report->Control = std::move(run.Control);

    const CrosstabCounting counting(axes_);
    std::unique_ptr<CrosstabCounter> control;
    std::unique_ptr<CrosstabCounter> group;
    // The caller is one of the threads: it joins the tables. The workers end
    // before the counters are given back.
    work::WorkQueue queue(policy.Workers);
    // The control first, so that each group record can be looked up in it.
    control = std::make_unique<CrosstabCounter>(counting, unique, nullptr, policy.Tune);
    if (has_control &&
        !ReadGroup(report->Control, run.ControlWhere, *control, queue, policy, run.Err)) {
      return false;
    }
    group = std::make_unique<CrosstabCounter>(
        counting, unique, has_control ? &control->digests() : nullptr, policy.Tune);
    if (!ReadGroup(report->Group, run.Where, *group, queue, policy, run.Err)) return false;
    report->Group.Tally = group->tally();
    report->Control.Tally = control->tally();
    report->Result = crosstab::Analyze(group->counted(),
                                       has_control ? &control->counted() : nullptr, confidence_);

    std::string text;
    format.Writer(*report, text);
    run.Out.Write(text);
    return true;
  }

 private:
  crosstab::CrosstabAxes axes_;
  double confidence_ = 0.95;
};

}  // namespace

int CrosstabCommand(std::span<const char* const> args, std::FILE* err,
                    const work::RunPolicy& policy) {
  return RunDataCommand<Crosstab>(args, err, policy);
}

}  // namespace skyl::driver
