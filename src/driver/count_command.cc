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
#include <sys/stat.h>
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
#include "driver/datafile_input.h"
#include "driver/group_reading.h"
#include "files/same_file.h"
#include "text/escapes.h"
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
    "  --keep-duplicates  count each record that is an exact duplicate of an earlier\n"
    "                     record of its group as a record of its own\n"
    "  --keep-overlap     keep in the control its records that are also in the\n"
    "                     group (by default they are left out of it); with --control\n";
// --key-sectors's entry comes between.
constexpr std::string_view kHelpMoreOptions =
    "  --simulate B       add a Monte Carlo p of each chi-square test, from B (1 to\n"
    "                     1000000000) simulated tables\n"
    "  --seed S           the seed of the simulations, a whole number (default 1)\n"
    "  --uniform          mark cells and planets against the uniform baseline too\n"
    "                     (by default it marks none), where it is known to hold\n"
    "  --unique           leave out each record that is an exact duplicate (same\n"
    "                     name, same 19 entries) of an earlier record of its group:\n"
    "                     the default\n"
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
    "selected, its duplicates, and how many records of the control are also in the\n"
    "group (with --keep-overlap, how many of the group are also in the control).\n"
    "\n"
    "Per planet: a chi-square test (goodness of fit with 11 degrees of freedom, or\n"
    "homogeneity of the group and the control), Holm's correction over the planets\n"
    "tested, and its effect size (Cohen's w, and with a control Cramer's V too). Per\n"
    "planet and sign: the percent and O/E with their intervals (Wilson's, or with a\n"
    "control Katz's for O/E), a z test and an exact test (binomial, or with a\n"
    "control Fisher's), with Bonferroni's and Benjamini-Hochberg's corrections over\n"
    "all signs tested. No continuity correction is applied. Marked significant at\n"
    "alpha = 0.05: a planet after Holm, a sign by its exact test after Bonferroni.\n"
    "Against the uniform baseline nothing is marked unless --uniform is given.\n"
    "Without --simulate a planet with an expected count below 5 is not marked; with\n"
    "it a planet is marked by its Monte Carlo p after Holm. With --by, the same over\n"
    "the k levels of the grouping, with k - 1 degrees of freedom.\n"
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

// The options from --confidence to --where.
std::string OptionsHelp() {
  return std::string(kHelpOptions) +
         cli::OptionHelp("  --key-sectors SET  ",
                         "the key sectors of --by key-sectors and of 'in key sectors': "
                         "gauquelin (1-3 and 10-12, the default), enlarged (1-3 and 9-12), plus "
                         "(Astrolog's plus zones 1-3, 9-12, 18-20, 27-29 and 36) or a list of "
                         "sectors such as 1-3,10-12") +
         std::string(kHelpMoreOptions);
}

