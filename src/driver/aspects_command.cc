#include "driver/aspects_command.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "aspects/aspect_analysis.h"
#include "aspects/aspect_counts.h"
#include "aspects/aspect_formats.h"
#include "aspects/aspect_plan.h"
#include "driver/group_reading.h"
#include "driver/options.h"
#include "files/output_target.h"
#include "text/format_registry.h"
#include "where/condition.h"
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

using AspectCounter = TallyCounter<AspectCounting>;

enum Option {
  kPairs,
  kAspects,
  kOrb,
  kOrbs,
  kControl,
  kWhere,
  kControlWhere,
  kUnique,
  kConfidence,
  kFormat,
  kOutput,
  kHelp
};
constexpr OptionEntry kOptions[] = {
    {"pairs", '\0', true},         {"aspects", '\0', true}, {"orb", '\0', true},
    {"orbs", '\0', true},          {"control", '\0', true}, {"where", '\0', true},
    {"control-where", '\0', true}, {"unique", '\0', false}, {"confidence", '\0', true},
    {"format", '\0', true},        {"output", 'o', true},   {"help", 'h', false},
};

struct AspectsOptions {
  aspects::AspectArguments Plan;
  std::vector<std::string_view> Controls;
  std::vector<std::string_view> Wheres;         // --where values, in order
  std::vector<std::string_view> ControlWheres;  // --control-where values, in order
  bool Unique = false;
  std::optional<std::string_view> Confidence;
  std::optional<std::string_view> Format;
  std::optional<std::string_view> Output;
  bool Help = false;
  std::vector<std::string_view> Operands;
};

std::string ParseOptions(std::span<const char* const> args, AspectsOptions& options) {
  ParsedArguments parsed;
  std::string problem = ParseArguments(args, kOptions, parsed);
  if (!problem.empty()) return problem;
  for (const ParsedOption& option : parsed.Options) {
    switch (static_cast<Option>(option.Entry)) {
      case kPairs:
        options.Plan.Pairs = option.Value;
        break;
      case kAspects:
        options.Plan.Aspects = option.Value;
        break;
      case kOrb:
        options.Plan.Orb = option.Value;
        break;
      case kOrbs:
        options.Plan.Orbs.push_back(option.Value);
        break;
      case kControl:
        options.Controls.push_back(option.Value);
        break;
      case kWhere:
        options.Wheres.push_back(option.Value);
        break;
      case kControlWhere:
        options.ControlWheres.push_back(option.Value);
        break;
      case kUnique:
        options.Unique = true;
        break;
      case kConfidence:
        options.Confidence = option.Value;
        break;
      case kFormat:
        options.Format = option.Value;
        break;
      case kOutput:
        options.Output = option.Value;
        break;
      case kHelp:
        options.Help = true;
        break;
    }
  }
  options.Operands = std::move(parsed.Operands);
  return "";
}

std::string Help() {
  const auto& formats = aspects::kAspectFormats;
  return std::string(aspects::kAspectsHelpHead) +
         OptionHelp("  --format FORMAT    ", text::FormatChoices(formats) +
                                                 "; with -o and no --format, an extension " +
                                                 text::FormatExtensions(formats) + " picks it") +
         WithConditionHelp(aspects::kAspectsHelpTail);
}

int Aspects(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  AspectsOptions options;
  const std::string problem = ParseOptions(args, options);
  if (!problem.empty()) return UsageError(err, "aspects", problem);
  if (options.Help) return PrintHelp(Help(), err);
  const auto& formats = aspects::kAspectFormats;
  const aspects::AspectFormat* format = &formats.front();
  if (options.Format.has_value()) {
    format = text::FindFormat(formats, *options.Format);
    if (format == nullptr) {
      return UsageError(err, "aspects",
                        InvalidFormat(*options.Format, text::FormatNames(formats, ", ")));
    }
  }
  // The report keeps the plan that the counters read.
  auto report = std::make_unique<aspects::AspectReport>();
  const std::string plan_problem = aspects::ParseAspectPlan(options.Plan, report->Plan);
  if (!plan_problem.empty()) return UsageError(err, "aspects", plan_problem);
  double confidence = aspects::kDefaultConfidence;
  if (options.Confidence.has_value()) {
    const std::string level_problem = ParseConfidence(*options.Confidence, confidence);
    if (!level_problem.empty()) return UsageError(err, "aspects", level_problem);
  }
  where::Condition group_where;
  where::Condition control_where;
  std::string bad_condition = ParseConditions("where", options.Wheres, group_where);
  if (bad_condition.empty()) {
    bad_condition = ParseConditions("control-where", options.ControlWheres, control_where);
  }
  if (!bad_condition.empty()) return UsageError(err, "aspects", bad_condition);
  if (!options.ControlWheres.empty() && options.Controls.empty()) {
    return UsageError(err, "aspects", "--control-where given without --control");
  }
  if (options.Operands.empty()) return UsageError(err, "aspects", "missing operand");
  const std::optional<std::string_view>& output_path = options.Output;
  if (output_path.has_value() && !options.Format.has_value()) {
    format = &text::FormatForFile(formats, *output_path);
  }

  report->Unique = options.Unique;
  report->HasControl = !options.Controls.empty();
  report->Group.Where.assign(options.Wheres.begin(), options.Wheres.end());
  report->Control.Where.assign(options.ControlWheres.begin(), options.ControlWheres.end());
  const std::string_view output_file = output_path.value_or("");
  if (!ExpandGroup(options.Operands, output_file, report->Group, err)) return 1;
  if (report->HasControl && !ExpandGroup(options.Controls, output_file, report->Control, err)) {
    return 1;
  }

  // Opened before the long read, so that an output that cannot be made
  // fails at once; a failed run removes the temporary file.
  files::OutputTarget out;
  if (!out.Open(output_path, err)) return 1;

  const AspectCounting counting(report->Plan);
  std::unique_ptr<AspectCounter> control;
  std::unique_ptr<AspectCounter> group;
  // The caller is one of the threads: it joins the counts. The workers end
  // before the counters are given back.
  work::WorkQueue queue(policy.Workers);
  // The control first, so that each group record can be looked up in it.
  control = std::make_unique<AspectCounter>(counting, options.Unique, nullptr, policy.Tune);
  if (report->HasControl) {
    if (!ReadGroup(report->Control, control_where, *control, queue, policy, err)) return 1;
  }
  group = std::make_unique<AspectCounter>(
      counting, options.Unique, report->HasControl ? &control->digests() : nullptr, policy.Tune);
  if (!ReadGroup(report->Group, group_where, *group, queue, policy, err)) return 1;
  report->Group.Tally = group->tally();
  report->Control.Tally = control->tally();
  report->Result =
      aspects::AnalyzeAspects(report->Plan, group->counted(),
                              report->HasControl ? &control->counted() : nullptr, confidence);

  std::string text;
  format->Writer(*report, text);
  out.Write(text);
  return out.Finish(err) ? 0 : 1;
}

}  // namespace

int AspectsCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy) {
  return GuardMemory(err, [&] { return Aspects(args, err, policy); });
}

}  // namespace skyl::driver
