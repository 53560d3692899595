/*
 * Makes a control group out of the group itself: the births of the selected records are recoupled
 * K times and written as an Astrolog chart list. The option table fills a ShuffleValues,
 * CheckOwnOptions copies its own settings into the Shuffle object, and Run reads them from there,
 * so CheckOwnOptions has to come before Run for the options to count. Run gathers the births of
 * every file into one table before it writes anything, because the header states their number and
 * the copies draw on the whole group.
 */
#include "driver/shuffle_command.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "cli/option_table.h"
#include "cli/option_values.h"
#include "cli/shared_options.h"
#include "cli/usage.h"
#include "driver/data_command.h"
#include "driver/datafile_input.h"
#include "files/output_target.h"
#include "query/record_steps.h"
#include "shuffle/chart_list.h"
#include "shuffle/group_births.h"
#include "shuffle/recoupling.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

// The help text and the option table repeat 10 and 10000 as plain words, so a change here has to
// be made there too.
constexpr std::uint64_t kDefaultCopies = 10;
// Enough for any published test, few enough that Astrolog lists them.
constexpr std::uint64_t kMostCopies = 10000;

// shuffle's options as given: those it shares, and its own.
struct ShuffleValues : cli::CommonValues {
  // These starting values are the defaults; an option that is given overwrites its field. The seed
  // and the method have the same defaults again in Shuffle.
  std::uint64_t Copies = kDefaultCopies;
  std::uint64_t Seed = 1;
  shuffle::Method Method = shuffle::Method::kTimes;
};

// Zero copies are refused, as the range starts at 1.
std::string TakeCopies(std::string_view value, ShuffleValues& values) {
  return cli::ParseWholeNumber("copies", value, 1, kMostCopies, values.Copies);
}

// The full 64-bit range is accepted, 0 included; its upper end is the 18446744073709551615 named
// in the help.
std::string TakeSeed(std::string_view value, ShuffleValues& values) {
  return cli::ParseWholeNumber("seed", value, 0, std::numeric_limits<std::uint64_t>::max(),
                               values.Seed);
}

// An empty result means that the value was taken and Method is set. Otherwise the result is the
// message, with the choices taken from the shuffle library's own list of names.
std::string TakeRecouple(std::string_view value, ShuffleValues& values) {
  return shuffle::FindMethod(value, values.Method)
             ? ""
             : cli::InvalidChoice("recouple", value, shuffle::MethodNames(", "));
}

// The names of the methods are listed by the library, but what each one does is described here by
// hand, so a new method needs its own words.
constexpr cli::OptionEntry<ShuffleValues> kOptions[] = {
    {{"copies", '\0', true}, "K", "write K copies, 1 to 10000 (default 10)", &TakeCopies},
    {{"recouple", '\0', true},
     "METHOD",
     "times (the default): each birth keeps its date and place and takes another member's time; "
     "dates: it keeps its time and place and takes another's date; all: its date, time and place "
     "each come from a member drawn on its own",
     &TakeRecouple},
    {{"seed", '\0', true},
     "S",
     "the seed of the permutations, a whole number from 0 to 18446744073709551615 (default 1); "
     "the same seed gives the same bytes",
     &TakeSeed},
    cli::kWhereOption<ShuffleValues>,
    cli::kKeySectorsOption<ShuffleValues>,
    cli::kOutputOption<ShuffleValues>,
    cli::kHelpOption<ShuffleValues>,
};

cli::HelpText ShuffleHelp() {
  return {
      .Usage = "Usage: skyl shuffle [--copies K] [--seed S] [--recouple " +
               shuffle::MethodNames("|") +
               "]\n"
               "                    [--where EXPR]... [--key-sectors SET] [-o FILE] PATTERN...\n"
               "Write a control group made from the group itself, as an Astrolog chart list:\n"
               "K copies of the births of the records that the patterns match (their birth\n"
               "data from 'skyl read --full'), each copy recoupling them anew, so that it\n"
               "holds the group's dates, times and places but not the members' own births.\n"
               "Astrolog lists their charts (astrolog -i FILE -5e -v -l -u _Y8 > control.txt)\n"
               "and 'skyl read --full control.txt control.dat' makes the control's datafile.\n",
      .Notes =
          "A zone and the coordinates go with their place. Times are written as standard\n"
          "time, a daylight-time clock an hour back. A chart's name is its copy's number\n"
          "and the name of the member whose place it has ('3/Anna Lind'), cut to 51\n"
          "bytes; in names and places a double quote is written as an apostrophe, and a\n"
          "control character but a tab as a space. Records without birth data are left\n"
          "out and counted on standard error.\n",
      .Status =
          "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
          "read, fewer than 2 records have birth data, the output cannot be written, or\n"
          "memory runs out; 2 on a usage error.\n",
  };
}

