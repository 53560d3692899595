#include "driver/select_command.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "cli/options.h"
#include "driver/data_command.h"
#include "driver/datafile_input.h"
#include "export/datafile_rows.h"
#include "files/output_target.h"
#include "query/record_steps.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

constexpr std::string_view kHelp =
    "Usage: skyl select [--where EXPR]... [--unique] [-o FILE] PATTERN...\n"
    "Write the records of the datafiles that the patterns match and that hold\n"
    "every condition as a datafile, each record as 'skyl read' writes it: write,\n"
    "count, export and select read the output as any other datafile.\n"
    "\n"
    "  --where EXPR       keep only the records that hold the condition EXPR\n"
    "                     (below); given more than once, each must hold; with\n"
    "                     none, every record is copied\n"
    "  --unique           leave out exact duplicates (same name, same 19 entries)\n"
    "                     of an earlier record kept\n"
    "  -o, --output FILE  write to FILE instead of standard output; FILE is replaced\n"
    "                     only once every byte is written\n"
    "  -h, --help         show this help and exit\n"
    "\n"
    "Records come in load order: files in the order of the patterns, each\n"
    "pattern's matches sorted bytewise, records in file order. Warnings about\n"
    "damaged datafiles go to standard error, then 'skyl: selected N of M records'.\n"
    "A matched file that is the output file itself is skipped, with a warning.\n"
    "\n";
// The conditions' text comes between.
constexpr std::string_view kHelpStatus =
    "\n"
    "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
    "read, the output cannot be written, or memory runs out; 2 on a usage error.\n";

// select's own part of the road of the data commands; it has no formats.
class Select {
 public:
  static constexpr std::string_view kName = "select";
  static constexpr std::array<std::string_view, 2> kExtensions = {".dat", ".txt"};
  static constexpr std::string_view kExtensionsText = "datafile .dat or .txt";
  static std::span<const cli::OptionEntry> Options() { return cli::kSelectOptions; }
  std::string Help() const {
    return std::string(kHelp) + std::string(cli::kConditionHelp) + std::string(kHelpStatus);
  }

  bool Run(DataRun& run) {
    TargetSink sink(run.Out);
    // The workers read the files and write the records kept, each batch where
    // it was read; this thread hands the bytes on, in order.
    work::WorkQueue queue(run.Policy.Workers);
    // The records that do not hold are left out by the read's step, so that
    // --unique, which the copier applies in file order, tells repeats among
    // those kept.
    exporting::DatafileCopier copier(sink, run.Options.Unique);
    query::ConditionFilter filter(std::move(run.Where));
    std::vector<datafile::RecordStep*> steps;
    if (!run.Options.Wheres.empty()) steps.push_back(&filter);
    // The join writes each chunk's records: chunks of the size for that.
    work::Tuning tune = run.Policy.Tune;
    tune.ChunkBytes = tune.CopyChunkBytes;
    tune.ChunkWindow = tune.CopyChunkWindow;
    for (const std::string& file : run.Group.Files) {
      // Standard output gets every record selected before a failure.
      if (!ReadDatafileRecords(file, copier, steps, run.Err, &queue, tune)) {
        return false;
      }
    }
    kept_ = copier.kept();
    records_ = copier.records();
    return true;
  }

  // Told once the output is all written.
  void Done(std::FILE* err) const {
    std::fprintf(err, "skyl: selected %lld of %lld records\n", kept_, records_);
  }

 private:
  long long kept_ = 0;
  long long records_ = 0;
};

}  // namespace

int SelectCommand(std::span<const char* const> args, std::FILE* err,
                  const work::RunPolicy& policy) {
  return RunDataCommand<Select>(args, err, policy);
}

}  // namespace skyl::driver
