/*
 * Plugs crosstab into the shared road of the data commands: an option table, a check that turns
 * the options into axes and rules, and a run that counts and reports. CheckOwnOptions has to come
 * before Run, which reads the axes, limits and rules it stored. Run passes a counting policy and a
 * maker of counters to ReadGroups, which feeds the records of the group and of any control through
 * them. The finished tallies then go to the analysis, and the report to the writer of the chosen
 * format.
 */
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
#include "cli/option_table.h"
#include "cli/shared_options.h"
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

  // The axes are stored in the tally itself because Add and Merge pass on nothing else that names
  // them, so a tally must be Reset before its first record. The memset takes its size from the
  // member: Cells has to stay an array held in place, since with a pointer only the pointer's own
  // bytes would be cleared.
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
  // Both tallies must come from a Reset with the same axes, or the same cell would stand for
  // different levels in each.
  void Merge(Tally& into, const Tally& part) const { crosstab::Merge(into, part); }

 private:
  crosstab::CrosstabAxes axes_;
};

using CrosstabCounter = count::TallyCounter<CrosstabCounting>;

constexpr auto kFormats = crosstab::kCrosstabFormats;

// crosstab's options as given: those it shares, and its own, which are read
// together into the axes.
struct CrosstabValues : cli::CommonValues {
  // Empty until the option is given, which lets the axes' parser report a missing option. These
  // are views, so the argument text must outlive them.
  std::optional<std::string_view> Rows;
  std::optional<std::string_view> Cols;
};

// Keeps the text unparsed and returns the empty string, meaning no problem. Judging it waits for
// CheckOwnOptions, because the rule that the two points differ needs both values. A second call
// replaces the first value.
std::string TakeRows(std::string_view value, CrosstabValues& values) {
  values.Rows = value;
  return "";
}

std::string TakeCols(std::string_view value, CrosstabValues& values) {
  values.Cols = value;
  return "";
}

constexpr cli::OptionEntry<CrosstabValues> kOptions[] = {
    {{"rows", '\0', true},
     "POINT[:GROUPING]",
     "the point of the rows and the levels of its positions: sign (the default), element, "
     "modality, polarity, decan, or of a datafile of 'read --full' house, angularity, sector, "
     "sector18, sector12 or key-sectors",
     &TakeRows},
    {{"cols", '\0', true},
     "POINT[:GROUPING]",
     "the point of the columns, another than the rows'; both options must be given",
     &TakeCols},
    cli::kControlOption<CrosstabValues>,
    cli::kWhereOption<CrosstabValues>,
    cli::kControlWhereOption<CrosstabValues>,
    cli::kKeySectorsOption<CrosstabValues>,
    cli::kUniqueOption<CrosstabValues>,
    cli::kKeepDuplicatesOption<CrosstabValues>,
    cli::kKeepOverlapOption<CrosstabValues>,
    cli::kConfidenceOption<CrosstabValues>,
    cli::kFormatOption<CrosstabValues>,
    cli::kColorRangeOption<CrosstabValues>,
    cli::kOutputOption<CrosstabValues>,
    cli::kHelpOption<CrosstabValues>,
};

cli::HelpText CrosstabHelp() {
  return {
      .Usage =
          "Usage: skyl crosstab --rows POINT[:GROUPING] --cols POINT[:GROUPING]\n"
          "                     [OPTION]... PATTERN...\n"
          "Cross-tabulate the people in the datafiles that the PATTERNs name by the\n"
          "positions of two points, counting those whose two positions are both known,\n"
          "and test whether the table differs from a control group's, or else from the\n"
          "table that independence of the two positions would give.\n",
      .Notes =
          "POINT is Sun, Moon, Mercury, Venus, Mars, Jupiter, Saturn, Uranus, Neptune,\n"
          "Pluto, Cupido, Hades, Zeus, Kronos, Apollon, Admetos, Vulkanus, Proserpina,\n"
          "Poseido, or of a datafile of 'read --full' Node, Ascendant or Midheaven, in\n"
          "any case. A PATTERN is a datafile name, or one with the wildcards * ? [...] in\n"
          "its last component, matching regular files in bytewise order; each pattern\n"
          "must match. Records are read as 'write' reads them; warnings and errors go to\n"
          "standard error.\n"
          "\n"
          "With a control, a cell's expected count is n x K_ij / K from the control's\n"
          "table, which holds for points that move together; per cell a two-proportion z\n"
          "test and Fisher's exact test, Bonferroni's correction over the cells tested\n"
          "and Benjamini-Hochberg's over the exact p values; for the table a chi-square\n"
          "test of homogeneity of the group and the control. Without one, expected counts\n"
          "come from the margins, as independence gives them, which is no null hypothesis\n"
          "for points that move together: per cell the adjusted residual as z, for the\n"
          "table a chi-square test of independence. Marked significant at alpha = 0.05\n"
          "after Bonferroni's correction (the exact test's with a control); against\n"
          "independence no cell of two of Sun, Mercury and Venus is marked, since they\n"
          "never stand more than 76 degrees apart.\n",
      .Status =
          "Exit status: 0 on success; 1 when a file cannot be read, a pattern matches no\n"
          "file, the output cannot be written or memory runs out; 2 on a usage error.\n",
  };
}