// What the copies recouple, as the chart list's first line says it.
std::string_view Recoupled(shuffle::Method method) {
  // Each method has its case and there is no default, so a compiler that warns about unhandled
  // enumerators can point here when a method is added.
  switch (method) {
    case shuffle::Method::kTimes:
      return "times recoupled";
    case shuffle::Method::kDates:
      return "dates recoupled";
    case shuffle::Method::kAll:
      return "dates, times and places recoupled";
  }
  return "";
}

// shuffle's own part of the road of the data commands; it has no formats.
class Shuffle {
 public:
  static constexpr std::string_view kName = "shuffle";
  using Values = ShuffleValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kOptions; }
  cli::HelpText Help() const { return ShuffleHelp(); }

  // Has nothing to refuse, since the ranges were checked as each value was taken.
  std::string CheckOwnOptions(const Values& options) {
    copies_ = options.Copies;
    seed_ = options.Seed;
    method_ = options.Method;
    return "";
  }

  // Both ways to fail, a file that cannot be read and too few births, return before the first
  // write to the output.
  bool Run(DataRun& run) {
    const work::RunPolicy& policy = run.Policy;
    // The workers read the files and make each birth's pieces, then draw the
    // copies and write their lines; this thread gathers and hands on.
    work::WorkQueue queue(policy.Workers);
    shuffle::BirthCollector collector;
    // The parsed conditions are moved out of the run here. Their texts stay in run.Options.Wheres,
    // which the next test and Comment still read.
    query::ConditionFilter filter(std::move(run.Where));
    std::vector<datafile::RecordStep*> steps;
    // The list holds a plain pointer, so the filter has to outlive the reading below.
    if (!run.Options.Wheres.empty()) steps.push_back(&filter);
    for (const std::string& file : run.Group.Files) {
      if (!ReadDatafileRecords(file, collector, steps, run.Err, &queue, policy.Tune)) {
        return false;
      }
    }
    // A reference into the collector, which must therefore live until the copies are written.
    const shuffle::BirthTable& births = collector.births();
    if (collector.without_birth() > 0) {
      std::fprintf(run.Err, "skyl: %lld of %lld records have no birth data; left out\n",
                   collector.without_birth(), collector.kept());
    }
    // With a single birth there is no other member to take a time or a date from.
    if (births.size() < shuffle::kFewestMembers) {
      std::fputs("skyl: fewer than 2 records have birth data; nothing to shuffle\n", run.Err);
      return false;
    }
    run.Out.Write(shuffle::ChartListHeader(Comment(run, births.size())));
    // A copy's permutations are drawn a copy per thread ahead, and its lines
    // written in slices of some hundreds of kilobytes, one per thread and two
    // more under way: slices much smaller spend the run waking threads, much
    // larger hold memory for nothing.
    const auto threads = static_cast<std::size_t>(policy.Workers) + 1;
    // With 3 workers there are 4 threads, hence 6 slices and 4 copies under way; with no workers
    // it is 3 slices and 1 copy.
    const shuffle::CopyTuning tuning{
        .SliceMembers = 4096, .SliceWindow = threads + 2, .CopyWindow = threads};
    // The copies reach the output piece by piece, so Run does not gather the whole list itself.
    shuffle::WriteCopies(births, method_, seed_, copies_, queue, tuning,
                         [&run](std::string_view bytes) { run.Out.Write(bytes); });
    return true;
  }

 private:
  // "skyl shuffle of a.dat, where Mars in fire: 10 copies of 57 births,
  // times recoupled, seed 1".
  std::string Comment(const DataRun& run, std::size_t births) const {
    std::string comment = "skyl shuffle of";
    // Names the patterns as typed, not the files they matched.
    for (const std::string_view pattern : run.Options.Operands) {
      comment += ' ';
      comment += pattern;
    }
    for (const std::string_view where : run.Options.Wheres) {
      comment += ", where ";
      comment += where;
    }
    // Only the copies need a singular, as Run has already turned away fewer than 2 births.
    comment += ": " + std::to_string(copies_) + (copies_ == 1 ? " copy of " : " copies of ") +
               std::to_string(births) + " births, " + std::string(Recoupled(method_)) + ", seed " +
               std::to_string(seed_);
    return comment;
  }

  std::uint64_t copies_ = kDefaultCopies;
  std::uint64_t seed_ = 1;
  shuffle::Method method_ = shuffle::Method::kTimes;
};

}  // namespace

int ShuffleCommand(std::span<const char* const> args, std::FILE* err,
                   const work::RunPolicy& policy) {
  // Shuffle supplies only what is its own; the steps that data commands share are in the template.
  return RunDataCommand<Shuffle>(args, err, policy);
}

CommandDocs ShuffleDocs() {
  return DataCommandDocs<Shuffle>();
}

}  // namespace skyl::driver
