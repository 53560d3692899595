#include "driver/crosstab_command.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/sign_groups.h"
#include "count/statistics.h"
#include "crosstab/crosstab_analysis.h"
#include "crosstab/crosstab_axes.h"
#include "crosstab/crosstab_counts.h"
#include "crosstab/crosstab_formats.h"
#include "driver/group_reading.h"
#include "driver/options.h"
#include "files/output_target.h"
#include "text/format_registry.h"
#include "where/condition.h"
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

constexpr auto kFormats = crosstab::kCrosstabFormats;

enum Option {
  kRows,
  kCols,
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
    {"rows", '\0', true},       {"cols", '\0', true},          {"control", '\0', true},
    {"where", '\0', true},      {"control-where", '\0', true}, {"unique", '\0', false},
    {"confidence", '\0', true}, {"format", '\0', true},        {"output", 'o', true},
    {"help", 'h', false},
};

struct CrosstabOptions {
  std::optional<std::string_view> Rows;
  std::optional<std::string_view> Cols;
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

std::string ParseOptions(std::span<const char* const> args, CrosstabOptions& options) {
  ParsedArguments parsed;
  std::string problem = ParseArguments(args, kOptions, parsed);
  if (!problem.empty()) return problem;
  for (const ParsedOption& option : parsed.Options) {
    switch (static_cast<Option>(option.Entry)) {
      case kRows:
        options.Rows = option.Value;
        break;
      case kCols:
        options.Cols = option.Value;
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

int Crosstab(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  CrosstabOptions options;
  const std::string problem = ParseOptions(args, options);
  if (!problem.empty()) return UsageError(err, "crosstab", problem);
  if (options.Help) return PrintHelp(WithConditionHelp(crosstab::kCrosstabHelp), err);
  const crosstab::CrosstabFormat* format = &kFormats.front();
  if (options.Format.has_value()) {
    format = text::FindFormat(kFormats, *options.Format);
    if (format == nullptr) {
      return UsageError(err, "crosstab",
                        InvalidFormat(*options.Format, text::FormatNames(kFormats, ", ")));
    }
  }
  crosstab::CrosstabAxes axes;
  const std::string axes_problem = crosstab::ParseCrosstabAxes(options.Rows, options.Cols, axes);
  if (!axes_problem.empty()) return UsageError(err, "crosstab", axes_problem);
  double confidence = 0.95;
  if (options.Confidence.has_value()) {
    const std::string level_problem = ParseConfidence(*options.Confidence, confidence);
    if (!level_problem.empty()) return UsageError(err, "crosstab", level_problem);
  }
  where::Condition group_where;
  where::Condition control_where;
  std::string bad_condition = ParseConditions("where", options.Wheres, group_where);
  if (bad_condition.empty()) {
    bad_condition = ParseConditions("control-where", options.ControlWheres, control_where);
  }
  if (!bad_condition.empty()) return UsageError(err, "crosstab", bad_condition);
  if (!options.ControlWheres.empty() && options.Controls.empty()) {
    return UsageError(err, "crosstab", "--control-where given without --control");
  }
  if (options.Operands.empty()) return UsageError(err, "crosstab", "missing operand");
  const std::optional<std::string_view>& output_path = options.Output;
  if (output_path.has_value() && !options.Format.has_value()) {
    format = &text::FormatForFile(kFormats, *output_path);
  }

  auto report = std::make_unique<crosstab::CrosstabReport>();
  report->Unique = options.Unique;
  const bool has_control = !options.Controls.empty();
  report->Group.Where.assign(options.Wheres.begin(), options.Wheres.end());
  report->Control.Where.assign(options.ControlWheres.begin(), options.ControlWheres.end());
  const std::string_view output_file = output_path.value_or("");
  if (!ExpandGroup(options.Operands, output_file, report->Group, err)) return 1;
  if (has_control && !ExpandGroup(options.Controls, output_file, report->Control, err)) return 1;

  // Opened before the long read, so that an output that cannot be made
  // fails at once; a failed run removes the temporary file.
  files::OutputTarget out;
  if (!out.Open(output_path, err)) return 1;

  const CrosstabCounting counting(axes);
  std::unique_ptr<CrosstabCounter> control;
  std::unique_ptr<CrosstabCounter> group;
  // The caller is one of the threads: it joins the tables. The workers end
  // before the counters are given back.
  work::WorkQueue queue(policy.Workers);
  // The control first, so that each group record can be looked up in it.
  control = std::make_unique<CrosstabCounter>(counting, options.Unique, nullptr, policy.Tune);
  if (has_control) {
    if (!ReadGroup(report->Control, control_where, *control, queue, policy, err)) return 1;
  }
  group = std::make_unique<CrosstabCounter>(
      counting, options.Unique, has_control ? &control->digests() : nullptr, policy.Tune);
  if (!ReadGroup(report->Group, group_where, *group, queue, policy, err)) return 1;
  report->Group.Tally = group->tally();
  report->Control.Tally = control->tally();
  report->Result =
      crosstab::Analyze(group->counted(), has_control ? &control->counted() : nullptr, confidence);

  std::string text;
  format->Writer(*report, text);
  out.Write(text);
  return out.Finish(err) ? 0 : 1;
}

}  // namespace

int CrosstabCommand(std::span<const char* const> args, std::FILE* err,
                    const work::RunPolicy& policy) {
  return GuardMemory(err, [&] { return Crosstab(args, err, policy); });
}

}  // namespace skyl::driver