// crosstab's own part of the road of the data commands.
class Crosstab {
 public:
  static constexpr std::string_view kName = "crosstab";
  using Values = CrosstabValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kOptions; }
  static const auto& Formats() { return kFormats; }
  cli::HelpText Help() const { return CrosstabHelp(); }

  // Returns the first problem found, or the empty string. The axes are judged before the group
  // rules, so a missing '--rows' is reported ahead of a fault in those.
  std::string CheckOwnOptions(const Values& options) {
    const std::string problem = crosstab::ParseCrosstabAxes(options.Rows, options.Cols, axes_);
    if (!problem.empty()) return problem;
    // The parser gets only the two axis texts, so the key sectors are added after it has filled
    // axes_. One option serves both axes.
    axes_.Rows.KeySectors = options.KeySectors;
    axes_.Cols.KeySectors = options.KeySectors;
    color_range_ = options.ColorRange.value_or(color_range_);
    confidence_ = options.Confidence.value_or(confidence_);
    return ParseGroupRules(options, rules_);
  }

  // Takes the group and control out of run by move; after that they are to be reached through the
  // report only. Returns false when reading fails, before anything is written to run.Out.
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
    // ReadGroups chooses the digest set of the other group and whether its records are left out;
    // the axes, uniqueness and tuning are the same for every counter made here.
    const auto make = [&](const datafile::SharedDigestSet* other, bool leave_out_other) {
      return std::make_unique<CrosstabCounter>(counting, unique, other, policy.Tune,
                                               leave_out_other);
    };
    // A null control report says that there is no control. Overlap matters to the counts: with one
    // of eight control records also in the group, the control's n is 7 by default and 8 when the
    // overlap is kept.
    if (!ReadGroups(report->Group, run.Where, has_control ? &report->Control : nullptr,
                    run.ControlWhere, rules_.KeepOverlap, make, counters, queue, policy, run.Err)) {
      return false;
    }
    const CrosstabCounter* const group = counters.Group.get();
    // Dereferenced below even without a control, so a successful ReadGroups must leave both
    // counters set.
    const CrosstabCounter* const control = counters.Control.get();
    report->Group.Tally = group->tally();
    report->Control.Tally = control->tally();
    // The null pointer selects the test against independence. With 3 of 5 in a cell, a control
    // holding 2 of 8 there gives an expected count of 5 x 2 / 8 = 1.25; without one, margins of 4
    // and 4 give 4 x 4 / 5 = 3.2.
    report->Result = crosstab::Analyze(group->counted(),
                                       has_control ? &control->counted() : nullptr, confidence_);

    std::string text;
    format.Writer(*report, text);
    run.Out.Write(text);
    return true;
  }

 private:
  crosstab::CrosstabAxes axes_;
  // This and the colour range keep their initial values when the option is absent, since
  // CheckOwnOptions falls back to the member itself.
  double confidence_ = stats::kDefaultConfidence;
  double color_range_ = count::kDefaultColorRange;
  GroupRules rules_;
};

}  // namespace

int CrosstabCommand(std::span<const char* const> args, std::FILE* err,
                    const work::RunPolicy& policy) {
  return RunDataCommand<Crosstab>(args, err, policy);
}

CommandDocs CrosstabDocs() {
  return DataCommandDocs<Crosstab>();
}

}  // namespace skyl::driver
