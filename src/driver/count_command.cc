#include "driver/count_command.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "chart/sign_groups.h"
#include "count/counts.h"
#include "count/formats.h"
#include "count/statistics.h"
#include "datafile/record_steps.h"
#include "driver/count_heatmap.h"
#include "driver/datafile_input.h"
#include "driver/options.h"
#include "files/output_target.h"
#include "text/format_registry.h"
#include "where/condition.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

constexpr std::string_view kHelpHead =
    "Usage: skyl count [OPTION]... PATTERN...\n"
    "Count, for each planet and sign, the people in the datafiles that the PATTERNs\n"
    "name, and test whether the counts differ from a baseline: uniform, or the\n"
    "counts of a control group.\n"
    "\n"
    "  --control PATTERN  add the datafiles of PATTERN to the control group (may be\n"
    "                     given more than once); expected counts then come from it\n"
    "  --unique           leave out each record that is an exact duplicate (same name,\n"
    "                     same 19 entries) of an earlier record of its group\n"
    "  --where EXPR       count only the group's records that hold the condition\n"
    "                     EXPR (below); given more than once, each must hold\n"
    "  --control-where EXPR\n"
    "                     the same for the control group, with --control\n";
// --format's entry comes from the registry of formats.
constexpr std::string_view kHelpTail =
    "  -o, --output FILE  write to FILE instead of standard output; FILE is replaced\n"
    "                     only once every byte is written\n"
    "  -h, --help         show this help and exit\n"
    "\n"
    "A PATTERN is a datafile name, or one with the wildcards * ? [...] in its last\n"
    "component, matching regular files in bytewise order; each pattern must match.\n"
    "Records are read as 'write' reads them; warnings and errors go to standard\n"
    "error. The output tells each group's records, how many of them its conditions\n"
    "selected, its duplicates and how many records of the group also occur in the\n"
    "control.\n"
    "\n"
    "Per planet: a chi-square test (goodness of fit with 11 degrees of freedom, or\n"
    "homogeneity of the group and the control), Holm's correction over the planets\n"
    "tested; per planet and sign: a z test, Bonferroni's correction over all signs\n"
    "tested. Marked significant at alpha = 0.05 after the corrections. With --by,\n"
    "the same over the k levels of the grouping, with k - 1 degrees of freedom.\n"
    "\n";
// The conditions' text comes between.
constexpr std::string_view kHelpStatus =
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
    "file, the output cannot be written or memory runs out; 2 on a usage error.\n";

void FormatHeatmap(const count::CountReport& report, std::string& out) {
  exporting::AppendHeatmapSvg(out, HeatmapOf(report));
}

constexpr auto kFormats = count::CountFormats(&FormatHeatmap);

// An option's entry in the help: its words wrapped at 79 columns, under the
// first one.
std::string OptionHelp(std::string_view option, std::string_view words) {
  std::string help(option);
  std::size_t line = 0;  // where the last line starts
  bool first = true;
  while (!words.empty()) {
    const std::string_view word = words.substr(0, words.find(' '));
    words.remove_prefix(std::min(word.size() + 1, words.size()));
    if (!first && help.size() - line + 1 + word.size() > 79) {
      help += '\n';
      line = help.size();
      help.append(option.size(), ' ');
      first = true;
    }
    if (!first) help += ' ';
    help += word;
    first = false;
  }
  return help += '\n';
}

std::string GroupingNames(std::string_view separator) {
  std::string names;
  for (const std::string_view name : chart::GroupingNameTable) {
    if (!names.empty()) names += separator;
    names += name;
  }
  return names;
}

std::string Help() {
  return std::string(kHelpHead) +
         OptionHelp("  --by GROUPING      ",
                    "count each planet over the levels of GROUPING: sign (the default), "
                    "element (fire, earth, air, water), modality (cardinal, fixed, mutable), "
                    "polarity (positive, negative) or decan (Aries 1 to Pisces 3, of ten "
                    "degrees each)") +
         OptionHelp("  --format FORMAT    ", text::FormatChoices(kFormats) +
                                                 "; with -o and no --format, an extension " +
                                                 text::FormatExtensions(kFormats) + " picks it") +
         std::string(kHelpTail) + std::string(kConditionHelp) + std::string(kHelpStatus);
}

// Expands a group's patterns into its files, leaving out the output.
bool ExpandGroup(const std::vector<std::string_view>& patterns, std::string_view output,
                 count::GroupDescription& group, std::FILE* err) {
  group.Patterns.assign(patterns.begin(), patterns.end());
  return ExpandInputs(patterns, output, group.Files, err);
}

