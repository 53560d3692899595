#include "driver/count_command.h"

#include <cerrno>
#include <cstdint>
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
#include "cli/option_table.h"
#include "cli/option_values.h"
#include "cli/shared_options.h"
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

// One name for the format list, used by both the help text and Formats(), so that the two cannot
// differ.
constexpr auto kFormats = count::kCountFormats;

// The most simulations that --simulate takes: far more than any run needs,
// and few enough that counting them never nears a limit.
constexpr std::uint64_t kMostSimulations = 1000000000;

// The separator goes before each name but the first, so none trails: with ", " this gives "sign,
// element, modality, polarity, decan", as the message for a bad --by shows it.
std::string GroupingNames(std::string_view separator) {
  std::string names;
  for (const std::string_view name : chart::GroupingNameTable) {
    if (!names.empty()) names += separator;
    names += name;
  }
  return names;
}

// count's options as given: those it shares, and its own.
struct CountValues : cli::CommonValues {
  chart::Grouping By = chart::Grouping::kSign;
  std::optional<std::string_view> Expected;
  std::optional<std::uint64_t> Simulations;
  std::optional<std::uint64_t> Seed;
  bool Uniform = false;
};

std::string TakeBy(std::string_view value, CountValues& values) {
  return chart::FindGrouping(value, values.By)
             ? ""
             : cli::InvalidChoice("by", value, GroupingNames(", "));
}

std::string TakeExpected(std::string_view value, CountValues& values) {
  values.Expected = value;
  return "";
}

std::string TakeSimulate(std::string_view value, CountValues& values) {
  std::uint64_t simulations = 0;
  std::string problem = cli::ParseWholeNumber("simulate", value, 1, kMostSimulations, simulations);
  if (problem.empty()) values.Simulations = simulations;
  return problem;
}

std::string TakeSeed(std::string_view value, CountValues& values) {
  std::uint64_t seed = 0;
  std::string problem =
      cli::ParseWholeNumber("seed", value, 0, std::numeric_limits<std::uint64_t>::max(), seed);
  if (problem.empty()) values.Seed = seed;
  return problem;
}

std::string TakeUniform(std::string_view, CountValues& values) {
  values.Uniform = true;
  return "";
}

// In the order of the help, which is also the one in which an ambiguous
// abbreviation lists them.
constexpr cli::OptionEntry<CountValues> kOptions[] = {
    {{"by", '\0', true},
     "GROUPING",
     "count each planet over the levels of GROUPING: sign (the default), element (fire, earth, "
     "air, water), modality (cardinal, fixed, mutable), polarity (positive, negative), decan "
     "(Aries 1 to Pisces 3, of ten degrees each); of a datafile of 'read --full', house (1 to "
     "12), angularity (angular 1 4 7 10, succedent 2 5 8 11, cadent 3 6 9 12), sector (the 36 "
     "Gauquelin sectors), sector18, sector12 (sector n of 36 is ceil(n/2) of 18, ceil(n/3) of "
     "12) or key-sectors (key and other)",
     &TakeBy},
    cli::kColorRangeOption<CountValues>,
    cli::kConfidenceOption<CountValues>,
    cli::kControlOption<CountValues>,
    cli::kControlWhereOption<CountValues>,
    {{"expected", '\0', true},
     "FILE",
     "expected counts from the proportions in FILE, a CSV file with the header "
     "planet,sign,proportion (with --by, the second column named after the grouping); not with "
     "--control",
     &TakeExpected},
    cli::kFormatOption<CountValues>,
    cli::kKeySectorsOption<CountValues>,
    cli::kKeepDuplicatesOption<CountValues>,
    cli::kKeepOverlapOption<CountValues>,
    {{"seed", '\0', true},
     "S",
     "the seed of the simulations, a whole number (default 1), with --simulate",
     &TakeSeed},
    {{"simulate", '\0', true},
     "B",
     "add a Monte Carlo p of each chi-square test, from B (1 to 1000000000) simulated tables",
     &TakeSimulate},
    {{"uniform", '\0', false},
     "",
     "mark cells and planets against the uniform baseline too (by default it marks none), where "
     "it is known to hold",
     &TakeUniform},
    cli::kUniqueOption<CountValues>,
    cli::kWhereOption<CountValues>,
    cli::kOutputOption<CountValues>,
    cli::kHelpOption<CountValues>,
};

cli::HelpText CountHelp() {
  return {
      .Usage =
          "Usage: skyl count [OPTION]... PATTERN...\n"
          "Count, for each planet and sign, the people in the datafiles that the PATTERNs\n"
          "name, and test whether the counts differ from a baseline: uniform, proportions\n"
          "given in a file, or the counts of a control group.\n",
      .Notes =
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
          "the k levels of the grouping, with k - 1 degrees of freedom.\n",
      .Status =
          "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
          "file, the file of --expected is malformed, the output cannot be written or\n"
          "memory runs out; 2 on a usage error.\n",
  };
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
  using Values = CountValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kOptions; }
  static const auto& Formats() { return kFormats; }
  cli::HelpText Help() const { return CountHelp(); }

  // The checks of count's options taken together.
  std::string CheckOwnOptions(const Values& options) {
    by_ = options.By;
    analysis_.By = by_;
    analysis_.KeySectors = options.KeySectors;
    analysis_.Confidence = options.Confidence.value_or(analysis_.Confidence);
    color_range_ = options.ColorRange.value_or(color_range_);
    analysis_.Simulations = options.Simulations.value_or(analysis_.Simulations);
    analysis_.Seed = options.Seed.value_or(analysis_.Seed);
    // A seed alone would seem to ask for simulations that never run.
    if (options.Seed.has_value() && !options.Simulations.has_value()) {
      return "option '--seed' requires '--simulate'";
    }
    expected_ = options.Expected;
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
    analysis_.MarkUniform = options.Uniform;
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
  bool Prepare(const Values&, std::FILE* err) {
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

CommandDocs CountDocs() {
  return DataCommandDocs<Count>();
}

}  // namespace skyl::driver
