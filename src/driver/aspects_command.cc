/*
 * Counts how often pairs of chart points stand in given aspects in a group of datafiles, compares
 * the counts with a control group when there is one, and writes the report. Option values are
 * first stored as given, then parsed together into a plan that lives inside the report. Run moves
 * the groups into that report, reads them through counters that fill tallies shaped by the plan,
 * and hands the tallies to the analysis and then to the chosen format's writer. CheckOwnOptions
 * has to come before Run, since it creates the report that Run dereferences.
 */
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
#include "cli/option_table.h"
#include "cli/shared_options.h"
#include "driver/data_command.h"
#include "driver/group_reading.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

// The aspects of a plan, counted record by record.
class AspectCounting {
 public:
  using Tally = aspects::AspectTally;

  // Keeps only a pointer, so the plan has to outlive this object and every use of its methods.
  explicit AspectCounting(const aspects::AspectPlan& plan) : plan_(&plan) {}

  // Makes a tally ready for counting under this plan, whatever it held before. A tally of the
  // right shape keeps its vectors and is only zeroed, which spares allocations. Each count a tally
  // carries has to be cleared here, or a reused one would bring its old numbers into the next
  // total.
  void Reset(Tally& tally) const {
    // Observed and PlanetObserved have one slot more per pair than there are aspects. One pair
    // with the five default aspects gives a Known of 1 and an Observed of 1 x (5 + 1) = 6. A tally
    // that differs in any of the three sizes is built anew.
    if (tally.Known.size() != plan_->Pairs.size() ||
        tally.Observed.size() != plan_->Pairs.size() * (plan_->Aspects.size() + 1) ||
        tally.PlanetObserved.size() != plan_->PlanetPairs.size() * (plan_->Aspects.size() + 1)) {
      tally = aspects::NewTally(*plan_);
      return;
    }
    tally.Records = 0;
    tally.FullyKnown = 0;
    tally.PlanetsKnown = 0;
    tally.KnownPoints = 0;
    std::fill(tally.Known.begin(), tally.Known.end(), 0);
    std::fill(tally.Observed.begin(), tally.Observed.end(), 0);
    std::fill(tally.PlanetObserved.begin(), tally.PlanetObserved.end(), 0);
  }
  // Add and Merge change only the tally passed in, and read the plan at most, so one
  // AspectCounting can serve several tallies.
  void Add(Tally& tally, const chart::PersonRecord& person,
           const chart::ChartDetails* details) const {
    aspects::AddRecord(tally, *plan_, person, details);
  }
  void Merge(Tally& into, const Tally& part) const { aspects::Merge(into, part); }

 private:
  // Not owned; in Run it points into the report.
  const aspects::AspectPlan* plan_;
};

using AspectCounter = count::TallyCounter<AspectCounting>;

// aspects' options as given: those it shares, and its own, which are read
// together into the plan.
struct AspectsValues : cli::CommonValues {
  aspects::AspectArguments Plan;
};

// Like the two functions after it, stores the text unparsed. A second use of the option replaces
// the first.
std::string TakePairs(std::string_view value, AspectsValues& values) {
  values.Plan.Pairs = value;
  return "";
}

std::string TakeAspects(std::string_view value, AspectsValues& values) {
  values.Plan.Aspects = value;
  return "";
}

std::string TakeOrb(std::string_view value, AspectsValues& values) {
  values.Plan.Orb = value;
  return "";
}

// Appends, unlike the options above, so that several --orbs add up instead of the last one
// replacing the others.
std::string TakeOrbs(std::string_view value, AspectsValues& values) {
  values.Plan.Orbs.push_back(value);
  return "";
}

// The help words repeat defaults that the plan applies, such as the orbs and the 171 pairs (19 x
// 18 / 2), so the two must change together. A new name can also make a shortened one ambiguous:
// --or fits both --orb and --orbs and is refused.
constexpr cli::OptionEntry<AspectsValues> kOptions[] = {
    {{"pairs", '\0', true},
     "LIST",
     "the pairs to count: POINT-POINT, comma-separated, the points in any order and case, or "
     "'all' (the default: the 171 pairs of the 19 points, and those of the Node, the Ascendant "
     "and the Midheaven where a record knows them)",
     &TakePairs},
    {{"aspects", '\0', true},
     "LIST",
     "the aspects to count, comma-separated, in any case: conjunction (0 degrees), sextile "
     "(60), square (90), trine (120), opposition (180), or conj, sext, sq, tri, opp, or a "
     "number of degrees from 0 to 180 (the default: the five named ones)",
     &TakeAspects},
    {{"orb", '\0', true},
     "DEGREES",
     "the orb of every aspect (by default 8 for a conjunction, 5 sextile, 7 square, 7 trine, 8 "
     "opposition, 2 a number)",
     &TakeOrb},
    {{"orbs", '\0', true},
     "NAME=DEGREES,...",
     "the orbs of the aspects named, over --orb's",
     &TakeOrbs},
    cli::kControlOption<AspectsValues>,
    cli::kWhereOption<AspectsValues>,
    cli::kControlWhereOption<AspectsValues>,
    cli::kKeySectorsOption<AspectsValues>,
    cli::kUniqueOption<AspectsValues>,
    cli::kKeepDuplicatesOption<AspectsValues>,
    cli::kKeepOverlapOption<AspectsValues>,
    cli::kConfidenceOption<AspectsValues>,
    cli::kFormatOption<AspectsValues>,
    cli::kColorRangeOption<AspectsValues>,
    cli::kOutputOption<AspectsValues>,
    cli::kHelpOption<AspectsValues>,
};

