#include "driver/shuffle_command.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "cli/options.h"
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

constexpr std::uint64_t kDefaultCopies = 10;
// Enough for any published test, few enough that Astrolog lists them.
constexpr std::uint64_t kMostCopies = 10000;

std::string ShuffleHelp() {
  return "Usage: skyl shuffle [--copies K] [--seed S] [--recouple " + shuffle::MethodNames("|") +
         "]\n"
         "                    [--where EXPR]... [-o FILE] PATTERN...\n"
         "Write a control group made from the group itself, as an Astrolog chart list:\n"
         "K copies of the births of the records that the patterns match (their birth\n"
         "data from 'skyl read --full'), each copy recoupling them anew, so that it\n"
         "holds the group's dates, times and places but not the members' own births.\n"
         "Astrolog lists their charts (astrolog -i FILE -5e -v -l -u _Y8 > control.txt)\n"
         "and 'skyl read --full control.txt control.dat' makes the control's datafile.\n"
         "\n" +
         cli::OptionHelp("  --copies K         ", "write K copies, 1 to " +
                                                      std::to_string(kMostCopies) + " (default " +
                                                      std::to_string(kDefaultCopies) + ")") +
         cli::OptionHelp("  --seed S           ",
                         "the seed of the permutations, a whole number from 0 to " +
                             std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                             " (default 1); the same seed gives the same bytes") +
         cli::OptionHelp("  --recouple METHOD  ",
                         "times (the default): each birth keeps its date and place and takes "
                         "another member's time; dates: it keeps its time and place and takes "
                         "another's date; all: its date, time and place each come from a "
                         "member drawn on its own") +
         "  --where EXPR       shuffle only the records that hold the condition EXPR\n"
         "                     (below); given more than once, each must hold\n"
         "  -o, --output FILE  write to FILE instead of standard output; FILE is replaced\n"
         "                     only once every byte is written\n"
         "  -h, --help         show this help and exit\n"
         "\n"
         "A zone and the coordinates go with their place. Times are written as standard\n"
         "time, a daylight-time clock an hour back. A chart's name is its copy's number\n"
         "and the name of the member whose place it has ('3/Anna Lind'), cut to 51\n"
         "bytes; in names and places a double quote is written as an apostrophe, and a\n"
         "control character but a tab as a space. Records without birth data are left\n"
         "out and counted on standard error.\n"
         "\n" +
         std::string(cli::kConditionHelp) +
         "\n"
         "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
         "read, fewer than 2 records have birth data, the output cannot be written, or\n"
         "memory runs out; 2 on a usage error.\n";
}

// A whole number of decimal digits alone, within the range of value.
bool ParseWhole(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// What the copies recouple, as the chart list's first line says it.
std::string_view Recoupled(shuffle::Method method) {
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
  static std::span<const cli::OptionEntry> Options() { return cli::kShuffleOptions; }
  std::string Help() const { return ShuffleHelp(); }

  std::string CheckOwnOptions(const cli::DataOptions& options) {
    using cli::Option;
    const std::optional<std::string_view> copies = cli::LastValue(options, Option::kCopies);
    if (copies.has_value() &&
        (!ParseWhole(*copies, copies_) || copies_ == 0 || copies_ > kMostCopies)) {
      return cli::InvalidChoice("copies", *copies,
                                "a whole number from 1 to " + std::to_string(kMostCopies));
    }
    const std::optional<std::string_view> seed = cli::LastValue(options, Option::kSeed);
    if (seed.has_value() && !ParseWhole(*seed, seed_)) {
      return cli::InvalidChoice(
          "seed", *seed,
          "a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    const std::optional<std::string_view> method = cli::LastValue(options, Option::kRecouple);
    if (method.has_value() && !shuffle::FindMethod(*method, method_)) {
      return cli::InvalidChoice("recouple", *method, shuffle::MethodNames(", "));
    }
    return "";
  }

  bool Run(DataRun& run) {
    const work::RunPolicy& policy = run.Policy;
    // The workers read the files and make each birth's pieces, then draw the
    // copies and write their lines; this thread gathers and hands on.
    work::WorkQueue queue(policy.Workers);
    shuffle::BirthCollector collector;
    query::ConditionFilter filter(std::move(run.Where));
    std::vector<datafile::RecordStep*> steps;
    if (!run.Options.Wheres.empty()) steps.push_back(&filter);
    for (const std::string& file : run.Group.Files) {
      if (!ReadDatafileRecords(file, collector, steps, run.Err, &queue, policy.Tune)) {
        return false;
      }
    }
    const shuffle::BirthTable& births = collector.births();
    if (collector.without_birth() > 0) {
      std::fprintf(run.Err, "skyl: %lld of %lld records have no birth data; left out\n",
                   collector.without_birth(), collector.kept());
    }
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
    const shuffle::CopyTuning tuning{
        .SliceMembers = 4096, .SliceWindow = threads + 2, .CopyWindow = threads};
    shuffle::WriteCopies(births, method_, seed_, copies_, queue, tuning,
                         [&run](std::string_view bytes) { run.Out.Write(bytes); });
    return true;
  }

 private:
  // "skyl shuffle of a.dat, where Mars in fire: 10 copies of 57 births,
  // times recoupled, seed 1".
  std::string Comment(const DataRun& run, std::size_t births) const {
    std::string comment = "skyl shuffle of";
    for (const std::string_view pattern : run.Options.Operands) {
      comment += ' ';
      comment += pattern;
    }
    for (const std::string_view where : run.Options.Wheres) {
      comment += ", where ";
      comment += where;
    }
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
  return RunDataCommand<Shuffle>(args, err, policy);
}

}  // namespace skyl::driver
