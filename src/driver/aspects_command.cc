#include "driver/aspects_command.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "aspects/aspect_analysis.h"
#include "aspects/aspect_counts.h"
#include "aspects/aspect_formats.h"
#include "aspects/aspect_plan.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "driver/data_command.h"
#include "driver/group_reading.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

// The aspects of a plan, counted record by record.
class AspectCounting {
 public:
  using Tally = aspects::AspectTally;

  explicit AspectCounting(const aspects::AspectPlan& plan) : plan_(&plan) {}

  void Reset(Tally& tally) const {
    if (tally.Known.size() != plan_->Pairs.size() ||
        tally.Observed.size() != plan_->Pairs.size() * (plan_->Aspects.size() + 1)) {
      tally = aspects::NewTally(*plan_);
      return;
    }
    tally.Records = 0;
    tally.FullyKnown = 0;
    std::fill(tally.Known.begin(), tally.Known.end(), 0);
    std::fill(tally.Observed.begin(), tally.Observed.end(), 0);
  }
  void Add(Tally& tally, const chart::PersonRecord& person) const {
    aspects::AddRecord(tally, *plan_, person);
  }
  void Merge(Tally& into, const Tally& part) const { aspects::Merge(into, part); }

 private:
  const aspects::AspectPlan* plan_;
};

using AspectCounter = count::TallyCounter<AspectCounting>;

// aspects' own part of the road of the data commands.
class Aspects {
 public:
  static constexpr std::string_view kName = "aspects";
  static std::span<const cli::OptionEntry> Options() { return cli::kAspectsOptions; }
  static const auto& Formats() { return aspects::kAspectFormats; }
  std::string Help() const {
    return std::string(aspects::kAspectsHelpHead) + cli::FormatOptionHelp(Formats()) +
           std::string(cli::kColorRangeHelp) + cli::WithConditionHelp(aspects::kAspectsHelpTail);
  }

  std::string CheckOwnOptions(const cli::DataOptions& options) {
    using cli::Option;
    aspects::AspectArguments arguments;
    arguments.Pairs = cli::LastValue(options, Option::kPairs);
    arguments.Aspects = cli::LastValue(options, Option::kAspects);
    arguments.Orb = cli::LastValue(options, Option::kOrb);
    arguments.Orbs = cli::AllValues(options, Option::kOrbs);
    // The report keeps the plan that the counters read.
    report_ = std::make_unique<aspects::AspectReport>();
    const std::string problem = aspects::ParseAspectPlan(arguments, report_->Plan);
    if (!problem.empty()) return problem;
    const std::optional<std::string_view> range = cli::LastValue(options, Option::kColorRange);
    if (range.has_value()) {
      const std::string range_problem = cli::ParseColorRange(*range, report_->ColorRange);
      if (!range_problem.empty()) return range_problem;
    }
    const std::optional<std::string_view> level = cli::LastValue(options, Option::kConfidence);
    if (level.has_value()) {
      const std::string level_problem = cli::ParseConfidence(*level, confidence_);
      if (!level_problem.empty()) return level_problem;
    }
    return ParseGroupRules(options, rules_);
  }

  bool Run(DataRun& run, const aspects::AspectFormat& format) {
    aspects::AspectReport& report = *report_;
    const bool unique = rules_.Unique;
    const work::RunPolicy& policy = run.Policy;
    report.Unique = unique;
    report.KeepOverlap = rules_.KeepOverlap;
    report.HasControl = run.HasControl;
    report.Group = std::move(run.Group);
    report.Control = std::move(run.Control);

    const AspectCounting counting(report.Plan);
    GroupCounters<AspectCounter> counters;
    // The caller is one of the threads: it joins the counts. The workers end
    // before the counters are given back.
    work::WorkQueue queue(policy.Workers);
    const auto make = [&](const datafile::SharedDigestSet* other, bool leave_out_other) {
      return std::make_unique<AspectCounter>(counting, unique, other, policy.Tune, leave_out_other);
    };
    if (!ReadGroups(report.Group, run.Where, report.HasControl ? &report.Control : nullptr,
                    run.ControlWhere, rules_.KeepOverlap, make, counters, queue, policy, run.Err)) {
      return false;
    }
    const AspectCounter* const group = counters.Group.get();
    const AspectCounter* const control = counters.Control.get();
    report.Group.Tally = group->tally();
    report.Control.Tally = control->tally();
    report.Result =
        aspects::AnalyzeAspects(report.Plan, group->counted(),
                                report.HasControl ? &control->counted() : nullptr, confidence_);

    std::string text;
    format.Writer(report, text);
    run.Out.Write(text);
    return true;
  }

 private:
  std::unique_ptr<aspects::AspectReport> report_;
  double confidence_ = aspects::kDefaultConfidence;
  GroupRules rules_;
};

}  // namespace

int AspectsCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy) {
  return RunDataCommand<Aspects>(args, err, policy);
}

}  // namespace skyl::driver