cli::HelpText AspectsHelp() {
  return {
      .Usage =
          "Usage: skyl aspects [OPTION]... PATTERN...\n"
          "Count, for each pair of points and each aspect, the people in the datafiles\n"
          "that the PATTERNs name whose two points are that aspect apart, and test the\n"
          "counts against those of a control group.\n",
      .Notes =
          "Degrees may have up to 9 decimals, and are compared exactly. A longitude is\n"
          "taken to the minute, as stored; the separation of two points is the shorter\n"
          "arc between them, 0 to 180 degrees, and an aspect holds when the separation\n"
          "is within its orb of its angle, the edge included. n counts the records with\n"
          "both positions known; a record is counted in two aspects of a pair when it\n"
          "is within both orbs.\n"
          "\n"
          "Without a control group the output gives the counts, the percents and their\n"
          "Wilson intervals alone: how often an aspect occurs follows the planets'\n"
          "motions, so only a control group can test it. With one: expected = n x C_a /\n"
          "C_n, the ratio with its Katz interval, per pair and aspect a z test and\n"
          "Fisher's exact test, Bonferroni's correction over the cells tested and\n"
          "Benjamini-Hochberg's over their exact p values. Marked significant where the\n"
          "exact test's Bonferroni p is below 0.05.\n"
          "\n"
          "A PATTERN is a datafile name, or one with the wildcards * ? [...] in its last\n"
          "component, matching regular files in bytewise order; each pattern must match.\n"
          "Records are read as 'write' reads them; warnings and errors go to standard\n"
          "error. The output tells each group's records, duplicates, and how many records\n"
          "of the control are also in the group (with --keep-overlap, how many of the\n"
          "group are also in the control).\n",
      .Status =
          "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
          "file, the output cannot be written or memory runs out; 2 on a usage error.\n",
  };
}

// aspects' own part of the road of the data commands.
class Aspects {
 public:
  static constexpr std::string_view kName = "aspects";
  using Values = AspectsValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kOptions; }
  static const auto& Formats() { return aspects::kAspectFormats; }
  cli::HelpText Help() const { return AspectsHelp(); }

  // Returns the first problem found as text, or an empty string when the options hold.
  std::string CheckOwnOptions(const Values& options) {
    // The report keeps the plan that the counters read.
    report_ = std::make_unique<aspects::AspectReport>();
    // Parsed only once all options are in, because they depend on each other: --orbs sq=2 is an
    // error when --aspects names only conj, in whichever order the two were given.
    const std::string problem = aspects::ParseAspectPlan(options.Plan, report_->Plan);
    if (!problem.empty()) return problem;
    report_->ColorRange = options.ColorRange.value_or(report_->ColorRange);
    confidence_ = options.Confidence.value_or(confidence_);
    return ParseGroupRules(options, rules_);
  }

  // Returns false when the groups could not be read, before anything has been written to the
  // output.
  bool Run(DataRun& run, const aspects::AspectFormat& format) {
    aspects::AspectReport& report = *report_;
    const bool unique = rules_.Unique;
    const work::RunPolicy& policy = run.Policy;
    report.Unique = unique;
    report.KeepOverlap = rules_.KeepOverlap;
    report.HasControl = run.HasControl;
    // From here on the groups are read through the report; those in run have been moved from.
    report.Group = std::move(run.Group);
    report.Control = std::move(run.Control);

    const AspectCounting counting(report.Plan);
    GroupCounters<AspectCounter> counters;
    // The caller is one of the threads: it joins the counts. The workers end
    // before the counters are given back.
    work::WorkQueue queue(policy.Workers);
    // Captures locals by reference, so it may be called only while Run is active.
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
    aspects::AspectTally group_tally = group->counted();
    aspects::AspectTally control_tally = control->counted();
    // Has to wait until both groups are counted, since which pairs are known shows only in the
    // tallies. It precedes the analysis, which takes the plan and tallies together.
    aspects::KeepKnownPairs(report.Plan, group_tally, report.HasControl ? &control_tally : nullptr);
    // HasControl decides whether a control tally is passed; a null one means counts without tests.
    // For 3 of 8 in the group against 1 of 9 in the control, expected is 8 x 1 / 9 = 0.889 and the
    // ratio 3 / 0.889 = 3.375.
    report.Result = aspects::AnalyzeAspects(
        report.Plan, group_tally, report.HasControl ? &control_tally : nullptr, confidence_);

    // The report is formatted whole in memory first, so a failure while formatting leaves no
    // partial text in the output.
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

// Built from the same class as the command, so the documented options and the accepted ones come
// from one table.
CommandDocs AspectsDocs() {
  return DataCommandDocs<Aspects>();
}

}  // namespace skyl::driver
