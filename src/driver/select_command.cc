#include "driver/select_command.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "cli/option_table.h"
#include "cli/shared_options.h"
#include "driver/data_command.h"
#include "driver/datafile_input.h"
#include "export/datafile_rows.h"
#include "files/output_target.h"
#include "query/record_steps.h"
#include "work/run_policy.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

using SelectValues = cli::CommonValues;

constexpr cli::OptionEntry<SelectValues> kOptions[] = {
    cli::kUniqueOption<SelectValues>,     cli::kWhereOption<SelectValues>,
    cli::kKeySectorsOption<SelectValues>, cli::kOutputOption<SelectValues>,
    cli::kHelpOption<SelectValues>,
};

cli::HelpText SelectHelp() {
  return {
      .Usage =
          "Usage: skyl select [--where EXPR]... [--unique] [--key-sectors SET] [-o FILE]\n"
          "                   PATTERN...\n"
          "Write the records of the datafiles that the patterns match and that hold\n"
          "every condition as a datafile, each record as 'skyl read' writes it: write,\n"
          "count, export and select read the output as any other datafile.\n",
      .Notes =
          "With no --where, every record is copied. Records come in load order: files in\n"
          "the order of the patterns, each pattern's matches sorted bytewise, records in\n"
          "file order; --unique leaves out the repeats of an earlier record kept.\n"
          "Warnings about damaged datafiles go to standard error, then\n"
          "'skyl: selected N of M records'. A matched file that is the output file itself\n"
          "is skipped, with a warning.\n",
      .Status =
          "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
          "read, the output cannot be written, or memory runs out; 2 on a usage error.\n",
  };
}

// select's own part of the road of the data commands; it has no formats.
class Select {
 public:
  static constexpr std::string_view kName = "select";
  static constexpr std::array<std::string_view, 2> kExtensions = {".dat", ".txt"};
  static constexpr std::string_view kExtensionsText = "datafile .dat or .txt";
  using Values = SelectValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kOptions; }
  cli::HelpText Help() const { return SelectHelp(); }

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

CommandDocs SelectDocs() {
  return DataCommandDocs<Select>();
}

}  // namespace skyl::driver