bool ReadGroup(const count::GroupDescription& group, const where::Condition& condition,
               count::GroupCounter& counter, work::WorkQueue& queue, const work::RunPolicy& policy,
               std::FILE* err) {
  std::uint64_t bytes = 0;
  for (const std::string& file : group.Files) {
    struct stat info;
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      bytes += static_cast<std::uint64_t>(info.st_size);
    }
  }
  // Room made in advance is room that a run under a memory limit may need
  // for other things.
  if (policy.ReserveAhead) counter.ExpectBytes(bytes, queue);
  // The records that do not hold are left out before the repeats are told.
  datafile::ConditionFilter filter(condition);
  datafile::RecordStep* const all_steps[] = {&filter, &counter.repeats()};
  const std::span<datafile::RecordStep* const> steps =
      std::span(all_steps).subspan(condition.Program.empty() ? 1 : 0);
  for (const std::string& file : group.Files) {
    if (!ReadDatafileRecords(file, counter, steps, err, &queue, policy.Tune)) return false;
  }
  return true;
}

int Count(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  DataOptions options;
  const std::string problem = ParseDataOptions(args, /*with_control=*/true, options);
  if (!problem.empty()) return UsageError(err, "count", problem);
  if (options.Help) return PrintHelp(Help(), err);
  const count::CountFormat* format = &kFormats.front();
  if (options.Format.has_value()) {
    format = text::FindFormat(kFormats, *options.Format);
    if (format == nullptr) {
      return UsageError(err, "count",
                        InvalidFormat(*options.Format, text::FormatNames(kFormats, ", ")));
    }
  }
  chart::Grouping by = chart::Grouping::kSign;
  if (options.By.has_value() && !chart::FindGrouping(*options.By, by)) {
    return UsageError(err, "count", InvalidChoice("by", *options.By, GroupingNames(", ")));
  }
  where::Condition group_where;
  where::Condition control_where;
  std::string bad_condition = ParseConditions("where", options.Wheres, group_where);
  if (bad_condition.empty()) {
    bad_condition = ParseConditions("control-where", options.ControlWheres, control_where);
  }
  if (!bad_condition.empty()) return UsageError(err, "count", bad_condition);
  if (!options.ControlWheres.empty() && options.Controls.empty()) {
    return UsageError(err, "count", "--control-where given without --control");
  }
  if (options.Operands.empty()) return UsageError(err, "count", "missing operand");
  const std::optional<std::string_view>& output_path = options.Output;
  if (output_path.has_value() && !options.Format.has_value()) {
    format = &text::FormatForFile(kFormats, *output_path);
  }
  const std::vector<std::string_view>& control_patterns = options.Controls;
  const bool unique = options.Unique;

  count::CountReport report;
  report.Unique = unique;
  report.HasControl = !control_patterns.empty();
  report.Group.Where.assign(options.Wheres.begin(), options.Wheres.end());
  report.Control.Where.assign(options.ControlWheres.begin(), options.ControlWheres.end());
  const std::string_view output_file = output_path.value_or("");
  if (!ExpandGroup(options.Operands, output_file, report.Group, err)) return 1;
  if (report.HasControl && !ExpandGroup(control_patterns, output_file, report.Control, err)) {
    return 1;
  }

  // Opened before the long read, so that an output that cannot be made
  // fails at once; a failed run removes the temporary file.
  files::OutputTarget out;
  if (!out.Open(output_path, err)) return 1;

  std::unique_ptr<count::GroupCounter> control;
  std::unique_ptr<count::GroupCounter> group;
  // The caller is one of the threads: it counts the records. The workers
  // end before the counters' tables are given back, which then costs no
  // word to other threads.
  work::WorkQueue queue(policy.Workers);
  // The control first, so that each group record can be looked up in it.
  control = std::make_unique<count::GroupCounter>(unique, nullptr, policy.Tune);
  if (report.HasControl && !ReadGroup(report.Control, control_where, *control, queue, policy, err))
    return 1;
  group = std::make_unique<count::GroupCounter>(
      unique, report.HasControl ? &control->digests() : nullptr, policy.Tune);
  if (!ReadGroup(report.Group, group_where, *group, queue, policy, err)) return 1;
  report.Group.Tally = group->tally();
  report.Control.Tally = control->tally();
  report.Result =
      count::Analyze(group->counts(), report.HasControl ? &control->counts() : nullptr, by);

  std::string text;
  format->Writer(report, text);
  out.Write(text);
  return out.Finish(err) ? 0 : 1;
}

}  // namespace

int CountCommand(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  return GuardMemory(err, [&] { return Count(args, err, policy); });
}

}  // namespace skyl::driver