std::string CountHelp() {
  return std::string(kHelpHead) +
         cli::OptionHelp("  --by GROUPING      ",
                         "count each planet over the levels of GROUPING: sign (the default), "
                         "element (fire, earth, air, water), modality (cardinal, fixed, mutable), "
                         "polarity (positive, negative), decan (Aries 1 to Pisces 3, of ten "
                         "degrees each); of a datafile of 'read --full', house (1 to 12), "
                         "angularity (angular 1 4 7 10, succedent 2 5 8 11, cadent 3 6 9 12), "
                         "sector (the 36 Gauquelin sectors), sector18, sector12 (sector n of 36 "
                         "is ceil(n/2) of 18, ceil(n/3) of 12) or key-sectors (key and other)") +
         OptionsHelp() + cli::FormatOptionHelp(kFormats) + std::string(cli::kColorRangeHelp) +
         std::string(kHelpTail) + std::string(cli::kConditionHelp) + std::string(kHelpStatus);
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

// The most bytes that a proportions file may have. A valid one holds at most
// a row for each planet and level, some 30 KB with generous blanks; a larger
// file is no proportions file (a device, a log given by mistake), and is not
// read to its end.
constexpr std::size_t kMostProportionsBytes = std::size_t{1} << 20;

// Reads and parses the proportions file for grouping by, a line at a time,
// stopping at the first error; false after printing why ("skyl: FILE:
// REASON", or "skyl: FILE:LINE: REASON" for a malformed file).
bool ReadGivenProportions(const std::string& path, chart::Grouping by,
                          count::GivenProportions& given, std::FILE* err) {
  const std::string shown = text::ShownInMessage(path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(err, "skyl: %s: %s\n", shown.c_str(), std::strerror(errno));
    return false;
  }
  count::GivenProportionsParser parser(by);
  count::GivenProportionsError error;
  const auto malformed = [&] {
    std::fprintf(err, "skyl: %s:%zu: %s\n", shown.c_str(), error.Line,
                 text::ShownInMessage(error.Reason).c_str());
    return false;
  };
  constexpr std::size_t kBufferSize = 1 << 14;
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  std::string line;  // the line read so far
  std::size_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int reason = errno;
      ::close(fd);
      std::fprintf(err, "skyl: %s: %s\n", shown.c_str(), std::strerror(reason));
      return false;
    }
    if (got == 0) break;
    // Only the lines within the limit are parsed: the first error there, or
    // else the size, is told.
    const bool too_large = total + static_cast<std::size_t>(got) > kMostProportionsBytes;
    std::string_view chunk(
        buffer.get(), too_large ? kMostProportionsBytes - total : static_cast<std::size_t>(got));
    total += chunk.size();
    for (std::size_t end; (end = chunk.find('\n')) != std::string_view::npos;) {
      line.append(chunk.substr(0, end));
      chunk.remove_prefix(end + 1);
      if (!parser.Line(line, error)) {
        ::close(fd);
        return malformed();
      }
      line.clear();
    }
    if (too_large) {
      ::close(fd);
      std::fprintf(err, "skyl: %s: too large for a proportions file (more than 1 MiB)\n",
                   shown.c_str());
      return false;
    }
    line.append(chunk);
  }
  // A file only read: its close cannot lose data.
  ::close(fd);
  if (!line.empty() && !parser.Line(line, error)) return malformed();
  return parser.Finish(given, error) || malformed();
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
    const std::string sectors = KeySectorsOf(options, analysis_.KeySectors);
    if (!sectors.empty()) return sectors;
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
    // Replacing the proportions file by the counts would lose it.
    if (expected_.has_value()) {
      const std::string expected(*expected_);
      struct stat info;
      if (::stat(expected.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
          files::SameFile(files::FileIdOfPath(expected.c_str()),
                          OutputFileId(options.Output.value_or("")))) {
        return "the output is " + expected +
               ", the file of '--expected'; an input may not be "
               "the output";
      }
    }
    // The marks against the uniform baseline, which the other baselines make.
    analysis_.MarkUniform = cli::LastValue(options, Option::kUniform).has_value();
    if (analysis_.MarkUniform && !options.Controls.empty()) {
      return "options '--uniform' and '--control' cannot be used together";
    }
    if (analysis_.MarkUniform && expected_.has_value()) {
      return "options '--uniform' and '--expected' cannot be used together";
    }
    return ParseGroupRules(options, rules_);
  }

  // Read before any datafile, so that a malformed file fails at once and
  // leaves the output as it was.
  bool Prepare(const cli::DataOptions&, std::FILE* err) {
    if (!expected_.has_value()) return true;
    given_ = std::make_unique<count::GivenProportions>();
    if (!ReadGivenProportions(std::string(*expected_), by_, *given_, err)) return false;
    analysis_.Given = given_.get();
    return true;
  }

  bool Run(DataRun& run, const count::CountFormat& format) {
    const bool unique = rules_.Unique;
    const work::RunPolicy& policy = run.Policy;
    // Some 90 KB: off the stack, so that a small one does.
    const std::unique_ptr<count::CountReport> owned_report = std::make_unique<count::CountReport>();
    count::CountReport& report = *owned_report;
    report.Unique = unique;
    report.KeepOverlap = rules_.KeepOverlap;
    report.HasControl = run.HasControl;
    report.ExpectedFile = expected_.value_or("");
    report.ColorRange = color_range_;
    report.Group = std::move(run.Group);
    report.Control = std::move(run.Control);

    GroupCounters<count::GroupCounter> counters;
    // The caller is one of the threads: it counts the records. The workers
    // end before the counters' tables are given back, which then costs no
    // word to other threads.
    work::WorkQueue queue(policy.Workers);
    const auto make = [&](const datafile::SharedDigestSet* other, bool leave_out_other) {
      return std::make_unique<count::GroupCounter>(unique, other, policy.Tune, leave_out_other);
    };
    if (!ReadGroups(report.Group, run.Where, report.HasControl ? &report.Control : nullptr,
                    run.ControlWhere, rules_.KeepOverlap, make, counters, queue, policy, run.Err)) {
      return false;
    }
    const count::GroupCounter* const group = counters.Group.get();
    const count::GroupCounter* const control = counters.Control.get();
    report.Group.Tally = group->tally();
    report.Control.Tally = control->tally();
    // Off the stack: some 18 KB each.
    const std::unique_ptr<count::Counts> group_counts =
        std::make_unique<count::Counts>(group->counts());
    const std::unique_ptr<count::Counts> control_counts =
        std::make_unique<count::Counts>(control->counts());
    // Over houses or sectors, the records that know none are told.
    const std::string_view without = count::WithoutWord(by_);
    if (!without.empty()) {
      const bool houses = chart::ScaleOf(by_) == chart::GroupingScale::kHouses;
      report.Group.WithoutWhat = without;
      report.Group.Without = houses ? group_counts->WithoutHouses : group_counts->WithoutSectors;
      report.Control.WithoutWhat = without;
      report.Control.Without =
          houses ? control_counts->WithoutHouses : control_counts->WithoutSectors;
    }
    // The planets' tests and the simulations share the readers' workers;
    // how they are spread over them changes no value.
    analysis_.Queue = &queue;
    count::Analyze(*group_counts, report.HasControl ? control_counts.get() : nullptr, analysis_,
                   report.Result);
    analysis_.Queue = nullptr;
    if (analysis_.Given != nullptr) {
      for (int p = 0; p < count::kResultPoints; ++p) {
        const count::PlanetTest test = report.Result.Planets[p].Test;
        if (test != count::PlanetTest::kInZeroLevel) continue;
        const std::string_view reason = count::NotTestedReason(test, by_);
        std::fprintf(run.Err, "skyl: %s: warning: %s not tested: %.*s\n",
                     text::ShownInMessage(report.ExpectedFile).c_str(),
                     std::string(chart::PointName(p)).c_str(), static_cast<int>(reason.size()),
                     reason.data());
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
  std::unique_ptr<count::GivenProportions> given_;  // 11 KB, off the stack
  std::optional<std::string_view> expected_;
  double color_range_ = count::kDefaultColorRange;
  GroupRules rules_;
};

}  // namespace

int CountCommand(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  return RunDataCommand<Count>(args, err, policy);
}

}  // namespace skyl::driver
