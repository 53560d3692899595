#include "driver/export_command.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "datafile/record_steps.h"
#include "driver/datafile_input.h"
#include "driver/options.h"
#include "export/exporter.h"
#include "files/output_target.h"
#include "files/same_file.h"
#include "text/format_registry.h"
#include "where/condition.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

constexpr std::string_view kHelp =
    "Usage: skyl export [--where EXPR]... [--unique] [--format csv|jsonl] [-o FILE]\n"
    "                   PATTERN...\n"
    "Write the person records of the datafiles that the patterns match as CSV or\n"
    "JSON Lines, for R, pandas or a spreadsheet.\n"
    "\n"
    "  --format=FORMAT    csv (the default): a header row, then one row per person\n"
    "                       and known planet, or one row with empty planet columns\n"
    "                       for a person with none;\n"
    "                     jsonl: one JSON object per person and line\n"
    "  -o, --output=FILE  write to FILE, replaced only once all is written, instead\n"
    "                       of standard output; without --format, a name ending in\n"
    "                       .csv or .jsonl picks the format\n"
    "  --unique           leave out exact duplicates (same name, same 19 entries)\n"
    "                       of an earlier record\n"
    "  --where=EXPR       export only the records that hold the condition EXPR\n"
    "                       (below); given more than once, each must hold\n"
    "  -h, --help         show this help and exit\n"
    "\n"
    "CSV columns: record,name,file,line,planet,sign,degree,minute,retrograde,\n"
    "longitude. Records come in load order: files in the order of the patterns,\n"
    "each pattern's matches sorted bytewise, records in file order, numbered from 1\n"
    "(duplicates and records that do not hold a condition keep their numbers).\n"
    "Warnings about damaged datafiles go to standard error. A matched file that is\n"
    "the output file itself is skipped, with a warning.\n"
    "\n";
// The conditions' text comes between.
constexpr std::string_view kHelpStatus =
    "\n"
    "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
    "read, the output cannot be written, or memory runs out; 2 on a usage error.\n";

using ExportFormat = text::OutputFormat<exporting::Format>;

// The formats of the export, the default first.
constexpr ExportFormat kFormats[] = {
    {"csv", ".csv", "", exporting::Format::kCsv},
    {"jsonl", ".jsonl", "", exporting::Format::kJsonLines},
};

class TargetSink final : public exporting::ByteSink {
 public:
  explicit TargetSink(files::OutputTarget& target) : target_(target) {}
  void Write(std::string_view bytes) override { target_.Write(bytes); }

 private:
  files::OutputTarget& target_;
};

int Run(std::span<const char* const> args, std::FILE* err, const work::RunPolicy& policy) {
  DataOptions options;
  const std::string problem = ParseDataOptions(args, /*with_control=*/false, options);
  if (!problem.empty()) return UsageError(err, "export", problem);
  if (options.Help) {
    return PrintHelp(std::string(kHelp) + std::string(kConditionHelp) + std::string(kHelpStatus),
                     err);
  }
  const ExportFormat* format = &kFormats[0];
  if (options.Format.has_value()) {
    format = text::FindFormat(kFormats, *options.Format);
    if (format == nullptr) {
      return UsageError(err, "export",
                        InvalidFormat(*options.Format, text::FormatNames(kFormats, ", ")));
    }
  } else if (options.Output.has_value()) {
    format = &text::FormatForFile(kFormats, *options.Output);
  }
  where::Condition condition;
  const std::string bad_condition = ParseConditions("where", options.Wheres, condition);
  if (!bad_condition.empty()) return UsageError(err, "export", bad_condition);
  if (options.Operands.empty()) return UsageError(err, "export", "missing operand");
  const std::optional<std::string_view>& output = options.Output;
  const bool unique = options.Unique;

  const std::string_view output_file = output.value_or("");
  std::vector<std::string> files;
  if (!ExpandInputs(options.Operands, output_file, files, err)) return 1;
  files::OutputTarget target;
  if (!target.Open(output, err)) return 1;
  TargetSink sink(target);
  // The workers read the files and format their records; this thread
  // writes them, in order.
  work::WorkQueue queue(policy.Workers);
  exporting::RecordExporter exporter(format->Writer, sink, &queue, policy.Tune);
  // --where leaves out the records that do not hold, and then --unique
  // each record that repeats an earlier one kept, of any file.
  datafile::ConditionFilter filter(std::move(condition));
  datafile::OrderedRepeats repeats(/*leave_out=*/true);
  std::vector<datafile::RecordStep*> steps;
  if (!options.Wheres.empty()) steps.push_back(&filter);
  if (unique) steps.push_back(&repeats);
  for (const std::string& file : files) {
    if (!ReadDatafileRecords(file, exporter, steps, err, &queue, policy.Tune)) {
      // Standard output gets every record read before the failure, however
      // many threads read them.
      exporter.Flush();
      target.Abandon();
      return 1;
    }
  }
  exporter.Flush();
  return target.Finish(err) ? 0 : 1;
}

}  // namespace

int ExportCommand(std::span<const char* const> args, std::FILE* err,
                  const work::RunPolicy& policy) {
  return GuardMemory(err, [&] { return Run(args, err, policy); });
}

}  // namespace skyl::driver
