#include "driver/crosstab_command.h"

#include <algorithm>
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
#include "count/heatmap_drawing.h"
#include "crosstab/crosstab_analysis.h"
#include "crosstab/crosstab_axes.h"
#include "crosstab/crosstab_counts.h"
#include "crosstab/crosstab_formats.h"
#include "driver/data_command.h"
#include "driver/group_reading.h"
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
  void Add(Tally& tally, const chart::PersonRecord& person,
           const chart::ChartDetails* details) const {
    crosstab::AddRecord(tally, person, details);
  }
  void Merge(Tally& into, const Tally& part) const { crosstab::Merge(into, part); }

 private:
  crosstab::CrosstabAxes axes_;
};

using CrosstabCounter = count::TallyCounter<CrosstabCounting>;

constexpr auto kFormats = crosstab::kCrosstabFormats;

// crosstab's own part of the road of the data commands.
class Crosstab {
 public:
  static constexpr std::string_view kName = "crosstab";
  static std::span<const cli::OptionEntry> Options() { return cli::kCrosstabOptions; }
  static const auto& Formats() { return kFormats; }
  std::string Help() const {
    // --color-range's entry, which count's and aspects' helps share, before -o's.
    std::string help(crosstab::kCrosstabHelp);
    help.insert(std::min(help.find("  -o, --output"), help.size()), cli::kColorRangeHelp);
    return cli::WithConditionHelp(help);
  }

  std::string CheckOwnOptions(const cli::DataOptions& options) {
    using cli::Option;
    const std::string problem = crosstab::ParseCrosstabAxes(
        cli::LastValue(options, Option::kRows), cli::LastValue(options, Option::kCols), axes_);
    if (!problem.empty()) return problem;
    const std::string sectors = KeySectorsOf(options, axes_.Rows.KeySectors);
    if (!sectors.empty()) return sectors;
    axes_.Cols.KeySectors = axes_.Rows.KeySectors;
    const std::optional<std::string_view> range = cli::LastValue(options, Option::kColorRange);
    if (range.has_value()) {
      const std::string range_problem = cli::ParseColorRange(*range, color_range_);
      if (!range_problem.empty()) return range_problem;
    }
    const std::optional<std::string_view> level = cli::LastValue(options, Option::kConfidence);
    if (level.has_value()) {
      const std::string level_problem = cli::ParseConfidence(*level, confidence_);
      if (!level_problem.empty()) return level_problem;
    }
    return ParseGroupRules(options, rules_);
  }

  bool Run(DataRun& run, const crosstab::CrosstabFormat& format) {
    const bool unique = rules_.Unique;
    const bool has_control = run.HasControl;
    const work::RunPolicy& policy = run.Policy;
    auto report = std::make_unique<crosstab::CrosstabReport>();
    report->Unique = unique;
    report->ColorRange = color_range_;
    report->KeepOverlap = rules_.KeepOverlap;
    report->Group = std::move(run.Group);
    report->Control = std::move(run.Control);

    const CrosstabCounting counting(axes_);
    GroupCounters<CrosstabCounter> counters;
    // The caller is one of the threads: it joins the tables. The workers end
    // before the counters are given back.
    work::WorkQueue queue(policy.Workers);
    const auto make = [&](const datafile::SharedDigestSet* other, bool leave_out_other) {
      return std::make_unique<CrosstabCounter>(counting, unique, other, policy.Tune,
                                               leave_out_other);
    };
    if (!ReadGroups(report->Group, run.Where, has_control ? &report->Control : nullptr,
                    run.ControlWhere, rules_.KeepOverlap, make, counters, queue, policy, run.Err)) {
      return false;
    }
    const CrosstabCounter* const group = counters.Group.get();
    const CrosstabCounter* const control = counters.Control.get();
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
  double confidence_ = stats::kDefaultConfidence;
  double color_range_ = count::kDefaultColorRange;
  GroupRules rules_;
};

}  // namespace

int CrosstabCommand(std::span<const char* const> args, std::FILE* err,
                    const work::RunPolicy& policy) {
  return RunDataCommand<Crosstab>(args, err, policy);
}

}  // namespace skyl::driver
