#include "driver/export_command.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "cli/options.h"
#include "driver/data_command.h"
#include "driver/datafile_input.h"
#include "export/exporter.h"
#include "files/output_target.h"
#include "query/record_steps.h"
#include "text/format_registry.h"
#include "work/work_queue.h"

namespace skyl::driver {

namespace {

using ExportFormat = text::OutputFormat<exporting::Format>;

// The formats of the export, the default first.
constexpr ExportFormat kFormats[] = {
    {"csv", ".csv",
     "a header row, then one row per person and known point, or one row with empty point "
     "columns for a person with none",
     exporting::Format::kCsv},
    {"jsonl", ".jsonl", "one JSON object per person and line", exporting::Format::kJsonLines},
};

// The entries of the help go on under their first word, two columns in.
constexpr std::size_t kHang = 2;

std::string ExportHelp() {
  return "Usage: skyl export [--where EXPR]... [--unique] [--wide] [--format " +
         text::FormatNames(kFormats, "|") +
         "]\n"
         "                   [-o FILE] PATTERN...\n"
         "Write the person records of the datafiles that the patterns match as CSV or\n"
         "JSON Lines, for R, pandas or a spreadsheet.\n"
         "\n" +
         cli::OptionHelp("  --format=FORMAT    ", text::FormatChoices(kFormats), kHang) +
         cli::OptionHelp("  -o, --output=FILE  ",
                         "write to FILE, replaced only once all is written, instead of standard "
                         "output; without --format, a name ending in " +
                             text::FormatExtensions(kFormats) + " picks the format",
                         kHang) +
         "  --unique           leave out exact duplicates (same name, same 19 entries)\n"
         "                       of an earlier record\n"
         "  --where=EXPR       export only the records that hold the condition EXPR\n"
         "                       (below); given more than once, each must hold\n"
         "  --wide             CSV with one row per person: the birth data, the house\n"
         "                       cusps, then each point's columns side by side\n"
         "  -h, --help         show this help and exit\n"
         "\n"
         "CSV columns: record,name,file,line,planet,sign,degree,minute,retrograde,\n"
         "longitude,house,sector, a row for each known point: the 19 planets, then Node,\n"
         "Ascendant and Midheaven where the records know them (read --full). With\n"
         "--wide: record,name,file,line,birth_date,birth_time,daylight,zone,place,\n"
         "place_longitude,place_latitude,house_system,cusp_1..cusp_12, then for each\n"
         "point POINT_sign,POINT_degree,POINT_minute,POINT_retrograde,POINT_longitude,\n"
         "POINT_house,POINT_sector. A field that a record does not know is empty (null\n"
         "in JSON Lines). Records come in load order: files in the order of the\n"
         "patterns, each pattern's matches sorted bytewise, records in file order,\n"
         "numbered from 1 (duplicates and records that do not hold a condition keep\n"
         "their numbers).\n"
         "Warnings about damaged datafiles go to standard error. A matched file that is\n"
         "the output file itself is skipped, with a warning.\n"
         "\n" +
         std::string(cli::kConditionHelp) +
         "\n"
         "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
         "read, the output cannot be written, or memory runs out; 2 on a usage error.\n";
}

// export's own part of the road of the data commands.
struct Export {
  static constexpr std::string_view kName = "export";
  static std::span<const cli::OptionEntry> Options() { return cli::kExportOptions; }
  static const auto& Formats() { return kFormats; }
  std::string Help() const { return ExportHelp(); }

  std::string CheckOwnOptions(const cli::DataOptions& options) {
    wide_ = cli::LastValue(options, cli::Option::kWide).has_value();
    if (!wide_) return "";
    // The wide form is CSV: the format that --format names, or else -o's
    // name picks, must be.
    const ExportFormat* format = &kFormats[0];
    if (options.Format.has_value()) {
      format = text::FindFormat(kFormats, *options.Format);
    } else if (options.Output.has_value()) {
      format = text::FormatForFile(kFormats, *options.Output);
    }
    if (format != nullptr && format->Writer != exporting::Format::kCsv) {
      return "option '--wide' writes CSV only, not JSON Lines";
    }
    return "";
  }

  bool Run(DataRun& run, const ExportFormat& format) {
    const work::RunPolicy& policy = run.Policy;
    TargetSink sink(run.Out);
    // The workers read the files and format their records; this thread
    // writes them, in order.
    work::WorkQueue queue(policy.Workers);
    exporting::RecordExporter exporter(wide_ ? exporting::Format::kWideCsv : format.Writer, sink,
                                       &queue, policy.Tune);
    // --where leaves out the records that do not hold, and then --unique
    // each record that repeats an earlier one kept, of any file.
    query::ConditionFilter filter(std::move(run.Where));
    query::OrderedRepeats repeats(/*leave_out=*/true);
    std::vector<datafile::RecordStep*> steps;
    if (!run.Options.Wheres.empty()) steps.push_back(&filter);
    if (run.Options.Unique) steps.push_back(&repeats);
    for (const std::string& file : run.Group.Files) {
      if (!ReadDatafileRecords(file, exporter, steps, run.Err, &queue, policy.Tune)) {
        // Standard output gets every record read before the failure, however
        // many threads read them.
        exporter.Flush();
        return false;
      }
    }
    exporter.Flush();
    return true;
  }

  bool wide_ = false;
};

}  // namespace

int ExportCommand(std::span<const char* const> args, std::FILE* err,
                  const work::RunPolicy& policy) {
  return RunDataCommand<Export>(args, err, policy);
}

}  // namespace skyl::driver
