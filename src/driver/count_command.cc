#include "driver/count_command.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "chart/sign_groups.h"
#include "count/counts.h"
#include "count/formats.h"
#include "count/given_proportions.h"
#include "count/statistics.h"
#include "datafile/record_steps.h"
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
    "name, and test whether the counts differ from a baseline: uniform, proportions\n"
    "given in a file, or the counts of a control group.\n"
    "\n";
// --by's and --format's entries are made from their lists.
constexpr std::string_view kHelpOptions =
    "  --confidence LEVEL the level of the intervals, between 0 and 1 (default 0.95)\n"
    "  --control PATTERN  add the datafiles of PATTERN to the control group (may be\n"
    "                     given more than once); expected counts then come from it\n"
    "  --control-where EXPR\n"
    "                     the same for the control group, with --control\n"
    "  --expected FILE    expected counts from the proportions in FILE, a CSV file\n"
    "                     with the header planet,sign,proportion (with --by, the\n"
    "                     second column named after the grouping); not with\n"
    "                     --control\n"
    "  --simulate B       add a Monte Carlo p of each chi-square test, from B (1 to\n"
    "                     1000000000) simulated tables\n"
    "  --seed S           the seed of the simulations, a whole number (default 1)\n"
    "  --unique           leave out each record that is an exact duplicate (same\n"
    "                     name, same 19 entries) of an earlier record of its group\n"
    "  --where EXPR       count only the group's records that hold the condition\n"
    "                     EXPR (below); given more than once, each must hold\n";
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
    "tested, and its effect size (Cohen's w, or with a control Cramer's V). Per\n"
    "planet and sign: the percent and O/E with their intervals (Wilson's, or with a\n"
    "control Katz's for O/E), a z test and an exact test (binomial, or with a\n"
    "control Fisher's), with Bonferroni's and Benjamini-Hochberg's corrections over\n"
    "all signs tested. No continuity correction is applied. Marked significant at\n"
    "alpha = 0.05: a planet after Holm, a sign by its exact test after Bonferroni.\n"
    "With --by, the same over the k levels of the grouping, with k - 1 degrees of\n"
    "freedom.\n"
    "\n";
// The conditions' text comes between.
constexpr std::string_view kHelpStatus =
    "\n"
    "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
    "file, the file of --expected is malformed, the output cannot be written or\n"
    "memory runs out; 2 on a usage error.\n";

constexpr auto kFormats = count::kCountFormats;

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
         std::string(kHelpOptions) +
         OptionHelp("  --format FORMAT    ", text::FormatChoices(kFormats) +
                                                 "; with -o and no --format, an extension " +
                                                 text::FormatExtensions(kFormats) + " picks it") +
         std::string(kHelpTail) + std::string(kConditionHelp) + std::string(kHelpStatus);
}

// The most simulations that --simulate takes: far more than any run needs,
// and few enough that counting them never nears a limit.
constexpr std::uint64_t kMostSimulations = 1000000000;

// A whole number of decimal digits alone, within the range of value.
bool ParseWhole(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A decimal number strictly between 0 and 1, such as 0.95, .99 or 9.5e-1.
bool ParseLevel(std::string_view text, double& level) {
  if (text.empty() || !(text[0] == '.' || (text[0] >= '0' && text[0] <= '9'))) return false;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), level, std::chars_format::general);
  return error == std::errc() && end == text.data() + text.size() && level > 0 && level < 1;
}

// The whole of the file at path into text; false after printing
// "skyl: PATH: REASON" when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& text, std::FILE* err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(err, "skyl: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  char buffer[1 << 14];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      std::fprintf(err, "skyl: %s: %s\n", path.c_str(), std::strerror(error));
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // A file only read: its close cannot lose data.
  ::close(fd);
  return true;
}

// Reads and parses the proportions file for grouping by; false after
// printing why ("skyl: FILE: REASON", or "skyl: FILE:LINE: REASON" for a
// malformed file).
bool ReadGivenProportions(const std::string& path, chart::Grouping by,
                          count::GivenProportions& given, std::FILE* err) {
  std::string text;
  if (!ReadWholeFile(path, text, err)) return false;
  count::GivenProportionsError error;
  if (!count::ParseGivenProportions(text, by, given, error)) {
    std::fprintf(err, "skyl: %s:%zu: %s\n", path.c_str(), error.Line, error.Reason.c_str());
    return false;
  }
  return true;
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
  count::AnalysisOptions analysis;
  analysis.By = by;
  if (options.Confidence.has_value() && !ParseLevel(*options.Confidence, analysis.Confidence)) {
    return UsageError(err, "count",
                      InvalidChoice("confidence", *options.Confidence,
                                    "a number greater than 0 and less than 1"));
  }
  if (options.Simulate.has_value() &&
      (!ParseWhole(*options.Simulate, analysis.Simulations) || analysis.Simulations == 0 ||
       analysis.Simulations > kMostSimulations)) {
    return UsageError(
        err, "count",
        InvalidChoice("simulate", *options.Simulate,
                      "a whole number from 1 to " + std::to_string(kMostSimulations)));
  }
  if (options.Seed.has_value()) {
    if (!ParseWhole(*options.Seed, analysis.Seed)) {
      return UsageError(
          err, "count",
          InvalidChoice("seed", *options.Seed,
                        "a whole number from 0 to " +
                            std::to_string(std::numeric_limits<std::uint64_t>::max())));
    }
    // A seed alone would seem to ask for simulations that never run.
    if (!options.Simulate.has_value()) {
      return UsageError(err, "count", "option '--seed' requires '--simulate'");
    }
  }
  if (options.Expected.has_value() && !options.Controls.empty()) {
    return UsageError(err, "count", "options '--expected' and '--control' cannot be used together");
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

  // Read before any datafile, so that a malformed file fails at once and
  // leaves the output as it was.
  count::GivenProportions given;
  if (options.Expected.has_value()) {
    if (!ReadGivenProportions(std::string(*options.Expected), by, given, err)) return 1;
    analysis.Given = &given;
  }

  count::CountReport report;
  report.Unique = unique;
  report.HasControl = !control_patterns.empty();
  report.ExpectedFile = options.Expected.value_or("");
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
  if (report.HasControl &&
      !ReadGroup(report.Control, control_where, *control, queue, policy, err)) {
    return 1;
  }
  group = std::make_unique<count::GroupCounter>(
      unique, report.HasControl ? &control->digests() : nullptr, policy.Tune);
  if (!ReadGroup(report.Group, group_where, *group, queue, policy, err)) return 1;
  report.Group.Tally = group->tally();
  report.Control.Tally = control->tally();
  // The simulations share the readers' workers; how they are spread over
  // them changes no value.
  analysis.Queue = &queue;
  report.Result =
      count::Analyze(group->counts(), report.HasControl ? &control->counts() : nullptr, analysis);
  if (analysis.Given != nullptr) {
    for (int p = 0; p < chart::PlanetCount; ++p) {
      const count::PlanetTest test = report.Result.Planets[p].Test;
      if (test != count::PlanetTest::kInZeroLevel) continue;
      std::fprintf(err, "skyl: %s: warning: %s not tested: %.*s\n", report.ExpectedFile.c_str(),
                   std::string(chart::PlanetNameTable[p]).c_str(),
                   static_cast<int>(count::NotTestedReason(test, by).size()),
                   count::NotTestedReason(test, by).data());
    }
  }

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
