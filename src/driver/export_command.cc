/*
 * Turns the person records of datafiles into CSV or JSON Lines, supplying to the shared
 * data-command templates what export has of its own: a table of formats, a table of options, the
 * help and the Export type. CheckOwnOptions must come before Run on the same object, as it stores
 * the --wide choice that Run reads. Run then passes each file's records through the optional steps
 * to one exporter, which writes to the run's output through a sink.
 */
#include "driver/export_command.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/help.h"
#include "cli/option_table.h"
#include "cli/shared_options.h"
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

// export's options as given: those it shares, and its own.
struct ExportValues : cli::CommonValues {
  bool Wide = false;
};

// The option takes no value, so the text is ignored. An empty string reports no error, as in
// CheckOwnOptions.
std::string TakeWide(std::string_view, ExportValues& values) {
  values.Wide = true;
  return "";
}

constexpr cli::OptionEntry<ExportValues> kOptions[] = {
    cli::kFormatOption<ExportValues>,
    cli::kUniqueOption<ExportValues>,
    cli::kWhereOption<ExportValues>,
    {{"wide", '\0', false},
     "",
     "CSV with one row per person: the birth data, the house cusps, then each point's columns "
     "side by side",
     &TakeWide},
    cli::kKeySectorsOption<ExportValues>,
    cli::kOutputOption<ExportValues>,
    cli::kHelpOption<ExportValues>,
};

cli::HelpText ExportHelp() {
  return {
      .Usage = "Usage: skyl export [--where EXPR]... [--unique] [--wide] [--format " +
               text::FormatNames(kFormats, "|") +
               "]\n"
               "                   [--key-sectors SET] [-o FILE] PATTERN...\n"
               "Write the person records of the datafiles that the patterns match as CSV or\n"
               "JSON Lines, for R, pandas or a spreadsheet.\n",
      .Notes =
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
          "the output file itself is skipped, with a warning.\n",
      .Status =
          "Exit status: 0 on success; 1 when a pattern matches no file, a file cannot be\n"
          "read, the output cannot be written, or memory runs out; 2 on a usage error.\n",
  };
}

// export's own part of the road of the data commands.
struct Export {
  static constexpr std::string_view kName = "export";
  using Values = ExportValues;
  static std::span<const cli::OptionEntry<Values>> Options() { return kOptions; }
  static const auto& Formats() { return kFormats; }
  cli::HelpText Help() const { return ExportHelp(); }

  // Returns an empty string for options that go together, else the message of the usage error. The
  // conflict is found here, before Run writes a byte: "--wide -o people.jsonl" fails by the file
  // name alone.
  std::string CheckOwnOptions(const Values& options) {
    wide_ = options.Wide;
    if (!wide_) return "";
    // The wide form is CSV: the format that --format names, or else -o's
    // name picks, must be.
    const ExportFormat* format = &kFormats[0];
    // --format wins over the file name, so "--format csv -o people.jsonl" passes with --wide. With
    // neither option the first format, CSV, stands.
    if (options.Format.has_value()) {
      format = text::FindFormat(kFormats, *options.Format);
    } else if (options.Output.has_value()) {
      format = text::FormatForFile(kFormats, *options.Output);
    }
    // A lookup that gave no format is not reported here; the test only keeps the null pointer from
    // being followed.
    if (format != nullptr && format->Writer != exporting::Format::kCsv) {
      return "option '--wide' writes CSV only, not JSON Lines";
    }
    return "";
  }

  bool Run(DataRun& run, const ExportFormat& format) {
    const work::RunPolicy& policy = run.Policy;
    // The exporter refers to the sink and the queue, so both are declared before it: locals are
    // destroyed in reverse order, and the exporter goes first.
    TargetSink sink(run.Out);
    // The workers read the files and format their records; this thread
    // writes them, in order.
    work::WorkQueue queue(policy.Workers);
    // The wide form has no entry in kFormats and so no name for --format. It replaces the chosen
    // writer here, which CheckOwnOptions has limited to CSV.
    exporting::RecordExporter exporter(wide_ ? exporting::Format::kWideCsv : format.Writer, sink,
                                       &queue, policy.Tune);
    // --where leaves out the records that do not hold, and then --unique
    // each record that repeats an earlier one kept, of any file.
    query::ConditionFilter filter(std::move(run.Where));
    query::OrderedRepeats repeats(/*leave_out=*/true);
    std::vector<datafile::RecordStep*> steps;
    // The order matters: a record that fails the condition must not reach the repeats step, or a
    // later equal record could be left out as the repeat of one that was never written.
    if (!run.Options.Wheres.empty()) steps.push_back(&filter);
    if (run.Options.Unique) steps.push_back(&repeats);
    // One exporter and one set of steps serve all the files, so that numbering runs on and repeats
    // are found across files. The first file that fails ends the run.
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

CommandDocs ExportDocs() {
  return DataCommandDocs<Export>();
}

}  // namespace skyl::driver
