#include "driver/count_command.h"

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
#include <unistd.h>

#include "chart/sign_groups.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/usage.h"
#include "count/counts.h"
#include "count/formats.h"
#include "count/given_proportions.h"
#include "count/statistics.h"
#include "driver/data_command.h"
#include "driver/group_reading.h"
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

std::string GroupingNames(std::string_view separator) {
  std::string names;
  for (const std::string_view name : chart::GroupingNameTable) {
    if (!names.empty()) names += separator;
    names += name;
  }
  return names;
}

std::string CountHelp() {
  return std::string(kHelpHead) +
         cli::OptionHelp("  --by GROUPING      ",
                         "count each planet over the levels of GROUPING: sign (the default), "
                         "element (fire, earth, air, water), modality (cardinal, fixed, mutable), "
                         "polarity (positive, negative) or decan (Aries 1 to Pisces 3, of ten "
                         "degrees each)") +
         std::string(kHelpOptions) + cli::FormatOptionHelp(kFormats) +
         std::string(cli::kColorRangeHelp) + std::string(kHelpTail) +
         std::string(cli::kConditionHelp) + std::string(kHelpStatus);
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

// count's own part of the road of the data commands.
class Count {
 public:
  static constexpr std::string_view kName = "count";
  static std::span<const cli::OptionEntry> Options() { return cli::kCountOptions; }
  static const auto& Formats() { return kFormats; }
  std::string Help() const { return CountHelp(); }

  std::string CheckOwnOptions(const cli::DataOptions& options) {
    using cli::Option;
    const std::optional<std::string_view> by = cli::LastValue(options, Option::kBy);
    if (by.has_value() && !chart::FindGrouping(*by, by_)) {
      return cli::InvalidChoice("by", *by, GroupingNames(", "));
    }
    analysis_.By = by_;
    const std::optional<std::string_view> confidence = cli::LastValue(options, Option::kConfidence);
    if (confidence.has_value()) {
      const std::string problem = cli::ParseConfidence(*confidence, analysis_.Confidence);
      if (!problem.empty()) return problem;
    }
    const std::optional<std::string_view> range = cli::LastValue(options, Option::kColorRange);
    if (range.has_value()) {
      const std::string problem = cli::ParseColorRange(*range, color_range_);
      if (!problem.empty()) return problem;
    }
    const std::optional<std::string_view> simulate = cli::LastValue(options, Option::kSimulate);
    if (simulate.has_value() &&
        (!ParseWhole(*simulate, analysis_.Simulations) || analysis_.Simulations == 0 ||
         analysis_.Simulations > kMostSimulations)) {
      return cli::InvalidChoice("simulate", *simulate,
                                "a whole number from 1 to " + std::to_string(kMostSimulations));
    }
    const std::optional<std::string_view> seed = cli::LastValue(options, Option::kSeed);
    if (seed.has_value()) {
      if (!ParseWhole(*seed, analysis_.Seed)) {
        return cli::InvalidChoice("seed", *seed,
                                  "a whole number from 0 to " +
                                      std::to_string(std::numeric_limits<std::uint64_t>::max()));
      }
      // A seed alone would seem to ask for simulations that never run.
      if (!simulate.has_value()) return "option '--seed' requires '--simulate'";
    }
    expected_ = cli::LastValue(options, Option::kExpected);
    if (expected_.has_value() && !options.Controls.empty()) {
      return "options '--expected' and '--control' cannot be used together";
    }
    return "";
  }

  // Read before any datafile, so that a malformed file fails at once and
  // leaves the output as it was.
  bool Prepare(const cli::DataOptions&, std::FILE* err) {
    if (!expected_.has_value()) return true;
    if (!ReadGivenProportions(std::string(*expected_), by_, given_, err)) return false;
    analysis_.Given = &given_;
    return true;
  }

  bool Run(DataRun& run, const count::CountFormat& format) {
    const bool unique = run.Options.Unique;
    const work::RunPolicy& policy = run.Policy;
    count::CountReport report;
    report.Unique = unique;
    report.HasControl = run.HasControl;
    report.ExpectedFile = expected_.value_or("");
    report.ColorRange = color_range_;
    report.Group = std::move(run.Group);
    report.Control = std::move(run.Control);

    std::unique_ptr<count::GroupCounter> control;
    std::unique_ptr<count::GroupCounter> group;
    // The caller is one of the threads: it counts the records. The workers
    // end before the counters' tables are given back, which then costs no
    // word to other threads.
    work::WorkQueue queue(policy.Workers);
    // The control first, so that each group record can be looked up in it.
    control = std::make_unique<count::GroupCounter>(unique, nullptr, policy.Tune);
    if (report.HasControl &&
        !ReadGroup(report.Control, run.ControlWhere, *control, queue, policy, run.Err)) {
      return false;
    }
    group = std::make_unique<count::GroupCounter>(
        unique, report.HasControl ? &control->digests() : nullptr, policy.Tune);
    if (!ReadGroup(report.Group, run.Where, *group, queue, policy, run.Err)) return false;
    report.Group.Tally = group->tally();
    report.Control.Tally = control->tally();
    // The planets' tests and the simulations share the readers' workers;
    // how they are spread over them changes no value.
    analysis_.Queue = &queue;
    const count::Counts control_counts = control->counts();
    report.Result =
        count::Analyze(group->counts(), report.HasControl ? &control_counts : nullptr, analysis_);
    analysis_.Queue = nullptr;
    if (analysis_.Given != nullptr) {
      for (int p = 0; p < chart::PlanetCount; ++p) {
        const count::PlanetTest test = report.Result.Planets[p].Test;
        if (test != count::PlanetTest::kInZeroLevel) continue;
        const std::string_view reason = count::NotTestedReason(test, by_);
        std::fprintf(run.Err, "skyl: %s: warning: %s not tested: %.*s\n",
                     report.ExpectedFile.c_str(), std::string(chart::PlanetNameTable[p]).c_str(),
                     static_cast<int>(reason.size()), reason.data());
      }
    }

    std::string text;
    format.Writer(report, text);
    run.Out.Write(text);
    return true;
  }

 private:
  chart::Grouping by_ = chart::Grouping::kSign;
  count::AnalysisOptions analysis_;
  count::GivenProportions given_;
  std::optional<std::string_view> expected_;
  double color_range_ = count::kDefaultColorRange;
};

}  // namespace

int CountCommand(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  return RunDataCommand<Count>(args, err, policy);
}

}  // namespace skyl::driver
