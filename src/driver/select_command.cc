#include "driver/select_command.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafile/record_steps.h"
#include "driver/datafile_input.h"
#include "driver/options.h"
#include "export/exporter.h"
#include "files/output_target.h"
#include "where/condition.h"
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

class TargetSink final : public exporting::ByteSink {
 public:
  explicit TargetSink(files::OutputTarget& target) : target_(target) {}
  void Write(std::string_view bytes) override { target_.Write(bytes); }

 private:
  files::OutputTarget& target_;
};

int Run(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  DataOptions options;
  const std::string problem = ParseSelectOptions(args, options);
  if (!problem.empty()) return UsageError(err, "select", problem);
  if (options.Help) {
    return PrintHelp(std::string(kHelp) + std::string(kConditionHelp) + std::string(kHelpStatus),
                     err);
  }
  where::Condition condition;
  const std::string bad_condition = ParseConditions("where", options.Wheres, condition);
  if (!bad_condition.empty()) return UsageError(err, "select", bad_condition);
  if (options.Operands.empty()) return UsageError(err, "select", "missing operand");

  const std::string_view output_file = options.Output.value_or("");
  std::vector<std::string> files;
  if (!ExpandInputs(options.Operands, output_file, files, err)) return 1;
  files::OutputTarget target;
  if (!target.Open(options.Output, err)) return 1;
  TargetSink sink(target);
  // As export does: the workers read the files and write their records
  // into pieces; this thread hands the pieces on, in order.
  work::WorkQueue queue(policy.Workers);
  exporting::RecordExporter exporter(exporting::Format::kDatafile, sink, &queue, policy.Tune);
  // The records that do not hold are left out first, so that --unique
  // tells repeats among those kept.
  datafile::ConditionFilter filter(std::move(condition));
  datafile::OrderedRepeats repeats(/*leave_out=*/true);
  std::vector<datafile::RecordStep*> steps;
  if (!options.Wheres.empty()) steps.push_back(&filter);
  if (options.Unique) steps.push_back(&repeats);
  for (const std::string& file : files) {
    if (!ReadDatafileRecords(file, exporter, steps, err, &queue, policy.Tune)) {
      // Standard output gets every record selected before the failure.
      exporter.Flush();
      target.Abandon();
      return 1;
    }
  }
  exporter.Flush();
  if (!target.Finish(err)) return 1;
  std::fprintf(err, "skyl: selected %lld of %lld records\n", exporter.kept(), exporter.records());
  return 0;
}

}  // namespace

int SelectCommand(std::span<const char* const> args, std::FILE* err,
                  const work::RunPolicy& policy) {
  return GuardMemory(err, [&] { return Run(args, err, policy); });
}

}  // namespace skyl::driver
